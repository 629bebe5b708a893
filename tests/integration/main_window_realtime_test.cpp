// The main window at work on the real clock, with the Linux services: real
// batch files, the test client as the node's client, real waits.
#include "helpers.h"

#include "model/colour.h"
#include "extras/extras_options.h"
#include "platform/fake/fake_desktop.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/realtime_driver.h"
#include "windows/extras_monitor.h"
#include "windows/main_window.h"
#include "windows/settings.h"

#include <atomic>
#include <cstdio>
#include <memory>

namespace vqd::it {
namespace {

using namespace std::chrono;

// The real counter, counting the questions the watcher asks.
struct CountingProcesses final : ProcessCounter {
    // Holds only a reference, so the wrapped counter must outlive this object.
    explicit CountingProcesses(ProcessCounter& counter) : real(counter) {}
    int count(const std::string& image_name) override {
        // Every query is counted before it is passed on, so a test can see how often the watcher
        // asked.
        ++queries;
        return real.count(image_name);
    }
    ProcessCounter& real;
    int queries = 0;
};

class MainWindowRealTime : public ::testing::Test {
protected:
    TempDir dir;
    // Members are built in the order they are declared. `processes` and `scheduler` use
    // `platform`, so they must stay after it.
    ConfigHome home{dir.path()};
    Client client{dir};
    PosixPlatform platform{"/opt/panel/VQ-DAZ-ER-it"};
    CountingProcesses processes{platform.processes};
    Scheduler scheduler{platform.clock};
    // The window is built only in `open()`, so the tests can write files and settings first. `c`
    // and `label` need it to exist.
    std::unique_ptr<MainWindow> main;

    std::string work(const std::string& name) const { return (client.work / name).string(); }
    Control& c(std::string_view name) const { return (*main)[name]; }

    // The files and settings the settings window would have written.
    void configure(const std::string& node_conf) {
        // The text passed in sets how the test client behaves, for example the count it answers, a
        // delay or a failure mode.
        client.configure(node_conf);
        platform.files.write_line(work("DAZ-ER-GBC.BAT"), client.line("getblockcount", work("DAZ-ER-GBC.LOG")));
        platform.files.write_line(work("DAZ-ER-GCC.BAT"), client.line("getconnectioncount", work("DAZ-ER-GCC.LOG")));
        platform.files.write_line(work("DAZ-ER-STOP.BAT"), client.line("stop"));
        // Every test saves its settings before `open()` creates the window.
        Settings settings(platform.store, platform.executable);
        settings.save_text("CLI_NAME_TEXTBOX", client.name);
        settings.save_text("CLI_STOP_BAT_FULL_LOCATION_TEXTBOX", work("DAZ-ER-STOP.BAT"));
        settings.save_text("CLI_GBC_FULL_BAT_LOCATION_TEXTBOX", work("DAZ-ER-GBC.BAT"));
        settings.save_text("CLI_GCC_FULL_BAT_LOCATION_TEXTBOX", work("DAZ-ER-GCC.BAT"));
        settings.save_text("CLI_GBC_FULL_LOG_LOCATION_TEXTBOX", work("DAZ-ER-GBC.LOG"));
        settings.save_text("CLI_GCC_FULL_LOG_LOCATION_TEXTBOX", work("DAZ-ER-GCC.LOG"));
    }

    // Start the program and let the watcher's first tick give the buttons back.
    void open() {
        // The watcher is given the counting wrapper in place of the platform's process counter.
        main = std::make_unique<MainWindow>(scheduler, platform.services().with({.processes = &processes}));
        main->start();
        // The label turning to NOT RUNNING shows that the watcher has ticked once and given the
        // buttons back. If that never happens within 3 seconds, the test stops here.
        ASSERT_TRUE(run_until([&] { return label() == "!!! CLI NOT RUNNING !!!"; }, seconds(3)));
    }

    bool run_until(const std::function<bool()>& done, milliseconds limit) {
        const auto end = platform.clock.now_ms() + limit.count();
        run_realtime(scheduler, platform.clock, [&] { return done() || platform.clock.now_ms() > end; });
        // Checks `done` once more, so false means the limit ran out first.
        return done();
    }

    // Click a button and run until the one-shot timer it armed has done its poll.
    bool click_and_poll(std::string_view button, std::string_view poll_timer, milliseconds limit) {
        main->post_click(c(button));
        scheduler.run_due();
        // A handler that armed no poll timer means the click did nothing, so the method returns
        // false at once rather than waiting out the limit.
        if (!c(poll_timer).enabled()) return false;
        return run_until([&] { return !c(poll_timer).enabled(); }, limit);
    }

    std::string label() const { return c("PROCESS_ACTIVE_LABEL").caption(); }
};

TEST_F(MainWindowRealTime, BlockCountPollShowsTheCountAndRunsTheActions) {
    configure("blocks=123456\n");
    Settings settings(platform.store, platform.executable);
    settings.save_tick("UPDATE_EXTERNAL_FILE_TICKBOX", 1);
    settings.save_text("UPDATE_EXTERNAL_FILE_TEXTBOX", work("external.txt"));
    settings.save_tick("RUN_COMMAND_TICKBOX", 1);
    settings.save_text("RUN_COMMAND_TEXTBOX", "echo ran >> '" + work("user command.txt") + "'");
    open();

    // Each background colour of the block textbox is recorded with its time from `t0`.
    struct Stage {
        std::int64_t at;
        Colour colour;
    };
    std::vector<Stage> stages;
    std::int64_t shown_at = -1;
    const auto t0 = platform.clock.now_ms();
    main->observe([&](const Change& change) {
        if (change.control != &c("CURRENT_BLOCK_TEXTBOX")) return;
        if (change.prop == Prop::BackColor) stages.push_back({platform.clock.now_ms() - t0, *change.control->back_colour()});
        if (change.prop == Prop::Text) shown_at = platform.clock.now_ms() - t0;
    });
    // While the poll holds this thread, another one sees when the client's answer lands.
    std::atomic<std::int64_t> answered_at{-1};
    std::atomic<bool> watching{true};
    std::thread log_watch([&] {
        while (watching && answered_at < 0) {
            if (slurp(work("DAZ-ER-GBC.LOG")) == "123456\n") answered_at = platform.clock.now_ms() - t0;
            std::this_thread::sleep_for(milliseconds(1));
        }
    });

    const bool polled = click_and_poll("GETBLOCKCOUNT_BUTTON", "GETBLOCKCOUNT_COMMAND_TIMER", seconds(12));
    const auto ended_at = platform.clock.now_ms() - t0;
    // The thread is stopped and joined before the ASSERT below. An early return would otherwise
    // destroy a joinable `std::thread`, which terminates the program.
    watching = false;
    log_watch.join();
    ASSERT_TRUE(polled);

    EXPECT_EQ(c("CURRENT_BLOCK_TEXTBOX").text(), "123456\n");
    EXPECT_EQ(c("CURRENT_BLOCK_TEXTBOX").back_colour(), colours::black);
    // The external file holds the shown text "123456\n" followed by one more line break.
    EXPECT_EQ(slurp(work("external.txt")), "123456\n\n");
    // The user command runs on its own, so its output is waited for.
    EXPECT_TRUE(eventually([&] { return slurp(work("user command.txt")) == "ran\n"; }, seconds(3)));
    EXPECT_EQ(client.calls(), 1);
    EXPECT_EQ(main->status(), "");
    // The four stages are queued pink, then yellow while reading, then the window background, and
    // black once the count is shown.
    ASSERT_EQ(stages.size(), 4u);
    EXPECT_EQ(stages[0].colour, colours::queued_pink);
    EXPECT_EQ(stages[1].colour, colours::yellow);
    EXPECT_EQ(stages[2].colour, colours::window_background);
    EXPECT_EQ(stages[3].colour, colours::black);
    EXPECT_GT(answered_at.load(), 0) << "the client's answer never reached the log";
    // Checks that the log already held the answer before the reading stage began.
    EXPECT_LT(answered_at.load(), stages[1].at) << "the answer came after the reading stage began";

    std::printf("[ figures  ] real block-count poll, from the click: client's answer in the log %lld ms, "
                "yellow %lld ms, count shown %lld ms, poll ended %lld ms\n",
                static_cast<long long>(answered_at.load()), static_cast<long long>(stages[1].at),
                static_cast<long long>(shown_at), static_cast<long long>(ended_at));
}

TEST_F(MainWindowRealTime, WatcherLocksTheButtonsWhileTheClientRuns) {
    // The 2.5-second delay keeps the client running long enough for the watcher to see it.
    configure("delay_ms=2500\n");
    open();
    // The batch is started directly, not through a button, so only the watcher reacts to the
    // client running.
    platform.runner.run(work("DAZ-ER-GCC.BAT"), WindowStyle::Hidden);

    ASSERT_TRUE(run_until([&] { return label() == "!!! CLI RUNNING !!!"; }, seconds(2)));
    EXPECT_EQ(c("PROCESS_ACTIVE_LABEL").back_colour(), colours::red);
    for (auto name : {"SHUTDOWN_BUTTON", "GETBLOCKCOUNT_BUTTON", "GETCONNECTIONCOUNT_BUTTON"})
        EXPECT_FALSE(c(name).enabled()) << name;
    // Settings stays usable while the client runs.
    EXPECT_TRUE(c("SETTINGS_BUTTON").enabled());

    ASSERT_TRUE(run_until([&] { return label() == "!!! CLI NOT RUNNING !!!"; }, seconds(5)));
    EXPECT_EQ(c("PROCESS_ACTIVE_LABEL").back_colour(), colours::green);
    for (auto name : {"SHUTDOWN_BUTTON", "GETBLOCKCOUNT_BUTTON", "GETCONNECTIONCOUNT_BUTTON"})
        EXPECT_TRUE(c(name).enabled()) << name;
    EXPECT_EQ(slurp(work("DAZ-ER-GCC.LOG")), "8\n");
}

TEST_F(MainWindowRealTime, OverlongLogIsReportedOnceAndThePollNotRetried) {
    // In this mode the client writes a log too long for the poll to accept.
    configure("mode=huge\n");
    open();
    const std::string shown_before = c("CONNECTIONS_TEXTBOX").text();
    ASSERT_TRUE(click_and_poll("GETCONNECTIONCOUNT_BUTTON", "GETCONNECTIONCOUNT_COMMAND_TIMER", seconds(10)));

    EXPECT_NE(main->status().find("longer than 32767"), std::string::npos) << main->status();
    // The rejected log leaves the previous connection count in place.
    EXPECT_EQ(c("CONNECTIONS_TEXTBOX").text(), shown_before);
    EXPECT_EQ(c("CONNECTIONS_TEXTBOX").back_colour(), colours::black);
    const std::string log_path = platform.errors.location();
    // The error log is named after the executable given to PosixPlatform, inside the config home.
    EXPECT_EQ(log_path, dir / "VQ-DAZ-ER/VQ-DAZ-ER-it-errors.log");
    EXPECT_EQ(count_lines(log_path), 1);
    EXPECT_NE(slurp(log_path).find(work("DAZ-ER-GCC.LOG")), std::string::npos) << slurp(log_path);

    // The program goes on: the watcher still ticks, the failed poll does not come back.
    const int before = processes.queries;
    run_until([] { return false; }, milliseconds(2100));
    // In 2.1 seconds the watcher is expected to ask at least twice. The client count staying at 1
    // shows the poll never ran again.
    EXPECT_GE(processes.queries - before, 2);
    EXPECT_EQ(client.calls(), 1);
    EXPECT_EQ(count_lines(log_path), 1);
}

TEST_F(MainWindowRealTime, ShutdownStopsTheNodeAndLaterLogsStayEmpty) {
    configure("blocks=5\n");
    open();
    main->post_click(c("SHUTDOWN_BUTTON"));
    scheduler.run_due();  // the click's handler, with its 3-second wait
    // The autorun box turns queued pink when shut down.
    EXPECT_EQ(c("AUTORUN_TIMER_TEXTBOX").back_colour(), colours::queued_pink);
    // The test client records the stop in a state file next to its conf.
    EXPECT_NE(slurp(client.conf + ".state").find("stopped=1"), std::string::npos);

    // A stopped node's client writes only to its error stream: the log is emptied.
    platform.files.write_line(work("DAZ-ER-GBC.LOG"), "old");
    platform.runner.run(work("DAZ-ER-GBC.BAT"), WindowStyle::Hidden);
    // The wait ends once the second call has finished and the client is no longer counted as
    // running.
    ASSERT_TRUE(eventually([&] { return client.calls() == 2 && platform.processes.count(client.name) == 0; },
                           seconds(5)));
    EXPECT_EQ(slurp(work("DAZ-ER-GBC.LOG")), "");

    // Starting the client again brings its answers back, so the same batch writes 5.
    output_of("'" + client.path() + "' -conf=" + client.conf + " start");
    platform.runner.run(work("DAZ-ER-GBC.BAT"), WindowStyle::Hidden);
    EXPECT_TRUE(eventually([&] { return slurp(work("DAZ-ER-GBC.LOG")) == "5\n"; }, seconds(5)));
}

}  // namespace
}  // namespace vqd::it

namespace vqd::it {
namespace {

// A node that answers "error code: -28" while it starts: both counts read
// nothing, yet with the node status on it is Starting, and neither "silent
// client" nor "no peers" is raised for it.
TEST_F(MainWindowRealTime, AStartingNodeIsShownAsStartingAndRaisesNoCue) {
    configure("mode=starting\n");
    // Appending 2>&1 sends the client's -28 error text into the node log, where the monitor can
    // read it.
    platform.files.write_line(work("DAZ-ER-NODE.BAT"),
                              client.line("getblockchaininfo", work("DAZ-ER-NODE.LOG")) + " 2>&1");
    Settings settings(platform.store, platform.executable);
    // Turns on node status and health cues, and turns the tray icon off.
    settings.save(Settings::Batch().extra(kNodeStatusKey, "1").extra(kHealthCuesKey, "1").extra(kTrayIconOffKey, "1"));
    open();
    fake::Desktop desktop;
    ExtrasMonitor monitor(scheduler, platform.services(), desktop.services(), *main);
    monitor.start();
    ASSERT_TRUE(click_and_poll("GETBLOCKCOUNT_BUTTON", "GETBLOCKCOUNT_COMMAND_TIMER", seconds(12)));
    ASSERT_TRUE(click_and_poll("GETCONNECTIONCOUNT_BUTTON", "GETCONNECTIONCOUNT_COMMAND_TIMER", seconds(12)));
    run_until([] { return false; }, milliseconds(1500));  // the monitor's tick judges the cues

    ASSERT_TRUE(monitor.node().chain.has_value());
    EXPECT_EQ(monitor.node().chain->condition, NodeCondition::Starting);
    EXPECT_EQ(status_line(*monitor.node().chain), "Starting: Verifying blocks...");
    // Both counts read nothing, so both silence flags are set. Even so, a node that is Starting
    // raises no cue.
    EXPECT_TRUE(monitor.node().block_silent && monitor.node().peers_silent) << "both logs were empty";
    EXPECT_FALSE(monitor.cues().any());
    // The tray shows the Starting picture, given the monitor's reading, its cue state and true.
    EXPECT_EQ(tray_picture(monitor.node(), monitor.cue_raised(), true), TrayPicture::Starting);
}

}  // namespace
}  // namespace vqd::it
