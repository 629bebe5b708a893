// The two polls: their stages, the block-change actions, and what happens
// when a platform operation inside them fails.
#include "main_window_fixture.h"

#include "windows/settings_window.h"

namespace vqd::test {
namespace {

// The file the block-change action writes to. It lies outside C:\VQ\, so a failure that names it
// keeps its own wording in StepRecorder.
const std::string kExternal = "C:\\feeds\\height.txt";

class Polls : public MainWindowTest {
protected:
    // Every test starts with the default answers, 812345 blocks and 8 peers. A test that needs
    // another log calls configure_files again, which stores the same five paths and replaces the
    // runner's on_run.
    void SetUp() override { configure_files(); }
    // Turns on both block-change actions, the external file and the user command, by putting their
    // tick boxes and targets in the store. Each test here calls it before start().
    void with_actions() {
        put("UPDATE_EXTERNAL_FILE_TICKBOX", "1");
        put("UPDATE_EXTERNAL_FILE_TEXTBOX", kExternal);
        put("RUN_COMMAND_TICKBOX", "1");
        put("RUN_COMMAND_TEXTBOX", "notify.cmd --height");
    }
    // Start, let the watcher unlock the buttons, and request one block-count
    // poll at 1 s: it ticks at 2 s, runs the batch file at 3 s, reads at 7 s,
    // acts at 8 s and ends at 9 s.
    void poll_block_count_once() {
        // Starts only if no window exists yet, so a test can call start() itself first, for
        // example to attach a listener.
        if (!main) start();
        // Absolute time: the click lands at 1000 ms, so the stage times in the comment above hold
        // whichever test calls this.
        advance_to(1000);
        click("GETBLOCKCOUNT_BUTTON");
        // 1000 + 8000 ends at 9000 ms, the poll's end.
        advance(8000);
    }
    // Nothing of the main window is due but the watcher and always-on-top.
    void expect_no_poll_left_armed() {
        // An empty timer_due means the timer is not armed at all.
        EXPECT_FALSE(scheduler.timer_due((*this)["GETBLOCKCOUNT_COMMAND_TIMER"]).has_value());
        EXPECT_FALSE(scheduler.timer_due((*this)["GETCONNECTIONCOUNT_COMMAND_TIMER"]).has_value());
        // Counts are taken now and compared after two more minutes. If either count grows, some
        // poll or retry was still scheduled.
        const auto runs = platform.runner.runs.size();
        const auto errors = platform.errors.messages.size();
        advance(120000);
        EXPECT_EQ(platform.runner.runs.size(), runs);
        EXPECT_EQ(platform.errors.messages.size(), errors);
    }
    // A substring test, because status texts carry more than the path or number a test checks.
    bool status_mentions(const std::string& what) const { return main->status().find(what) != std::string::npos; }
};

TEST_F(Polls, BlockChangeActionsRunAfterEveryPollEvenWhenTheCountIsUnchanged) {
    with_actions();
    poll_block_count_once();
    EXPECT_EQ((*this)["CURRENT_BLOCK_TEXTBOX"].text(), "812345\r\n");
    // The log's own line end, then the written line's: ten bytes.
    EXPECT_EQ(platform.files.content[kExternal], "812345\r\n\r\n");
    // Request at 1000 and action at 8000: the command runs 7000 ms after the click.
    ASSERT_EQ(runs_of("notify.cmd --height"), std::vector<std::int64_t>{8000});
    EXPECT_EQ(platform.runner.runs.back().style, WindowStyle::NormalWithFocus);
    // The box turns black in the action stage at 8000 ms and still has the window background one
    // millisecond earlier.
    EXPECT_EQ(back_at("CURRENT_BLOCK_TEXTBOX", 8000), colours::black);
    EXPECT_EQ(back_at("CURRENT_BLOCK_TEXTBOX", 7999), colours::window_background);

    // Overwritten so that the second poll's write can be seen even though the count is the same.
    platform.files.content[kExternal] = "stale";
    // Second request at 10000, so its action falls at 10000 + 7000 = 17000.
    advance_to(10000);
    click("GETBLOCKCOUNT_BUTTON");
    advance(8000);
    EXPECT_EQ(platform.files.content[kExternal], "812345\r\n\r\n");
    EXPECT_EQ(runs_of("notify.cmd --height"), (std::vector<std::int64_t>{8000, 17000}));
    // files.written logs each write, so two entries show the unchanged count was written again.
    EXPECT_EQ(platform.files.written, (std::vector<std::string>{kExternal, kExternal}));
}

TEST_F(Polls, TheLogIsShownUnchangedWhateverItHolds) {
    // A log that holds no number, with a trailing newline and spaces. The box shows it raw, while
    // the status quotes it with the trailing whitespace dropped.
    configure_files("error: couldn't connect to server\n  ");
    poll_block_count_once();
    EXPECT_EQ((*this)["CURRENT_BLOCK_TEXTBOX"].text(), "error: couldn't connect to server\n  ");
    EXPECT_EQ(main->status(), "G-B-C read no number: C:\\VQ\\DAZ-ER-GBC.LOG holds \"error: couldn't connect to server\". "
                              "Check CLI Folder, CLI Filename, WALLET.CONF and Daemon in Settings, and that the node "
                              "runs.");
}

TEST_F(Polls, WithTheActionsOffThePollWritesAndRunsNothingMore) {
    // Only the text boxes are stored, not the tick boxes. The actions stay off, and the single run
    // is the batch file itself.
    put("UPDATE_EXTERNAL_FILE_TEXTBOX", kExternal);
    put("RUN_COMMAND_TEXTBOX", "notify.cmd");
    poll_block_count_once();
    EXPECT_TRUE(platform.files.written.empty());
    EXPECT_EQ(platform.runner.runs.size(), 1u);
}

TEST_F(Polls, AnEmptyLogEmptiesTheBoxAndThePollGoesOn) {
    // An empty log still leads to the action stage: the external file gets just the two-byte line
    // end.
    configure_files("");
    with_actions();
    poll_block_count_once();
    EXPECT_EQ((*this)["CURRENT_BLOCK_TEXTBOX"].text(), "");
    EXPECT_EQ(platform.files.content[kExternal], "\r\n");
    EXPECT_EQ(runs_of("notify.cmd --height").size(), 1u);
    EXPECT_EQ((*this)["CURRENT_BLOCK_TEXTBOX"].back_colour(), colours::black);
    EXPECT_TRUE(status_mentions("G-B-C read nothing: the client wrote nothing to " + kGbcLog));
    expect_no_poll_left_armed();
    // Said once, however often the loop reads the same nothing; gone once a
    // poll reads a number.
    click("GETBLOCKCOUNT_BUTTON");
    // A second poll that again reads nothing must not add a second error message.
    advance(8000);
    EXPECT_EQ(platform.errors.messages.size(), 1u);
    // Restores the default answer, so the third poll reads 812345 and the status empties.
    configure_files();
    click("GETBLOCKCOUNT_BUTTON");
    advance(8000);
    EXPECT_EQ(main->status(), "");
}

// The actions are on, yet this poll writes no file and runs nothing beyond the GCC batch file.
TEST_F(Polls, TheConnectionPollHasNoActionStageAndNoWindowColourStage) {
    with_actions();
    start();
    advance(1000);
    click("GETCONNECTIONCOUNT_BUTTON");
    advance(7000);
    EXPECT_EQ(runs_of(kGccBat), std::vector<std::int64_t>{3000});
    EXPECT_EQ((*this)["CONNECTIONS_TEXTBOX"].text(), "8\r\n");
    // Pink when queued at the click (1000), yellow at 6000, black at 7000. No window-colour change
    // is recorded between these.
    EXPECT_EQ(backs_of("CONNECTIONS_TEXTBOX"),
              (std::vector<std::pair<std::int64_t, Colour>>{
                  {1000, colours::queued_pink}, {6000, colours::yellow}, {7000, colours::black}}));
    // The timer is switched off at 8000 ms, one second after the box turned black.
    EXPECT_EQ(enables_of("GETCONNECTIONCOUNT_COMMAND_TIMER").back(), (std::pair<std::int64_t, bool>{8000, false}));
    EXPECT_TRUE(platform.files.written.empty());
    EXPECT_EQ(platform.runner.runs.size(), 1u);
}

// What a listener hears of one block poll: every step with its time, and a
// failure only while the poll is between its run and its read.
struct StepRecorder final : MainWindowEvents {
    const VirtualClock& clock;
    std::vector<std::string> heard;
    explicit StepRecorder(const VirtualClock& c) : clock(c) {}
    // Prefixes each event with the virtual time in milliseconds, so the expected lists pin both
    // order and timing.
    void say(const std::string& what) { heard.push_back(std::to_string(clock.now_ms()) + " " + what); }
    void poll_requested(PollKind k) override { say(k == PollKind::Block ? "requested block" : "requested peers"); }
    void poll_started(PollKind) override { say("started"); }
    // Cuts at the first \r, so "812345\r\n" is heard as "812345". With no \r, find gives npos and
    // the whole text is kept.
    void poll_read(PollKind, const std::string& text) override { say("read " + text.substr(0, text.find('\r'))); }
    void poll_failed(PollKind, const std::string& reason) override {
        // Reasons that name the batch file or the log, both under C:\VQ\, collapse to one phrase,
        // so the expectations do not depend on the message wording.
        say(reason.find("C:\\VQ\\") != std::string::npos ? "failed naming the file" : "failed: " + reason);
    }
};

enum class Fault { None, MissingBatchFile, MissingLog, UnwritableExternalFile };
// Each parameter pairs a fault with the exact lines the recorder must hear.
class PollSteps : public Polls, public ::testing::WithParamInterface<std::pair<Fault, std::vector<std::string>>> {};

TEST_P(PollSteps, ListenersHearEachStepAndAFailureOnlyBetweenTheRunAndTheRead) {
    switch (GetParam().first) {
    case Fault::None: break;
    // The runner fails when asked to run this line.
    case Fault::MissingBatchFile: platform.runner.failing.insert(kGbcBat); break;
    // The batch file runs but writes no log, so the read finds nothing.
    case Fault::MissingLog: platform.runner.on_run = nullptr; break;
    case Fault::UnwritableExternalFile:
        with_actions();
        platform.files.unwritable.insert(kExternal);
        break;
    }
    StepRecorder steps(clock);
    // The listener is attached before the poll, so the request at 1000 is heard.
    start().listen(steps);
    poll_block_count_once();
    EXPECT_EQ(steps.heard, GetParam().second);
    // Detached before the local recorder is destroyed, since the window is a fixture member and
    // outlives this body.
    main->unlisten(steps);
}

// A failed run at 3000 gives no "started". A missing log fails at 7000 after "started". The
// unwritable file yields the same events as no fault.
INSTANTIATE_TEST_SUITE_P(
    Polls, PollSteps,
    ::testing::Values(
        std::pair{Fault::None, std::vector<std::string>{"1000 requested block", "3000 started", "7000 read 812345"}},
        std::pair{Fault::MissingBatchFile, std::vector<std::string>{"1000 requested block", "3000 failed naming the file"}},
        std::pair{Fault::MissingLog,
                  std::vector<std::string>{"1000 requested block", "3000 started", "7000 failed naming the file"}},
        // The log was read: what fails afterwards is the action's, not the poll's.
        std::pair{Fault::UnwritableExternalFile,
                  std::vector<std::string>{"1000 requested block", "3000 started", "7000 read 812345"}}));

TEST_F(Polls, AMissingBatchFileIsReportedAndThePollIsNotRetried) {
    platform.runner.failing.insert(kGbcBat);
    with_actions();
    poll_block_count_once();
    // One report naming both the batch file and the timer whose handler failed.
    ASSERT_EQ(platform.errors.messages.size(), 1u);
    EXPECT_NE(platform.errors.messages[0].find(kGbcBat), std::string::npos);
    EXPECT_NE(platform.errors.messages[0].find("GETBLOCKCOUNT_COMMAND_TIMER"), std::string::npos);
    EXPECT_TRUE(status_mentions(kGbcBat));
    // The box shows this placeholder once the run has failed.
    EXPECT_EQ((*this)["CURRENT_BLOCK_TEXTBOX"].text(), "-- -- -- -- -- -- --");
    EXPECT_EQ((*this)["CURRENT_BLOCK_TEXTBOX"].back_colour(), colours::black);
    EXPECT_TRUE(platform.files.written.empty());
    expect_no_poll_left_armed();
    // The program went on: the watcher still answers.
    EXPECT_EQ(texts_of("PROCESS_ACTIVE_LABEL").size(), 1u);
    EXPECT_EQ(platform.processes.queries.size(), 129u);
}

TEST_F(Polls, AMissingLogIsReportedAfterTheReadingStageBegan) {
    platform.runner.on_run = nullptr;
    poll_block_count_once();
    EXPECT_EQ(runs_of(kGbcBat).size(), 1u);
    ASSERT_EQ(platform.errors.messages.size(), 1u);
    EXPECT_TRUE(status_mentions(kGbcLog));
    // Still yellow just before the 7000 ms read, then black after the read fails.
    EXPECT_EQ(back_at("CURRENT_BLOCK_TEXTBOX", 6999), colours::yellow);
    EXPECT_EQ((*this)["CURRENT_BLOCK_TEXTBOX"].back_colour(), colours::black);
    expect_no_poll_left_armed();
}

TEST_F(Polls, AnUnwritableExternalFileStopsThePollBeforeTheUserCommand) {
    with_actions();
    platform.files.unwritable.insert(kExternal);
    poll_block_count_once();
    EXPECT_EQ((*this)["CURRENT_BLOCK_TEXTBOX"].text(), "812345\r\n");  // changed before the failure: kept
    // The failed write ends the poll, so the user command is never run.
    EXPECT_TRUE(runs_of("notify.cmd --height").empty());
    ASSERT_EQ(platform.errors.messages.size(), 1u);
    EXPECT_TRUE(status_mentions(kExternal));
    EXPECT_EQ((*this)["CURRENT_BLOCK_TEXTBOX"].back_colour(), colours::black);
    expect_no_poll_left_armed();
}

TEST_F(Polls, ALogOverThirtyTwoThousandSevenHundredSixtySevenBytesCannotBeRead) {
    // 32767 bytes is the largest log that is still shown in full.
    configure_files(std::string(32767, '7'));
    poll_block_count_once();
    EXPECT_EQ((*this)["CURRENT_BLOCK_TEXTBOX"].text().size(), 32767u);
    EXPECT_FALSE(status_mentions("32767"));

    // One byte over the limit. The second poll is requested at 10000 and ends at 18000.
    configure_files(std::string(32768, '7'));
    advance_to(10000);
    click("GETBLOCKCOUNT_BUTTON");
    advance(8000);
    EXPECT_EQ((*this)["CURRENT_BLOCK_TEXTBOX"].text().size(), 32767u);  // the earlier text stays
    ASSERT_EQ(platform.errors.messages.size(), 2u);  // the first log held no count either
    // Only the failed read mentions the limit, unlike the first poll's status.
    EXPECT_TRUE(status_mentions("32767"));
    expect_no_poll_left_armed();
}

// Request at 1000 and advance to 8000; the failing run and its report fall within this span.
TEST_F(Polls, AFailedConnectionPollIsStoppedAndItsBoxTurnsBlack) {
    platform.runner.failing.insert(kGccBat);
    start();
    advance(1000);
    click("GETCONNECTIONCOUNT_BUTTON");
    advance(7000);
    ASSERT_EQ(platform.errors.messages.size(), 1u);
    EXPECT_TRUE(status_mentions(kGccBat));
    EXPECT_EQ((*this)["CONNECTIONS_TEXTBOX"].back_colour(), colours::black);
    expect_no_poll_left_armed();
}

TEST_F(Polls, TheStatusClearsWhenTheSameOperationNextSucceeds) {
    platform.runner.failing.insert(kGbcBat);
    platform.runner.failing.insert(kGccBat);
    start();
    advance(1000);
    click("GETBLOCKCOUNT_BUTTON");
    click("GETCONNECTIONCOUNT_BUTTON");
    // From 1000 to 6000. Both runs fail at 3000, and the connection report, made last, is the one
    // shown.
    advance(5000);  // both have failed (each one second into its poll)
    EXPECT_TRUE(status_mentions(kGccBat));  // the latest is shown
    platform.runner.failing.clear();
    click("GETBLOCKCOUNT_BUTTON");
    advance(8000);
    EXPECT_EQ((*this)["CURRENT_BLOCK_TEXTBOX"].text(), "812345\r\n");
    EXPECT_TRUE(status_mentions(kGccBat));  // another operation's failure stands
    click("GETCONNECTIONCOUNT_BUTTON");
    advance(7000);
    // Clears only once the connection poll, whose failure stood, succeeds.
    EXPECT_EQ(main->status(), "");
}

// The watcher is switched off and the display painted cyan beforehand. The failure at the first
// step is proven by the shutdown having restored neither.
TEST_F(Polls, AnEmptyStopPathFailsTheShutdownBeforeTheWatcherAndTheColour) {
    start();
    advance(1000);
    (*this)["CLI_STOP_BAT_FULL_LOCATION_TEXTBOX"].set_text("");
    (*this)["CLI_PROCESS_WATCHER_TIMER"].set_enabled(false);
    (*this)["AUTORUN_TIMER_TEXTBOX"].set_back_colour(colours::cyan);
    click("SHUTDOWN_BUTTON");
    ASSERT_EQ(platform.errors.messages.size(), 1u);
    EXPECT_NE(platform.errors.messages[0].find("SHUTDOWN_BUTTON"), std::string::npos);
    EXPECT_FALSE((*this)["CLI_PROCESS_WATCHER_TIMER"].enabled());
    EXPECT_EQ((*this)["AUTORUN_TIMER_TEXTBOX"].back_colour(), colours::cyan);
    // click only runs what is due, and nothing advanced the clock.
    EXPECT_EQ(clock.now_ms(), 1000);  // no pause: it ended at the failing step
    EXPECT_FALSE(main->status().empty());
}

// START with auto-close on lets the countdown reach its stop within 11 s. There, the empty path
// fails the stop instead of arming UNLOAD_TIMER.
TEST_F(Polls, AnEmptyStopPathAtZeroLeavesTheDisplayRedAndArmsNoSettlingWait) {
    start();
    (*this)["CLI_STOP_BAT_FULL_LOCATION_TEXTBOX"].set_text("");
    click("CLI_STOP_BAT_TICKBOX");
    click("AUTOSTART_TICKBOX");
    click("AUTOCLOSE_TIMER_TICKBOX");
    click("START_STOP_BUTTON");
    advance(11000);
    EXPECT_EQ((*this)["AUTORUN_TIMER_TEXTBOX"].back_colour(), colours::red);
    EXPECT_FALSE((*this)["UNLOAD_TIMER"].enabled());
    EXPECT_FALSE((*this)["COUNTDOWN_TIMER"].enabled());
    ASSERT_EQ(platform.errors.messages.size(), 1u);
    EXPECT_NE(platform.errors.messages[0].find("COUNTDOWN_TIMER"), std::string::npos);
    // A further minute shows that the window never closes and no second report appears.
    advance(60000);
    EXPECT_FALSE(main->closed());
    EXPECT_EQ(platform.errors.messages.size(), 1u);
}

// Without its configuration file the client would stop whatever node
// answers at its default address: neither stop runs, and the report says why.
TEST_F(Polls, NoStopIsSentWhileTheStoredConfigurationFileIsMissing) {
    // The path is stored but never placed in files.content, so the file counts as missing.
    const std::string conf = "C:\\BC-CONF\\BTC\\bitcoin.conf";
    put("CONF_LOCATION_TEXTBOX", conf);
    start();
    advance(1000);
    click("SHUTDOWN_BUTTON");
    EXPECT_TRUE(runs_of(kStopBat).empty());
    // rfind at position 0 is a prefix test. The full status is printed on failure.
    EXPECT_EQ(main->status().rfind("Stop not sent: WALLET.CONF " + conf + " is missing", 0), 0u) << main->status();
    // The countdown's stop likewise: red, and no settling wait armed.
    click("CLI_STOP_BAT_TICKBOX");
    click("START_STOP_BUTTON");
    advance(11000);
    EXPECT_TRUE(runs_of(kStopBat).empty());
    EXPECT_EQ((*this)["AUTORUN_TIMER_TEXTBOX"].back_colour(), colours::red);
    EXPECT_FALSE((*this)["UNLOAD_TIMER"].enabled());
    EXPECT_NE(platform.errors.messages.back().find("(COUNTDOWN_TIMER_Timer failed: "), std::string::npos);
    // With the file back, the stop goes out.
    platform.files.content[conf] = "rpcport=8332\n";
    click("START_STOP_BUTTON");
    click("SHUTDOWN_BUTTON");
    EXPECT_EQ(runs_of(kStopBat).size(), 1u);
}

TEST_F(Polls, AutoCloseWhileTheSettingsWindowIsOpenClosesItFirstThenSavesAsUsual) {
    start();
    click("CLI_GBC_BAT_TICKBOX");
    click("AUTOSTART_TICKBOX");
    click("AUTOCLOSE_TIMER_TICKBOX");
    click("START_STOP_BUTTON");
    // At 11.5 s the countdown has moved the run into its settling wait.
    advance(11500);
    click("START_STOP_BUTTON");  // STOP in the settling wait gives Settings back
    click("SETTINGS_BUTTON");
    ASSERT_NE(main->settings_window(), nullptr);
    SettingsWindow* settings = main->settings_window();
    // A distinct position, so the saved SETTINGS-Left and SETTINGS-Top can be checked against it.
    settings->set_position(1500, 2500);
    // The open settings window is modal, so the main window ignores input while it shows.
    EXPECT_FALSE(main->accepts_input());
    click("START_STOP_BUTTON");  // the modal window takes the main window's input
    EXPECT_EQ((*this)["START_STOP_BUTTON"].caption(), "START");
    // Cleared so that only the writes of the closing save are compared.
    platform.store.writes.clear();
    // 11500 + 9500 ends at 21000, when the settling wait closes the settings window and then the
    // main window.
    advance(9500);  // the settling wait ends at 21 s; the poll ran meanwhile
    EXPECT_EQ(runs_of(kGbcBat), std::vector<std::int64_t>{13000});
    EXPECT_TRUE(settings->closed());
    EXPECT_EQ(main->settings_window(), nullptr);
    EXPECT_TRUE(main->closed());
    // The settings window's position is saved first, then the main window's, then the five tick
    // boxes.
    EXPECT_EQ(platform.store.writes,
              (std::vector<std::string>{"SETTINGS-Left", "SETTINGS-Top", "MainLeft", "MainTop", "CLI_GBC_BAT_TICKBOX",
                                        "CLI_GCC_BAT_TICKBOX", "CLI_STOP_BAT_TICKBOX", "AUTOSTART_TICKBOX",
                                        "AUTOCLOSE_TIMER_TICKBOX"}));
    EXPECT_EQ(stored("SETTINGS-Left"), "1500");
    // After closing, nothing remains scheduled.
    EXPECT_FALSE(scheduler.next_due().has_value());
}

}  // namespace
}  // namespace vqd::test
