// What the windows do when the settings store fails: a store that cannot be
// read at start-up, saves that fail at closing, and how many writes a save takes.
#include "main_window_fixture.h"

#include "extras/extras_options.h"
#include "platform/fake/fake_desktop.h"
#include "windows/extras_monitor.h"
#include "windows/extras_window.h"
#include "windows/settings_window.h"

namespace vqd::test {
namespace {

using StoreStartup = MainWindowTest;
using StoreSaves = MainWindowTest;

// The additions share the main window's settings, and with them its guard.
class StoreExtras : public MainWindowTest {
protected:
    fake::Desktop desktop;
    std::unique_ptr<ExtrasMonitor> monitor;
    // Starts the main window first, because the monitor is built on *main; run_due then carries
    // out the monitor's start-up work, so its options have already been read when a test looks at
    // them.
    void start_all() {
        start();
        monitor = std::make_unique<ExtrasMonitor>(scheduler, platform.services(), desktop.services(), *main);
        monitor->start();
        scheduler.run_due();
    }
    // The Extras window with the metrics file ticked on, saved.
    ExtrasWindow& save_extras() {
        // The Extras window is known only through the monitor's callback, so the callback must be
        // set before open_extras; it stays null if no ExtrasWindow was opened.
        ExtrasWindow* opened = nullptr;
        monitor->on_window_opened = [&](Window& w) { opened = dynamic_cast<ExtrasWindow*>(&w); };
        monitor->open_extras();
        // Runs what open_extras scheduled, so the window exists before it is checked and filled
        // in.
        scheduler.run_due();
        EXPECT_NE(opened, nullptr);
        ExtrasWindow& w = *opened;
        w["METRICS_FILE_TICKBOX"].set_value(1);
        w["METRICS_PATH_TEXTBOX"].set_text("/srv/textfile/node.prom");
        // post_click only queues the click; the save runs at the next run_due. The window is
        // closed after a save that worked (TheExtrasWindowSavesItsSevenKeysInOneWrite) and stays
        // open after one that failed.
        w.post_click(w["SAVE_BUTTON"]);
        scheduler.run_due();
        return w;
    }
};

// Counts the messages that contain part; each bool adds 0 or 1. For example, {"x not saved", "y"}
// with "not saved" gives 1. An empty part matches every message, since find("") returns 0.
std::size_t count_containing(const std::vector<std::string>& messages, const std::string& part) {
    std::size_t n = 0;
    for (const auto& m : messages) n += m.find(part) != std::string::npos;
    return n;
}

TEST_F(StoreStartup, UnreadableStoreStartsCompleteWithDefaultsAndReportsOnce) {
    put("MainLeft", "3000");
    put("CLI_GBC_BAT_TICKBOX", "1");
    // The store is keyed by the executable, so this makes the main window's own read fail and
    // leaves the two values above unread.
    platform.store.unreadable.insert(platform.executable.exe);
    start();

    // Every key took its default, and start-up went to its end.
    EXPECT_EQ(main->left(), 1000);
    EXPECT_EQ(main->width(), 5280);
    EXPECT_EQ(main->height(), 3630);
    EXPECT_EQ(main->caption(), "TARNWICK - VQ-DAZ-ER - VQ-DAZ-ER");
    EXPECT_EQ((*this)["CLI_GBC_BAT_TICKBOX"].value(), 0);
    EXPECT_EQ((*this)["START_STOP_BUTTON"].caption(), "START");
    EXPECT_EQ((*this)["UNLOAD_TIMER"].interval(), 10000);
    EXPECT_TRUE((*this)["AlwaysOnTopTimer"].enabled());
    // Exactly one report: a store that cannot be read is logged once, not once per key.
    ASSERT_EQ(platform.errors.messages.size(), 1u);
    EXPECT_NE(platform.errors.messages[0].find("could not be read"), std::string::npos) << platform.errors.messages[0];
    // The status strip shows the same text as the logged error.
    EXPECT_EQ(main->status(), platform.errors.messages[0]);

    // The window works: the watcher ticks, the settings window opens (and finds the store unreadable too).
    advance(3000);
    // Three process queries in 3000 ms of virtual time show that the watcher runs even though the
    // settings were never read.
    EXPECT_EQ(platform.processes.queries.size(), 3u);
    click("SETTINGS_BUTTON");
    ASSERT_NE(main->settings_window(), nullptr);
    // The settings window opens at its default width, because its own read fails as well.
    EXPECT_EQ(main->settings_window()->width(), 12105);
    EXPECT_EQ(platform.errors.messages.size(), 1u);  // the same failure, not logged twice

    // Closing does not replace the unreadable settings by defaults; it says so.
    main->settings_window()->post_close();
    scheduler.run_due();
    main->post_close();
    scheduler.run_due();
    EXPECT_TRUE(main->closed());
    // No write was even attempted, so the stored 3000 survives.
    EXPECT_TRUE(platform.store.writes.empty());
    EXPECT_EQ(stored("MainLeft"), "3000");
    // Two reports, one from each window's close.
    EXPECT_EQ(count_containing(platform.errors.messages, "not saved"), 2u);
}

TEST_F(StoreStartup, HandEditedLinesAreNamedAtStartUpAndSavesGoOn) {
    put("MainLeft", "3000");
    // A note on the executable's store stands for a hand-edited line; the read itself still
    // succeeds.
    platform.store.notes[platform.executable.exe] = {"line 4: a value runs past its line end"};
    start();
    EXPECT_EQ(main->left(), 3000);  // the keys themselves were read
    ASSERT_EQ(platform.errors.messages.size(), 1u);
    EXPECT_NE(platform.errors.messages[0].find("line 4: a value runs past its line end"), std::string::npos)
        << platform.errors.messages[0];
    EXPECT_EQ(main->status(), platform.errors.messages[0]);
    // Once "Save To Registry" leaves no edited line, the report goes.
    click("SETTINGS_BUTTON");
    ASSERT_NE(main->settings_window(), nullptr);
    main->settings_window()->post_click((*main->settings_window())["SAVE_REGISTRY_BUTTON"]);
    scheduler.run_due();
    // The note is still present, so the status keeps its report after this save.
    EXPECT_EQ(main->status(), platform.errors.messages[0]);
    // Clearing the notes stands for a store that no longer holds an edited line.
    platform.store.notes.clear();
    main->settings_window()->post_click((*main->settings_window())["SAVE_REGISTRY_BUTTON"]);
    scheduler.run_due();
    EXPECT_EQ(main->status().find("edited by hand"), std::string::npos) << main->status();
    main->settings_window()->post_close();
    scheduler.run_due();
    main->post_close();
    scheduler.run_due();
    // Four writes in all: the two Save To Registry clicks and one from each window's close.
    EXPECT_EQ(platform.store.batches.size(), 4u);  // unlike an unreadable store, this one is saved
}

TEST_F(StoreSaves, ClosingWritesTheStoreOnceWithPositionAndFiveOptions) {
    start();
    main->post_close();
    scheduler.run_due();
    ASSERT_EQ(platform.store.batches.size(), 1u);
    // The batch is compared as a vector, so the order of the keys matters as well as the set.
    EXPECT_EQ(platform.store.batches[0],
              (std::vector<std::string>{"MainLeft", "MainTop", "CLI_GBC_BAT_TICKBOX", "CLI_GCC_BAT_TICKBOX",
                                        "CLI_STOP_BAT_TICKBOX", "AUTOSTART_TICKBOX", "AUTOCLOSE_TIMER_TICKBOX"}));
}

TEST_F(StoreSaves, SaveToRegistryWritesTheStoreOnceAndAFailedSaveChangesNothing) {
    start();
    click("SETTINGS_BUTTON");
    SettingsWindow& s = *main->settings_window();
    // The edit is queued and applied by the following run_due, before the failing save.
    s.post_edit(s["CLI_NAME_TEXTBOX"], "cli.exe");
    scheduler.run_due();

    // With fail_saves set, the save fails before anything reaches batches.
    platform.store.fail_saves = true;
    s.post_click(s["SAVE_REGISTRY_BUTTON"]);
    scheduler.run_due();
    EXPECT_TRUE(platform.store.batches.empty());
    EXPECT_EQ((*this)["CLI_NAME_TEXTBOX"].text(), "");  // nothing copied into the main window either
    // The failure is logged under the name of the handler that failed.
    EXPECT_EQ(count_containing(platform.errors.messages, "SAVE_REGISTRY_BUTTON_Click failed"), 1u);

    platform.store.fail_saves = false;
    s.post_click(s["SAVE_REGISTRY_BUTTON"]);
    scheduler.run_due();
    ASSERT_EQ(platform.store.batches.size(), 1u);
    // A working save writes all 18 keys in one batch, from the settings position to the full-log
    // location.
    EXPECT_EQ(platform.store.batches[0].size(), 18u);
    EXPECT_EQ(platform.store.batches[0].front(), "SETTINGS-Left");
    EXPECT_EQ(platform.store.batches[0].back(), "CLI_GCC_FULL_LOG_LOCATION_TEXTBOX");
    EXPECT_EQ((*this)["CLI_NAME_TEXTBOX"].text(), "cli.exe");
    EXPECT_EQ(main->status().find("not saved"), std::string::npos) << main->status();  // the save worked: its failure is cleared
}

// Auto Close while the settings window is open closes that window first.
TEST_F(StoreSaves, AutoCloseWithSettingsOpenSavesTheMainWindowWhenTheSettingsPositionFails) {
    // Both passes run the same scenario; only the keys that fail to write differ.
    for (const bool main_fails_too : {false, true}) {
        SCOPED_TRACE(main_fails_too ? "both saves fail" : "only the settings position fails");
        // A fresh fake platform gives each pass an empty store and an empty error log.
        platform = fake::Platform{};
        start();
        click("SETTINGS_BUTTON");
        ASSERT_NE(main->settings_window(), nullptr);
        (*this)["AUTOCLOSE_TIMER_TICKBOX"].set_value(1);
        (*this)["UNLOAD_TIMER"].set_enabled(true);
        // A write that includes SETTINGS-Left fails, so the settings window's Unload save fails.
        platform.store.failing_keys = {"SETTINGS-Left"};
        if (main_fails_too) platform.store.failing_keys.insert("MainLeft");
        // 10000 ms matches the UNLOAD_TIMER interval, so Auto Close fires exactly once.
        advance(10000);
        EXPECT_TRUE(main->closed());
        EXPECT_EQ(count_containing(platform.errors.messages, "VQ_CLI_UI_SETTINGS_Unload failed"), 1u);
        if (main_fails_too) {
            EXPECT_EQ(count_containing(platform.errors.messages, "UNLOAD_TIMER_Timer failed"), 1u);
            // The main window's batch held MainLeft, so none of its keys were stored, the tick box
            // included.
            EXPECT_EQ(stored("AUTOCLOSE_TIMER_TICKBOX"), std::nullopt);
        } else {
            EXPECT_EQ(platform.errors.messages.size(), 1u);
            // MainLeft holds its default 1000, written by the main window's save that went
            // through.
            EXPECT_EQ(stored("MainLeft"), "1000");
            EXPECT_EQ(stored("AUTOCLOSE_TIMER_TICKBOX"), "1");
        }
        // Releases the closed window, so the next pass's start() builds a new one.
        main.reset();
    }
}

TEST_F(StoreExtras, TheExtrasWindowSavesItsSevenKeysInOneWrite) {
    start_all();
    EXPECT_TRUE(save_extras().closed());
    ASSERT_EQ(platform.store.batches.size(), 1u);
    EXPECT_EQ(platform.store.batches[0],
              (std::vector<std::string>{"Extras.TrayIconOff", "Extras.HealthCues", "Extras.StaleMinutes",
                                        "Extras.MetricsFile", "Extras.MetricsPath", "Extras.StartAtLogin",
                                        "Extras.NodeStatus"}));
    EXPECT_EQ(stored("Extras.MetricsPath"), "/srv/textfile/node.prom");
}

TEST_F(StoreExtras, AfterAFailedReadTheExtrasWindowDoesNotSaveAndSaysWhy) {
    put("Extras.StaleMinutes", "12");
    // The stored 12 is never read, so stale_minutes keeps its default of 30.
    platform.store.unreadable.insert(platform.executable.exe);
    start_all();
    EXPECT_EQ(monitor->options().stale_minutes, 30);
    ExtrasWindow& w = save_extras();
    EXPECT_FALSE(w.closed());
    // rfind with position 0 equals 0 only when the status begins with this prefix.
    EXPECT_EQ(w.status().rfind("The Extras settings were not saved: ", 0), 0u) << w.status();
    EXPECT_NE(platform.errors.messages.back().find("(SAVE_BUTTON_Click failed: save settings"), std::string::npos);
    EXPECT_NE(w.status().find("could not be read"), std::string::npos) << w.status();
    EXPECT_TRUE(platform.store.writes.empty());
    EXPECT_EQ(stored("Extras.StaleMinutes"), "12");
    // The ticked metrics file is applied only by a save that worked.
    EXPECT_FALSE(monitor->options().metrics_file) << "options not saved are not applied either";
}

// The main window read the store; it failed only when the additions read it.
TEST_F(StoreExtras, AFailedReadOfTheExtrasKeysIsReportedAndKeepsEveryWindowFromSaving) {
    put("MainLeft", "3000");
    start();
    // The store becomes unreadable only after the main window has read MainLeft successfully.
    platform.store.unreadable.insert(platform.executable.exe);
    monitor = std::make_unique<ExtrasMonitor>(scheduler, platform.services(), desktop.services(), *main);
    monitor->start();
    scheduler.run_due();
    EXPECT_EQ(count_containing(platform.errors.messages, "could not be read"), 1u);
    // The additions' failure is shown in the main window's status as well.
    EXPECT_NE(main->status().find("could not be read"), std::string::npos) << main->status();
    EXPECT_EQ(monitor->options(), ExtrasOptions{});

    main->post_close();
    scheduler.run_due();
    EXPECT_TRUE(main->closed());
    // The main window read its keys without error, yet the shared guard stops its save too.
    EXPECT_TRUE(platform.store.writes.empty());
    EXPECT_EQ(stored("MainLeft"), "3000");
    // Only the main window reports "not saved"; no settings window was open.
    EXPECT_EQ(count_containing(platform.errors.messages, "not saved"), 1u);
}

}  // namespace
}  // namespace vqd::test
