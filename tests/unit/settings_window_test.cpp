// The settings window on the virtual clock: opened from a running main window
// by a click on its Settings button, driven by posted clicks and edits, with
// fake platform services recording what reaches the store and the files.
#include "model/presentation.h"
#include "virtual_time.h"
#include "platform/fake/fakes.h"
#include "windows/main_window.h"
#include "windows/settings_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vqd {
namespace {

using Strings = std::vector<std::string>;
// Store section that stored() reads from and that tests fill with platform.store.put before
// opening, so that the settings window finds prior values.
const std::string kSection = "VQ-DAZ-ER";

// Member order matters: clock comes before scheduler, and scheduler before virtual_time, because
// each is built from the ones before it. main is destroyed first, in reverse declaration order, so
// the windows go away before the scheduler they were built on.
struct SettingsWindowTest : ::testing::Test {
    fake::Platform platform;
    VirtualClock clock;
    Scheduler scheduler{clock};
    VirtualTime virtual_time{clock, scheduler};
    // Empty until boot(), so nothing reads the store or the conventions before a test has set them
    // up.
    std::unique_ptr<MainWindow> main;

    // The main window is built on first use, so a test can choose the
    // platform's conventions and fill the store before start-up.
    MainWindow& boot() {
        // Built and started only once; later calls return the same window. open() and the opening
        // tests therefore share one main window per test.
        if (!main) {
            main = std::make_unique<MainWindow>(scheduler, platform.services());
            main->start();
        }
        return *main;
    }
    // Switches the fakes to "/" separators and "\n" line ends, as the Linux expectations assume.
    // Tests call it before open() so the window is built with these conventions.
    void use_posix_files() {
        platform.conventions = kPosixFiles;
        platform.files.eol = "\n";
    }
    // Opens the window the way a user does: a posted click on the main window's Settings button,
    // then run_due() so the click handler runs before returning. If no window appears it throws,
    // so the test fails instead of dereferencing null.
    SettingsWindow& open() {
        boot().post_click((*main)["SETTINGS_BUTTON"]);
        scheduler.run_due();
        SettingsWindow* s = main->settings_window();
        if (!s) throw std::logic_error("the settings window did not open");
        return *s;
    }
    // Precondition: a settings window is open. After Cancel or Close, settings_window() returns
    // nullptr, as a later test checks, so s() must not be used until open() is called again.
    SettingsWindow& s() { return *main->settings_window(); }
    // Posting and then running due work means the handler has finished when this returns. A click
    // on a disabled control is dropped, and that is what the daemon tests rely on.
    void click(std::string_view name) {
        s().post_click(s()[name]);
        scheduler.run_due();
    }
    // Goes through post_edit like a user's typing, so a locked or disabled box refuses the text.
    void type(std::string_view name, std::string text) {
        s().post_edit(s()[name], std::move(text));
        scheduler.run_due();
    }
    // The four fields, naming a client, a configuration file and a folder
    // that exist, so the check at the click finds nothing to warn about.
    void fill(const std::string& cli_folder, const std::string& cli_name, const std::string& conf,
              const std::string& work) {
        type("CLI_LOCATION_TEXTBOX", cli_folder);
        type("CLI_NAME_TEXTBOX", cli_name);
        type("CONF_LOCATION_TEXTBOX", conf);
        type("VQ_CLI_UI_LOCATION_TEXTBOX", work);
        // The client path is built from folder + separator + name, just like the existence check
        // at save time. A folder that ends in the separator therefore gives two in a row here too.
        // try_emplace leaves any existing content alone.
        platform.files.content.try_emplace(cli_folder + std::string(platform.conventions.separator) + cli_name);
        platform.files.content.try_emplace(conf);
        // The working folder must exist for the save to raise no warning.
        platform.files.folders.insert(work);
    }
    // Let the composers tick, then press "Save To .BAT Files".
    void compose_and_save_bats() {
        // Composers first tick one second after the window opens; the opening test sees an empty
        // display at 999 and a full one at 1000. Advancing 1000 ms lets the displays fill before
        // the save.
        virtual_time.advance(1000);
        click("SAVE_BATS_BUTTON");
    }
    // "(absent)" lets an expectation tell a file that was never written from one written empty.
    std::string file(const std::string& path) const {
        auto it = platform.files.content.find(path);
        return it == platform.files.content.end() ? "(absent)" : it->second;
    }
    // A missing key reads as "(absent)", so "not stored" can be compared like any other value.
    std::string stored(const std::string& key) const {
        return platform.store.value(kSection, key).value_or("(absent)");
    }
};

// --- Inventory ---

TEST_F(SettingsWindowTest, InventoryHasUniqueNamesAFullFocusOrderAndEverythingHiddenBelowTheVisibleBand) {
    // Only the static inventory is checked first; the window is opened further down.
    const auto inv = SettingsWindow::inventory();
    std::set<std::string_view> names;
    // One slot per tab index 0..16. An empty string_view marks a free slot, so a second control
    // with the same index fails the emptiness check.
    std::vector<std::string_view> focus(17);
    int in_focus = 0;
    for (const auto& c : inv) {
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        // A negative tab_index keeps the control out of the focus order.
        if (c.tab_index >= 0) {
            ASSERT_LT(c.tab_index, 17) << c.name;
            EXPECT_TRUE(focus[c.tab_index].empty()) << c.name;
            focus[c.tab_index] = c.name;
            ++in_focus;
        }
        // Timers are designed enabled with interval 0. An interval of 0 never ticks, so each
        // starts only when its interval is set.
        if (c.kind == ControlKind::Timer) {
            EXPECT_TRUE(c.enabled) << c.name;
            EXPECT_EQ(c.interval, 0) << c.name;
            continue;
        }
        // Lines give their second end in width/height; both ends must lie on the client area.
        const int right = c.kind == ControlKind::Line ? c.rect.width : c.rect.left + c.rect.width;
        const int bottom = c.kind == ControlKind::Line ? c.rect.height : c.rect.top + c.rect.height;
        // These bounds are the client area that open() asserts below: 12015 by 10260.
        EXPECT_LE(right, 12015) << c.name;
        EXPECT_LE(bottom, 10260) << c.name;
        // A hidden control must start at or below 7080.
        if (!c.visible) {
            EXPECT_GE(c.rect.top, 7080) << c.name;
        }
    }
    // Seventeen distinct indexes, all below 17, with no duplicates, means every slot 0..16 holds
    // exactly one control.
    EXPECT_EQ(in_focus, 17);
    EXPECT_EQ(focus.front(), "CLOSE_BUTTON");
    EXPECT_EQ(focus.back(), "AlwaysOnTopTimer_TICKBOX");

    SettingsWindow& w = open();
    EXPECT_EQ(w.caption(), "TARNWICK - VQ-DAZ-ER - SETTINGS");
    EXPECT_EQ(w.client_area(), (Rect{0, 0, 12015, 10260}));
    // This box's design text is its own name, and opening leaves it as it is.
    EXPECT_EQ(w["CLI_GCC_FULL_LOG_LOCATION_TEXTBOX"].text(), "CLI_GCC_FULL_LOG_LOCATION_TEXTBOX");
    EXPECT_EQ(w["VQ_CLI_UI_CREATOR"].caption(), kCreatorCreditLine);
}

// --- Command lines and batch files ---

struct WorkedExample {
    const char* platform;
    bool posix;
    std::string cli_folder, cli_name, conf, work;
    std::string stop_path, gbc_path, gcc_path;
    std::string stop, gbc, gcc, eol;
};
// gtest calls this to print a parameter in failure messages; only the platform name is printed,
// not every field.
void PrintTo(const WorkedExample& ex, std::ostream* os) { *os << ex.platform; }

// Each parameter gets a fresh fixture, so the fake files and store start empty for every platform.
struct WorkedExampleTest : SettingsWindowTest, ::testing::WithParamInterface<WorkedExample> {};

// The expected files each hold exactly one line plus the platform's line end. -daemon=1 appears
// because the daemon tick box is clicked before saving.
TEST_P(WorkedExampleTest, DaemonTickedGivesTheThreeLinesByteForByte) {
    const auto& ex = GetParam();
    if (ex.posix) use_posix_files();
    open();
    fill(ex.cli_folder, ex.cli_name, ex.conf, ex.work);
    click("DASH_DAEMON_TICKBOX");
    compose_and_save_bats();

    // The write order is fixed: STOP, then GBC, then GCC.
    EXPECT_EQ(platform.files.written, (Strings{ex.stop_path, ex.gbc_path, ex.gcc_path}));
    EXPECT_EQ(file(ex.stop_path), ex.stop + ex.eol);
    EXPECT_EQ(file(ex.gbc_path), ex.gbc + ex.eol);
    EXPECT_EQ(file(ex.gcc_path), ex.gcc + ex.eol);
    // A successful save fills the path boxes and turns Cancel into Close without touching the
    // store.
    EXPECT_EQ(s()["CLI_STOP_BAT_FULL_LOCATION_TEXTBOX"].text(), ex.stop_path);
    EXPECT_EQ(s()["CLOSE_BUTTON"].caption(), "Close");
}

// The last argument names each instance after its platform. In both cases the quoted client path
// holds a blank, the configuration path has none and stays unquoted, and GBC and GCC redirect into
// a .LOG next to their batch file.
INSTANTIATE_TEST_SUITE_P(
    OnEachPlatform, WorkedExampleTest,
    ::testing::Values(
        WorkedExample{
            "Windows", false, R"(C:\Program Files\Bitcoin\Daemon)", "bitcoin-cli.exe", R"(C:\BC-CONF\BTC\bitcoin.conf)",
            R"(C:\TARNWICK\VQ-DAZ-ER\BTC)", R"(C:\TARNWICK\VQ-DAZ-ER\BTC\DAZ-ER-STOP.BAT)",
            R"(C:\TARNWICK\VQ-DAZ-ER\BTC\DAZ-ER-GBC.BAT)", R"(C:\TARNWICK\VQ-DAZ-ER\BTC\DAZ-ER-GCC.BAT)",
            R"(call "C:\Program Files\Bitcoin\Daemon\bitcoin-cli.exe" -conf=C:\BC-CONF\BTC\bitcoin.conf -daemon=1 stop)",
            R"(call "C:\Program Files\Bitcoin\Daemon\bitcoin-cli.exe" -conf=C:\BC-CONF\BTC\bitcoin.conf -daemon=1 getblockcount > C:\TARNWICK\VQ-DAZ-ER\BTC\DAZ-ER-GBC.LOG)",
            R"(call "C:\Program Files\Bitcoin\Daemon\bitcoin-cli.exe" -conf=C:\BC-CONF\BTC\bitcoin.conf -daemon=1 getconnectioncount > C:\TARNWICK\VQ-DAZ-ER\BTC\DAZ-ER-GCC.LOG)",
            "\r\n"},
        WorkedExample{"Linux", true, "/opt/Bitcoin Core/bin", "bitcoin-cli", "/srv/bc-conf/btc/bitcoin.conf",
                      "/srv/tarnwick/vq-daz-er/btc", "/srv/tarnwick/vq-daz-er/btc/DAZ-ER-STOP.BAT",
                      "/srv/tarnwick/vq-daz-er/btc/DAZ-ER-GBC.BAT", "/srv/tarnwick/vq-daz-er/btc/DAZ-ER-GCC.BAT",
                      R"(call "/opt/Bitcoin Core/bin/bitcoin-cli" -conf=/srv/bc-conf/btc/bitcoin.conf -daemon=1 stop)",
                      R"(call "/opt/Bitcoin Core/bin/bitcoin-cli" -conf=/srv/bc-conf/btc/bitcoin.conf -daemon=1 getblockcount > /srv/tarnwick/vq-daz-er/btc/DAZ-ER-GBC.LOG)",
                      R"(call "/opt/Bitcoin Core/bin/bitcoin-cli" -conf=/srv/bc-conf/btc/bitcoin.conf -daemon=1 getconnectioncount > /srv/tarnwick/vq-daz-er/btc/DAZ-ER-GCC.LOG)",
                      "\n"}),
    [](const auto& info) { return std::string(info.param.platform); });

// With nothing typed, each field goes in as an empty string: the client path is just the
// separator, "-conf=" has nothing after it, and the batch files land at "\" + name.
TEST_F(SettingsWindowTest, EmptyFieldsTrailingSeparatorsAndBlanksGoIntoTheLinesUnchanged) {
    open();
    compose_and_save_bats();
    // No daemon tick box is ticked, so no -daemon token appears.
    EXPECT_EQ(file(R"(\DAZ-ER-STOP.BAT)"), "call \"\\\" -conf= stop\r\n");
    EXPECT_EQ(file(R"(\DAZ-ER-GBC.BAT)"), "call \"\\\" -conf= getblockcount > \\DAZ-ER-GBC.LOG\r\n");

    // Folders that end in the separator give two in a row, in the client's
    // path, the log path and the batch file's own path alike.
    fill(R"(C:\Program Files\Bitcoin\Daemon\)", "bitcoin-cli.exe", R"(C:\conf.conf)", R"(C:\VQ\)");
    // The folder "C:\VQ\" followed by the separator gives "C:\VQ\\", in both the file's own path
    // and the log path inside the line.
    compose_and_save_bats();
    EXPECT_EQ(file(R"(C:\VQ\\DAZ-ER-GBC.BAT)"),
              "call \"C:\\Program Files\\Bitcoin\\Daemon\\\\bitcoin-cli.exe\" -conf=C:\\conf.conf getblockcount > "
              "C:\\VQ\\\\DAZ-ER-GBC.LOG\r\n");

    // Text stays UTF-8 in the model: the file service gets the bytes as typed
    // (the Windows service converts them to the code page at its boundary).
    const std::string folder = "C:\\B\xC3\xBC" "cher";  // "Bücher"
    // No blank in these fields, so the log path stays unquoted and the ends_with check can match
    // it literally.
    fill("C:\\bin", "cli.exe", "C:\\n.conf", folder);
    compose_and_save_bats();
    const std::string gbc = file(folder + "\\DAZ-ER-GBC.BAT");
    EXPECT_TRUE(gbc.ends_with(" > " + folder + "\\DAZ-ER-GBC.LOG\r\n")) << gbc;
}

// A blank would end the word for cmd.exe, sh and the client: the configuration
// path and the log path go in double quotes; the stored log path stays plain.
struct BlankCase {
    const char* name;
    bool posix;
    // daemon_tick names a tick box to click before saving; an empty string means none.
    std::string conf, work, daemon_tick;
    // The expected STOP and GBC lines without line end. The GCC line is derived from the GBC line
    // in the test.
    std::string stop, gbc;
};
// Prints only the case name in gtest's failure output.
void PrintTo(const BlankCase& c, std::ostream* os) { *os << c.name; }
struct BlankInAPathTest : SettingsWindowTest, ::testing::WithParamInterface<BlankCase> {};

// The client folder always has a blank, so its quoted form is common to every case.
TEST_P(BlankInAPathTest, ThePathWithTheBlankIsQuotedAsOneWord) {
    const auto& c = GetParam();
    if (c.posix) use_posix_files();
    const std::string sep = c.posix ? "/" : "\\";
    const std::string eol = c.posix ? "\n" : "\r\n";
    open();
    fill(c.posix ? "/opt/node bin" : "C:\\node bin", "cli", c.conf, c.work);
    if (!c.daemon_tick.empty()) click(c.daemon_tick);
    compose_and_save_bats();
    EXPECT_EQ(file(c.work + sep + "DAZ-ER-STOP.BAT"), c.stop + eol);
    EXPECT_EQ(file(c.work + sep + "DAZ-ER-GBC.BAT"), c.gbc + eol);
    std::string gcc = c.gbc;
    // GCC's line is GBC's with the command word and the log name swapped. replace returns the
    // string, so the second call acts on the first call's result. For example, 'getblockcount >
    // "C:\My Node\DAZ-ER-GBC.LOG"' becomes 'getconnectioncount > "C:\My Node\DAZ-ER-GCC.LOG"'.
    // rfind picks the last "GBC", the one in the log name.
    gcc.replace(gcc.find("getblockcount"), 13, "getconnectioncount").replace(gcc.rfind("GBC"), 3, "GCC");
    EXPECT_EQ(file(c.work + sep + "DAZ-ER-GCC.BAT"), gcc + eol);
    // The display shows the same line without its line end.
    EXPECT_EQ(s()["VQCLI_GBC_COMMAND_TEXTBOX"].text(), c.gbc);
    click("SAVE_REGISTRY_BUTTON");
    // The stored log path has no quotes, even when the line quotes it.
    EXPECT_EQ(stored("CLI_GBC_FULL_LOG_LOCATION_TEXTBOX"), c.work + sep + "DAZ-ER-GBC.LOG");
}

// Cases: a blank in both paths quotes both; with the daemon ticked, -daemon=1 follows the quoted
// conf; a tab counts as a blank on Linux; a conf already in quotes is not quoted twice.
INSTANTIATE_TEST_SUITE_P(
    ConfOrWorkingFolder, BlankInAPathTest,
    ::testing::Values(
        BlankCase{"WindowsBoth", false, R"(C:\My Conf\node.conf)", R"(C:\My Node)", "",
                  R"(call "C:\node bin\cli" -conf="C:\My Conf\node.conf" stop)",
                  R"(call "C:\node bin\cli" -conf="C:\My Conf\node.conf" getblockcount > "C:\My Node\DAZ-ER-GBC.LOG")"},
        BlankCase{"WindowsConfOnlyWithDaemon", false, R"(C:\My Conf\node.conf)", R"(C:\vq)", "DASH_DAEMON_TICKBOX",
                  R"(call "C:\node bin\cli" -conf="C:\My Conf\node.conf" -daemon=1 stop)",
                  R"(call "C:\node bin\cli" -conf="C:\My Conf\node.conf" -daemon=1 getblockcount > C:\vq\DAZ-ER-GBC.LOG)"},
        BlankCase{"LinuxTabInConfBlankInWorkingFolder", true, "/srv/a\tb.conf", "/w d", "",
                  "call \"/opt/node bin/cli\" -conf=\"/srv/a\tb.conf\" stop",
                  "call \"/opt/node bin/cli\" -conf=\"/srv/a\tb.conf\" getblockcount > \"/w d/DAZ-ER-GBC.LOG\""},
        // Quoted by the user already: written as typed, not quoted twice.
        BlankCase{"AlreadyQuoted", false, R"("C:\My Conf\node.conf")", R"(C:\vq)", "",
                  R"(call "C:\node bin\cli" -conf="C:\My Conf\node.conf" stop)",
                  R"(call "C:\node bin\cli" -conf="C:\My Conf\node.conf" getblockcount > C:\vq\DAZ-ER-GBC.LOG)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The save composes the lines from the fields at the moment of the click, not from the displays.
// It also writes those lines into the displays, so after a save each display plus the line end
// equals its file.
TEST_F(SettingsWindowTest, SaveBatsWritesTheLinesAsTheFieldsStandAtTheClick) {
    open();
    fill("C:\\bin", "old.exe", "C:\\n.conf", "C:\\vq");
    // Within the first second the displays are still empty: the files get whole lines all the same.
    click("SAVE_BATS_BUTTON");
    EXPECT_EQ(file("C:\\vq\\DAZ-ER-STOP.BAT"), "call \"C:\\bin\\old.exe\" -conf=C:\\n.conf stop\r\n");
    EXPECT_EQ(s()["VQCLI_STOP_COMMAND_TEXTBOX"].text(), "call \"C:\\bin\\old.exe\" -conf=C:\\n.conf stop");

    virtual_time.advance(1000);  // composers tick at 1000
    virtual_time.advance(500);
    // Edits at 1500 reach the displays only at the next composer tick, at 2000.
    type("CLI_NAME_TEXTBOX", "new.exe");  // at 1500
    type("VQ_CLI_UI_LOCATION_TEXTBOX", "C:\\new");
    virtual_time.advance(400);
    // At 1900 the display still shows the name composed at 1000.
    EXPECT_NE(s()["VQCLI_GBC_COMMAND_TEXTBOX"].text().find("old.exe"), std::string::npos);
    click("SAVE_BATS_BUTTON");  // at 1900: the displays still hold the 1000 composition
    // The file uses new.exe and C:\new even though the last composer tick saw old values.
    EXPECT_EQ(file("C:\\new\\DAZ-ER-GBC.BAT"),
              "call \"C:\\bin\\new.exe\" -conf=C:\\n.conf getblockcount > C:\\new\\DAZ-ER-GBC.LOG\r\n");
    EXPECT_EQ(s()["VQCLI_GBC_COMMAND_TEXTBOX"].text() + "\r\n", file("C:\\new\\DAZ-ER-GBC.BAT"));
    EXPECT_EQ(s()["VQCLI_GCC_COMMAND_TEXTBOX"].text() + "\r\n", file("C:\\new\\DAZ-ER-GCC.BAT"));

    // The composers go on every second.
    type("CLI_NAME_TEXTBOX", "later.exe");
    // 6 writes means two saves of three files each; the composer tick itself writes nothing.
    virtual_time.advance(100);  // the 2000 tick
    EXPECT_NE(s()["VQCLI_STOP_COMMAND_TEXTBOX"].text().find("later.exe"), std::string::npos);
    EXPECT_EQ(platform.files.written.size(), 6u);
}

// The second save writes into the new folder without Save To Registry being pressed first.
TEST_F(SettingsWindowTest, SaveBatsWritesIntoTheFolderAsItStandsWithoutSaveToRegistry) {
    open();
    fill("C:\\bin", "cli.exe", "C:\\n.conf", "D:\\first");
    compose_and_save_bats();
    type("VQ_CLI_UI_LOCATION_TEXTBOX", "D:\\second");
    compose_and_save_bats();
    EXPECT_EQ(platform.files.written,
              (Strings{"D:\\first\\DAZ-ER-STOP.BAT", "D:\\first\\DAZ-ER-GBC.BAT", "D:\\first\\DAZ-ER-GCC.BAT",
                       "D:\\second\\DAZ-ER-STOP.BAT", "D:\\second\\DAZ-ER-GBC.BAT", "D:\\second\\DAZ-ER-GCC.BAT"}));
    // The path boxes follow the folder of the last save.
    EXPECT_EQ(s()["CLI_GCC_FULL_BAT_LOCATION_TEXTBOX"].text(), "D:\\second\\DAZ-ER-GCC.BAT");
    // The save writes files only: no store key, nothing in the main window.
    EXPECT_TRUE(platform.store.writes.empty());
    EXPECT_EQ((*main)["CLI_GBC_FULL_BAT_LOCATION_TEXTBOX"].text(), "");
}

// A typo in a field is told at the click, the save goes on, and the next
// save that finds nothing says briefly that it worked.
TEST_F(SettingsWindowTest, EitherSaveSaysAtOnceWhatWillMakeEveryPollFailAndSavesAllTheSame) {
    // The fakes hold only what fill() added, so both typed names below point at missing entries.
    // The warning names the client first, then the configuration file, joined by "; ".
    use_posix_files();
    open();
    fill("/usr/bin", "litecoin-cli", "/home/u/.litecoin/litecoin.conf", "/home/u/node");
    type("CLI_NAME_TEXTBOX", "litecoin-cl");
    type("CONF_LOCATION_TEXTBOX", "/home/u/.litecoin/litecoin.cnf");
    const std::string warning = "Every poll will fail: the client /usr/bin/litecoin-cl does not exist; the "
                                "configuration file /home/u/.litecoin/litecoin.cnf does not exist.";
    // rfind(warning, 0) == 0 checks that the status starts with the warning. The settings window
    // shows the same text as the main window. The caption still turns to Close because the save
    // went ahead.
    for (const char* save : {"SAVE_REGISTRY_BUTTON", "SAVE_BATS_BUTTON"}) {
        SCOPED_TRACE(save);
        click(save);
        EXPECT_EQ(main->status().rfind(warning, 0), 0u) << main->status();
        EXPECT_EQ(shown_status(s()), main->status());
        EXPECT_EQ(s()["CLOSE_BUTTON"].caption(), "Close");
    }
    // The save went on with the typo: the name was stored. 'call "' is 6 characters, so the quoted
    // client path starts at offset 6.
    EXPECT_EQ(stored("CLI_NAME_TEXTBOX"), "litecoin-cl");
    EXPECT_EQ(file("/home/u/node/DAZ-ER-GBC.BAT").find("/usr/bin/litecoin-cl\" -conf="), 6u);
    EXPECT_EQ(platform.errors.messages.size(), 1u);  // the same warning twice is logged once

    // With both names corrected, the save finds nothing to warn about. The main status clears and
    // the settings window shows a short note instead.
    type("CLI_NAME_TEXTBOX", "litecoin-cli");
    type("CONF_LOCATION_TEXTBOX", "/home/u/.litecoin/litecoin.conf");
    click("SAVE_BATS_BUTTON");
    EXPECT_EQ(main->status(), "");
    EXPECT_EQ(shown_status(s()), "Saved: the command files are in /home/u/node.");
    EXPECT_TRUE(shown_status_is_note(s()));
    click("SAVE_REGISTRY_BUTTON");
    // Each save button has its own success note.
    EXPECT_EQ(shown_status(s()), "Saved: the main window uses these settings from now on.");
}

// Only GBC is unwritable: STOP is written first, GBC fails, and GCC is never tried.
TEST_F(SettingsWindowTest, AFailedWriteStopsAtThatFileKeepsTheEarlierOneAndReportsThroughTheMainWindow) {
    open();
    fill("C:\\bin", "cli.exe", "C:\\n.conf", "C:\\vq");
    platform.files.unwritable.insert("C:\\vq\\DAZ-ER-GBC.BAT");
    compose_and_save_bats();
    EXPECT_EQ(platform.files.written, (Strings{"C:\\vq\\DAZ-ER-STOP.BAT"}));
    EXPECT_EQ(file("C:\\vq\\DAZ-ER-GCC.BAT"), "(absent)");
    // On failure Cancel stays and the window stays open, so the user can retry.
    EXPECT_EQ(s()["CLOSE_BUTTON"].caption(), "Cancel");
    EXPECT_FALSE(s().closed());
    EXPECT_NE(main->status().find("C:\\vq\\DAZ-ER-GBC.BAT"), std::string::npos);
    EXPECT_EQ(platform.errors.messages.size(), 1u);

    // Once the file can be written the same button succeeds and the report goes away.
    platform.files.unwritable.clear();
    click("SAVE_BATS_BUTTON");
    EXPECT_EQ(platform.files.written.size(), 4u);
    EXPECT_EQ(s()["CLOSE_BUTTON"].caption(), "Close");
    EXPECT_EQ(main->status(), "");
}

// The fake runner reports each path as changeable by others; the value is the reason text used in
// the message.
TEST_F(SettingsWindowTest, SavingIntoAFolderOthersCanChangeWritesTheFilesAndSaysAtOnceTheyWillNotRun) {
    open();
    fill("C:\\bin", "cli.exe", "C:\\n.conf", "C:\\shared");
    for (const char* name : {"DAZ-ER-STOP.BAT", "DAZ-ER-GBC.BAT", "DAZ-ER-GCC.BAT"})
        platform.runner.changeable[std::string("C:\\shared\\") + name] = "its folder lets Everyone write";
    compose_and_save_bats();
    // The files are still written and the caption turns to Close; only running them is refused.
    EXPECT_EQ(platform.files.written.size(), 3u);
    EXPECT_EQ(s()["CLOSE_BUTTON"].caption(), "Close");
    ASSERT_EQ(platform.errors.messages.size(), 1u);
    // Only the first file's reason is spelled out. The other two are counted as "(and 2 more like
    // it)".
    const std::string refusal = "the batch files were written but will not be run there: "
                                "C:\\shared\\DAZ-ER-STOP.BAT can be changed by other accounts: its folder lets "
                                "Everyone write (and 2 more like it)";
    // The status is the refusal with its first letter made capital ("T" plus the rest), followed
    // by the guidance sentence.
    EXPECT_EQ(main->status(), "T" + refusal.substr(1) +
                                  ". Choose a folder of your own in Settings and press Save To .BAT Files again.");
    // The error log adds the handler's name and the raw refusal after the status text.
    EXPECT_EQ(platform.errors.messages[0], main->status() + " (SAVE_BATS_BUTTON_Click failed: " + refusal + ")");
    EXPECT_TRUE(platform.runner.runs.empty());

    // Into a folder of the user's own the save is quiet again.
    fill("C:\\bin", "cli.exe", "C:\\n.conf", "C:\\mine");
    // C:\mine is not in the changeable map, so the status clears.
    compose_and_save_bats();
    EXPECT_EQ(main->status(), "");
}

// --- Option toggles ---

TEST_F(SettingsWindowTest, DaemonPairMovesThroughItsThreeStatesAndTheLinesFollowWithinASecond) {
    // state() first lets a composer tick, then encodes: daemon value, disable value, E or - for
    // each tick box's enabled flag, the equals text and the STOP line. The three states are 00
    // with the disable box unusable, 10 with both usable and -daemon=1, and 11 with the daemon box
    // locked and -daemon=0.
    open();
    auto& daemon = s()["DASH_DAEMON_TICKBOX"];
    auto& disabled = s()["DISABLE_DAEMON_TICKBOX"];
    auto state = [&] {
        virtual_time.advance(1000);
        return std::to_string(daemon.value()) + std::to_string(disabled.value()) + (daemon.enabled() ? "E" : "-") +
               (disabled.enabled() ? "E" : "-") + "|" + s()["DASH_DISABLE_DAEMON_EQUALS_TEXTBOX"].text() + "|" +
               s()["VQCLI_STOP_COMMAND_TEXTBOX"].text();
    };
    EXPECT_EQ(state(), R"(00E-||call "\" -conf= stop)");
    click("DASH_DAEMON_TICKBOX");
    EXPECT_EQ(state(), R"(10EE| -daemon=1|call "\" -conf= -daemon=1 stop)");
    click("DISABLE_DAEMON_TICKBOX");
    EXPECT_EQ(state(), R"(11-E| -daemon=0|call "\" -conf= -daemon=0 stop)");
    // In state 11 the daemon tick box is disabled, so the scheduler drops the click.
    click("DASH_DAEMON_TICKBOX");  // disabled: the click is dropped
    EXPECT_EQ(state(), R"(11-E| -daemon=0|call "\" -conf= -daemon=0 stop)");
    click("DISABLE_DAEMON_TICKBOX");
    EXPECT_EQ(state(), R"(10EE| -daemon=1|call "\" -conf= -daemon=1 stop)");
    click("DASH_DAEMON_TICKBOX");
    EXPECT_EQ(state(), R"(00E-||call "\" -conf= stop)");
}

// Only the disable flag is stored. Both clicks below are dropped because both tick boxes open
// disabled at 0 and 1.
TEST_F(SettingsWindowTest, StoredDisabledWithoutDaemonOpensLockedAtDaemonZero) {
    platform.store.put(kSection, "DISABLE_DAEMON_TICKBOX", "1");
    open();
    click("DASH_DAEMON_TICKBOX");
    click("DISABLE_DAEMON_TICKBOX");
    EXPECT_EQ(s()["DASH_DAEMON_TICKBOX"].value(), 0);
    EXPECT_EQ(s()["DISABLE_DAEMON_TICKBOX"].value(), 1);
    EXPECT_FALSE(s()["DASH_DAEMON_TICKBOX"].enabled());
    EXPECT_FALSE(s()["DISABLE_DAEMON_TICKBOX"].enabled());
    EXPECT_EQ(s()["DASH_DISABLE_DAEMON_EQUALS_TEXTBOX"].text(), " -daemon=0");
}

// Structured bindings copy each pair of names. s()[box] is looked up once per pair and kept as a
// reference.
TEST_F(SettingsWindowTest, ActionTickBoxesSwitchTheirTextBoxesAndKeepTheText) {
    open();
    for (auto [tick, box] : {std::pair{"UPDATE_EXTERNAL_FILE_TICKBOX", "UPDATE_EXTERNAL_FILE_TEXTBOX"},
                             std::pair{"RUN_COMMAND_TICKBOX", "RUN_COMMAND_TEXTBOX"}}) {
        auto& b = s()[box];
        click(tick);
        // Ticked means enabled, unlocked and the normal background; unticked means disabled,
        // locked and grey, with the text kept.
        EXPECT_TRUE(b.enabled() && !b.locked()) << box;
        EXPECT_EQ(b.back_colour(), colours::window_background) << box;
        type(box, "kept");
        click(tick);
        EXPECT_TRUE(!b.enabled() && b.locked()) << box;
        EXPECT_EQ(b.back_colour(), colours::light_grey) << box;
        EXPECT_EQ(b.text(), "kept") << box;
    }
}

// After two clicks the label still shows the contact line, so a second click does not bring the
// credit line back.
TEST_F(SettingsWindowTest, CreatorLabelShowsTheContactLineUntilTheWindowOpensAgain) {
    open();
    click("VQ_CLI_UI_CREATOR");
    click("VQ_CLI_UI_CREATOR");
    EXPECT_EQ(s()["VQ_CLI_UI_CREATOR"].caption(), kCreatorContactLine);
    EXPECT_NE(kCreatorContactLine, kCreatorCreditLine);
    click("CLOSE_BUTTON");
    // Reopening builds the window again from its design, so the credit line returns.
    EXPECT_EQ(open()["VQ_CLI_UI_CREATOR"].caption(), kCreatorCreditLine);
}

// --- Opening ---

TEST_F(SettingsWindowTest, OpeningWithAnEmptyStoreGivesTheDefaults) {
    // Booting first and clearing the reads means only the reads made by opening are counted. The
    // order is the four geometry keys, then each field in turn.
    boot();
    platform.store.reads.clear();
    SettingsWindow& w = open();
    EXPECT_EQ(platform.store.reads,
              (Strings{"SETTINGS-Left", "SETTINGS-Top", "SETTINGS-Width", "SETTINGS-Height",
                       "VQ_CLI_UI_LOCATION_TEXTBOX", "CONF_LOCATION_TEXTBOX", "CLI_LOCATION_TEXTBOX",
                       "CLI_NAME_TEXTBOX", "DASH_DAEMON_TICKBOX", "DISABLE_DAEMON_TICKBOX",
                       "UPDATE_EXTERNAL_FILE_TICKBOX", "RUN_COMMAND_TICKBOX", "RUN_COMMAND_TEXTBOX",
                       "UPDATE_EXTERNAL_FILE_TEXTBOX", "AlwaysOnTopTimer_TICKBOX"}));
    // Defaults when nothing is stored: position 1000,1000 and size 12105 by 7260.
    EXPECT_EQ((std::vector<float>{w.left(), w.top(), w.width(), w.height()}),
              (std::vector<float>{1000, 1000, 12105, 7260}));
    EXPECT_EQ(w["AlwaysOnTopTimer_TICKBOX"].value(), 1);
    // Always On Top defaults to 1, and the main window's timer is enabled to match.
    EXPECT_TRUE((*main)["AlwaysOnTopTimer"].enabled());
    for (auto box : {"UPDATE_EXTERNAL_FILE_TEXTBOX", "RUN_COMMAND_TEXTBOX"}) {
        EXPECT_FALSE(w[box].enabled()) << box;
        EXPECT_TRUE(w[box].locked()) << box;
        EXPECT_EQ(w[box].back_colour(), colours::light_grey) << box;
    }
    EXPECT_FALSE(w["DISABLE_DAEMON_TICKBOX"].enabled());
    EXPECT_EQ(w["DASH_DISABLE_DAEMON_EQUALS_TEXTBOX"].text(), "");
    EXPECT_EQ(w["CLOSE_BUTTON"].caption(), "Cancel");
    // No composition at 999 ms; the first composer tick comes one second after opening.
    virtual_time.advance(999);
    EXPECT_EQ(w["VQCLI_GBC_COMMAND_TEXTBOX"].text(), "");
    virtual_time.advance(1);
    EXPECT_EQ(w["VQCLI_GBC_COMMAND_TEXTBOX"].text(), R"(call "\" -conf= getblockcount > \DAZ-ER-GBC.LOG)");
}

// Every key read by opening is given a value. The map's own order only decides the order of the
// puts.
TEST_F(SettingsWindowTest, OpeningWithAFullStoreRestoresEveryFieldAndSwitchesAlwaysOnTopOff) {
    boot();  // starts with Always On Top on
    const std::map<std::string, std::string> full{
        {"SETTINGS-Left", "2000"},         {"SETTINGS-Top", "3000"},
        {"SETTINGS-Width", "9000"},        {"SETTINGS-Height", "8000"},
        {"VQ_CLI_UI_LOCATION_TEXTBOX", "W"}, {"CONF_LOCATION_TEXTBOX", "C"},
        {"CLI_LOCATION_TEXTBOX", "F"},     {"CLI_NAME_TEXTBOX", "N"},
        {"DASH_DAEMON_TICKBOX", "1"},      {"DISABLE_DAEMON_TICKBOX", "0"},
        {"UPDATE_EXTERNAL_FILE_TICKBOX", "1"}, {"RUN_COMMAND_TICKBOX", "0"},
        {"RUN_COMMAND_TEXTBOX", "run me"}, {"UPDATE_EXTERNAL_FILE_TEXTBOX", "ext.txt"},
        {"AlwaysOnTopTimer_TICKBOX", "0"}};
    for (const auto& [k, v] : full) platform.store.put(kSection, k, v);
    SettingsWindow& w = open();
    EXPECT_EQ((std::vector<float>{w.left(), w.top(), w.width(), w.height()}),
              (std::vector<float>{2000, 3000, 9000, 8000}));
    for (auto key : {"VQ_CLI_UI_LOCATION_TEXTBOX", "CONF_LOCATION_TEXTBOX", "CLI_LOCATION_TEXTBOX",
                     "CLI_NAME_TEXTBOX", "RUN_COMMAND_TEXTBOX", "UPDATE_EXTERNAL_FILE_TEXTBOX"})
        EXPECT_EQ(w[key].text(), full.at(key)) << key;
    // Daemon 1 with disable 0 gives " -daemon=1" and leaves the disable tick box usable.
    EXPECT_EQ(w["DASH_DISABLE_DAEMON_EQUALS_TEXTBOX"].text(), " -daemon=1");
    EXPECT_TRUE(w["DISABLE_DAEMON_TICKBOX"].enabled());
    // The ticked action is active; the unticked one is inactive but holds its text.
    EXPECT_TRUE(w["UPDATE_EXTERNAL_FILE_TEXTBOX"].enabled());
    EXPECT_FALSE(w["UPDATE_EXTERNAL_FILE_TEXTBOX"].locked());
    EXPECT_EQ(w["UPDATE_EXTERNAL_FILE_TEXTBOX"].back_colour(), colours::window_background);
    EXPECT_FALSE(w["RUN_COMMAND_TEXTBOX"].enabled());
    EXPECT_TRUE(w["RUN_COMMAND_TEXTBOX"].locked());
    EXPECT_EQ(w["RUN_COMMAND_TEXTBOX"].back_colour(), colours::light_grey);
    // Always On Top "0" reached the main window at once.
    EXPECT_EQ(w["AlwaysOnTopTimer_TICKBOX"].value(), 0);
    // A stored 0 switches the main window's timer and tick box off as soon as the window opens,
    // with no save needed.
    EXPECT_FALSE((*main)["AlwaysOnTopTimer"].enabled());
    EXPECT_EQ((*main)["AlwaysOnTopTimer_TICKBOX"].value(), 0);
}

// --- Save To Registry, Cancel, closing ---

TEST_F(SettingsWindowTest, SaveToRegistryStoresThirteenKeysThenTheFivePathsAndFillsTheMainWindow) {
    open();
    // The Left and Top written below are these numbers, for example "1500".
    s().set_position(1500, 2500);
    fill("C:\\bin", "cli.exe", "C:\\n.conf", "C:\\TARNWICK\\VQ-DAZ-ER\\BTC");
    click("RUN_COMMAND_TICKBOX");
    type("RUN_COMMAND_TEXTBOX", "notify.cmd");
    click("SAVE_REGISTRY_BUTTON");

    const Strings paths{"CLI_STOP_BAT_FULL_LOCATION_TEXTBOX", "CLI_GBC_FULL_BAT_LOCATION_TEXTBOX",
                        "CLI_GCC_FULL_BAT_LOCATION_TEXTBOX", "CLI_GBC_FULL_LOG_LOCATION_TEXTBOX",
                        "CLI_GCC_FULL_LOG_LOCATION_TEXTBOX"};
    Strings expected{"SETTINGS-Left", "SETTINGS-Top", "VQ_CLI_UI_LOCATION_TEXTBOX", "CONF_LOCATION_TEXTBOX",
                     "CLI_LOCATION_TEXTBOX", "CLI_NAME_TEXTBOX", "DASH_DAEMON_TICKBOX", "DISABLE_DAEMON_TICKBOX",
                     "UPDATE_EXTERNAL_FILE_TICKBOX", "RUN_COMMAND_TICKBOX", "RUN_COMMAND_TEXTBOX",
                     "UPDATE_EXTERNAL_FILE_TEXTBOX", "AlwaysOnTopTimer_TICKBOX"};
    // 13 + 5 = 18 writes per press.
    expected.insert(expected.end(), paths.begin(), paths.end());
    EXPECT_EQ(platform.store.writes, expected);

    EXPECT_EQ(stored("SETTINGS-Left"), "1500");
    EXPECT_EQ(stored("RUN_COMMAND_TICKBOX"), "1");
    EXPECT_EQ(stored("AlwaysOnTopTimer_TICKBOX"), "1");
    EXPECT_EQ(stored("CLI_GCC_FULL_LOG_LOCATION_TEXTBOX"), "C:\\TARNWICK\\VQ-DAZ-ER\\BTC\\DAZ-ER-GCC.LOG");
    const Strings files{"DAZ-ER-STOP.BAT", "DAZ-ER-GBC.BAT", "DAZ-ER-GCC.BAT", "DAZ-ER-GBC.LOG", "DAZ-ER-GCC.LOG"};
    // paths[i] pairs with files[i]. Each full path is the working folder + "\" + file name, and it
    // reaches the settings window, the main window and the store alike.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string path = "C:\\TARNWICK\\VQ-DAZ-ER\\BTC\\" + files[i];
        EXPECT_EQ(s()[paths[i]].text(), path);
        EXPECT_EQ((*main)[paths[i]].text(), path);
        EXPECT_EQ(stored(paths[i]), path);
    }
    EXPECT_EQ((*main)["CLI_NAME_TEXTBOX"].text(), "cli.exe");
    EXPECT_EQ((*main)["RUN_COMMAND_TICKBOX"].value(), 1);
    EXPECT_EQ((*main)["RUN_COMMAND_TEXTBOX"].text(), "notify.cmd");
    EXPECT_EQ((*main)["UPDATE_EXTERNAL_FILE_TICKBOX"].value(), 0);
    EXPECT_EQ(s()["CLOSE_BUTTON"].caption(), "Close");

    // A second press changes nothing.
    const auto values = platform.store.values;
    Strings main_texts;
    for (const auto& c : main->controls()) main_texts.push_back(c->text() + "/" + std::to_string(c->value()));
    click("SAVE_REGISTRY_BUTTON");
    EXPECT_EQ(platform.store.values, values);
    Strings again;
    for (const auto& c : main->controls()) again.push_back(c->text() + "/" + std::to_string(c->value()));
    EXPECT_EQ(again, main_texts);
    // The second press rewrites all 18 keys with the same values, so the writes count doubles
    // while the values stay equal.
    EXPECT_EQ(platform.store.writes.size(), 2 * expected.size());
}

// Cancel writes only the position. The field edits, the ticked action and the composed lines are
// all dropped.
TEST_F(SettingsWindowTest, CancelAfterEditsKeepsOnlyThePositionAndTheAlwaysOnTopSwitch) {
    open();
    fill("C:\\bin", "cli.exe", "C:\\n.conf", "C:\\vq");
    click("UPDATE_EXTERNAL_FILE_TICKBOX");
    click("AlwaysOnTopTimer_TICKBOX");
    s().set_position(3000, 4000);
    // Letting the composers tick before the snapshot shows they never touch the main window.
    virtual_time.advance(1000);
    Strings main_before;
    for (const auto& c : main->controls()) main_before.push_back(c->text() + "/" + std::to_string(c->value()));

    click("CLOSE_BUTTON");
    EXPECT_EQ(main->settings_window(), nullptr);
    // Only the two position keys are written, even after edits and tick box changes.
    EXPECT_EQ(platform.store.writes, (Strings{"SETTINGS-Left", "SETTINGS-Top"}));
    EXPECT_EQ(stored("SETTINGS-Left"), "3000");
    EXPECT_EQ(stored("SETTINGS-Top"), "4000");
    Strings main_after;
    for (const auto& c : main->controls()) main_after.push_back(c->text() + "/" + std::to_string(c->value()));
    EXPECT_EQ(main_after, main_before);
    // The always-on-top switch acted at once and is not undone.
    EXPECT_FALSE((*main)["AlwaysOnTopTimer"].enabled());
    EXPECT_EQ((*main)["AlwaysOnTopTimer_TICKBOX"].value(), 0);
    // The Always On Top switch reached the main window at once but was not stored.
    EXPECT_EQ(stored("AlwaysOnTopTimer_TICKBOX"), "(absent)");
    EXPECT_TRUE(platform.files.written.empty());

    // The next opening starts from the design state and the store.
    SettingsWindow& again = open();
    EXPECT_EQ(again["CLOSE_BUTTON"].caption(), "Cancel");
    EXPECT_EQ(again["VQ_CLI_UI_LOCATION_TEXTBOX"].text(), "");
    EXPECT_EQ(again.left(), 3000);
}

// The close command saves the position just as Cancel does and stops the composers.
TEST_F(SettingsWindowTest, TheWindowsCloseCommandSavesThePositionAndEndsTheComposers) {
    SettingsWindow& w = open();
    w.set_position(100, 200);
    w.post_close();
    scheduler.run_due();
    EXPECT_TRUE(w.closed());
    EXPECT_EQ(platform.store.writes, (Strings{"SETTINGS-Left", "SETTINGS-Top"}));
    virtual_time.advance(3000);
    // The window closed before the first tick at 1000, so no line is ever composed.
    EXPECT_EQ(w["VQCLI_STOP_COMMAND_TEXTBOX"].text(), "");
    // The main window takes input again once its modal child has closed.
    EXPECT_TRUE(main->accepts_input());
}

// An open settings window is closed like Cancel: the default position 1000 is stored, and the
// unsaved name is not.
TEST_F(SettingsWindowTest, ClosingTheMainWindowClosesTheOpenSettingsWindowAsCancelled) {
    SettingsWindow& w = open();
    type("CLI_NAME_TEXTBOX", "unsaved.exe");
    main->close();
    EXPECT_TRUE(w.closed());
    EXPECT_EQ(stored("SETTINGS-Left"), "1000");
    EXPECT_EQ(stored("CLI_NAME_TEXTBOX"), "(absent)");
}

// --- The main window while the settings window is open ---

TEST_F(SettingsWindowTest, MainWindowTimersTickOnButItsClicksAreDroppedWhileTheSettingsWindowIsOpen) {
    open();
    const auto queries = platform.processes.queries.size();
    virtual_time.advance(5000);
    EXPECT_EQ(platform.processes.queries.size(), queries + 5);  // the watcher, once a second
    // The button is enabled, so a dropped click can only be due to the open settings window.
    ASSERT_TRUE((*main)["GETBLOCKCOUNT_BUTTON"].enabled());

    main->post_click((*main)["GETBLOCKCOUNT_BUTTON"]);
    scheduler.run_due();
    // Had the click run, it would have enabled this timer, as it does after closing below.
    EXPECT_FALSE((*main)["GETBLOCKCOUNT_COMMAND_TIMER"].enabled());

    click("CLOSE_BUTTON");
    main->post_click((*main)["GETBLOCKCOUNT_BUTTON"]);
    scheduler.run_due();
    // Once the settings window is closed, the same click runs and starts the timer.
    EXPECT_TRUE((*main)["GETBLOCKCOUNT_COMMAND_TIMER"].enabled());
}

}  // namespace
}  // namespace vqd
