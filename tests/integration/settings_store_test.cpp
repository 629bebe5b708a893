// The QSettings store against a throw-away XDG_CONFIG_HOME.
#include "helpers.h"

#include "platform/failure.h"
#include "platform/posix/posix_executable_name.h"
#include "platform/posix/posix_settings_store.h"
#include "windows/settings.h"

#include <QLockFile>
#include <QString>

#include <future>

namespace vqd::it {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    // Declared before the store and the Settings built on it, so members built later already see
    // the throw-away config folder.
    ConfigHome home{dir.path()};
    PosixSettingsStore store;
    PosixExecutableName exe{"/opt/panel/LTC-panel.exe"};
    Settings settings{store, exe};

    // The file is named after the executable without folder or ".exe" (LTC-panel.ini under the
    // VQ-DAZ-ER folder), matching the "LTC-panel" application name used in the direct store calls
    // below.
    std::string file() const { return dir / "VQ-DAZ-ER/LTC-panel.ini"; }
    // Reads through a separate probe process, so only what reached the file counts. Its answer
    // ends in a newline, which the expectations include.
    std::string probe_get(const std::string& key) const {
        return output_of("'" + std::string(VQD_PROBE) + "' get LTC-panel '" + key + "'");
    }
};

TEST_F(SettingsStoreTest, ThreeKindsRoundTripThroughTheFile) {
    settings.save_tick("CLI_GBC_BAT_TICKBOX", 1);
    settings.save_coordinate("MainLeft", 1234.5f);
    settings.save_coordinate("MainTop", 1000.0f);
    settings.save_text("CLI_LOCATION_TEXTBOX", "C:\\dir with blank\\x");

    // What another process reads, from the file alone.
    EXPECT_EQ(probe_get("CLI_GBC_BAT_TICKBOX"), "1\n");
    // Coordinates are written without trailing zeros: 1234.5f becomes "1234.5" and 1000.0f becomes
    // "1000".
    EXPECT_EQ(probe_get("MainLeft"), "1234.5\n");
    EXPECT_EQ(probe_get("MainTop"), "1000\n");
    EXPECT_EQ(probe_get("CLI_LOCATION_TEXTBOX"), "C:\\dir with blank\\x\n");

    // A new store reads the file rather than anything the first store still holds.
    PosixSettingsStore fresh;
    Settings again(fresh, exe);
    EXPECT_EQ(again.tick("CLI_GBC_BAT_TICKBOX"), 1);
    EXPECT_EQ(again.coordinate("MainLeft"), 1234.5f);
    EXPECT_EQ(again.text("CLI_LOCATION_TEXTBOX"), "C:\\dir with blank\\x");
    // Keys sit at the top level of the file.
    EXPECT_NE(slurp(file()).find("\nMainLeft=1234.5\n"), std::string::npos) << slurp(file());
}

TEST_F(SettingsStoreTest, AnyTextComesBackExactly) {
    const std::string texts[] = {
        "",
        " leading and trailing blanks ",
        "a, b, c",
        "semi;colon # hash = equals",
        "\"quoted\" and 'single'",
        "\\\\server\\share\\",
        "@Variant(not really)",
        "true",
        "caf\xc3\xa9 \xe2\x82\xbf \xf0\x9f\x98\x80",
        "two\nlines\r\n",
        "tab\there",
        "[General]",
        "0x10",
    };
    // Each text gets its own key, RUN_COMMAND_TEXTBOX0 to RUN_COMMAND_TEXTBOX12. The counter is
    // reset before reading back, and the failure message uses i - 1 because i has already moved
    // past the key.
    int i = 0;
    for (const auto& text : texts) store.save("VQ-DAZ-ER", "LTC-panel", "RUN_COMMAND_TEXTBOX" + std::to_string(i++), text);
    i = 0;
    PosixSettingsStore fresh;
    for (const auto& text : texts)
        EXPECT_EQ(fresh.get("VQ-DAZ-ER", "LTC-panel", "RUN_COMMAND_TEXTBOX" + std::to_string(i++), "<absent>"), text)
            << "value " << i - 1;
}

TEST_F(SettingsStoreTest, ReadsSeeWhatAnotherCopySavedMeanwhile) {
    settings.save_text("CLI_NAME_TEXTBOX", "first");
    EXPECT_EQ(settings.text("CLI_NAME_TEXTBOX"), "first");
    // The go file exists before the probe starts, so it saves at once. With one round, its value
    // is the key name plus "-0".
    put(dir / "go", "");
    ASSERT_EQ(wait_exit(spawn({VQD_PROBE, "save", "LTC-panel", dir / "go", "1", "CLI_NAME_TEXTBOX"})), 0);
    EXPECT_EQ(settings.text("CLI_NAME_TEXTBOX"), "CLI_NAME_TEXTBOX-0");
    // Saving one key here keeps the other copy's value of another.
    ASSERT_EQ(wait_exit(spawn({VQD_PROBE, "save", "LTC-panel", dir / "go", "1", "CLI_LOCATION_TEXTBOX"})), 0);
    // This save must not write back the stale CLI_LOCATION_TEXTBOX this process last saw.
    settings.save_text("CLI_NAME_TEXTBOX", "second");
    EXPECT_EQ(probe_get("CLI_LOCATION_TEXTBOX"), "CLI_LOCATION_TEXTBOX-0\n");
    EXPECT_EQ(probe_get("CLI_NAME_TEXTBOX"), "second\n");
}

TEST_F(SettingsStoreTest, AbsentKeysAndSectionsGiveTheDefault) {
    EXPECT_EQ(store.get("VQ-DAZ-ER", "LTC-panel", "MainWidth", "5280"), "5280");
    // A read of an absent key must leave no file behind.
    EXPECT_FALSE(fs::exists(file())) << "reading created the file";
    EXPECT_EQ(settings.coordinate("MainWidth"), 5280.0f);
    EXPECT_EQ(settings.tick("AlwaysOnTopTimer_TICKBOX"), 1);
    settings.save_text("CLI_NAME_TEXTBOX", "litecoin-cli");
    // The file now exists, yet MainWidth is still absent from it.
    EXPECT_EQ(store.get("VQ-DAZ-ER", "LTC-panel", "MainWidth", "5280"), "5280");
    // A different application name is a different file, one never written.
    EXPECT_EQ(store.get("VQ-DAZ-ER", "other", "CLI_NAME_TEXTBOX", "none"), "none");
    // A text saved empty reads back empty, not as the default.
    settings.save_text("CLI_NAME_TEXTBOX", "");
    EXPECT_EQ(store.get("VQ-DAZ-ER", "LTC-panel", "CLI_NAME_TEXTBOX", "default"), "");
}

TEST_F(SettingsStoreTest, SectionsAndApplicationsAreSeparateFiles) {
    store.save("VQ-DAZ-ER", "BTC-panel", "CLI_NAME_TEXTBOX", "bitcoin-cli.exe");
    store.save("VQ-DAZ-ER", "LTC-panel", "CLI_NAME_TEXTBOX", "litecoin-cli");
    store.save("Other-App", "LTC-panel", "CLI_NAME_TEXTBOX", "other");
    EXPECT_TRUE(fs::exists(dir / "VQ-DAZ-ER/BTC-panel.ini"));
    EXPECT_TRUE(fs::exists(dir / "Other-App/LTC-panel.ini"));
    EXPECT_EQ(store.get("VQ-DAZ-ER", "BTC-panel", "CLI_NAME_TEXTBOX", ""), "bitcoin-cli.exe");
    EXPECT_EQ(store.get("VQ-DAZ-ER", "LTC-panel", "CLI_NAME_TEXTBOX", ""), "litecoin-cli");
    EXPECT_EQ(store.get("Other-App", "LTC-panel", "CLI_NAME_TEXTBOX", ""), "other");
}

TEST_F(SettingsStoreTest, AFolderThatCannotBeMadeIsAReportedFailure) {
    put(dir / "not-a-folder", "x");
    // "not-a-folder" is a plain file, so the VQ-DAZ-ER folder cannot be made beneath it and the
    // save must throw instead of failing silently.
    ConfigHome blocked(dir.path() / "not-a-folder");
    EXPECT_THROW(store.save("VQ-DAZ-ER", "LTC-panel", "MainLeft", "1"), PlatformError);
}

// A value typed by hand with an open quote, read and saved by another process:
// the line is named, every other key reads back, and saves keep the line's bytes.
TEST_F(SettingsStoreTest, AnotherProcessReadsAndSavesAroundAHandEditedLine) {
    fs::create_directories(dir / "VQ-DAZ-ER");
    const std::string edited = "RUN_COMMAND_TEXTBOX=notify-send \"new block";
    put(file(), "[General]\n" + edited + "\nMainLeft=1500\nCLI_NAME_TEXTBOX=litecoin-cli\n");
    const std::string notes_line = "'" + std::string(VQD_PROBE) + "' notes LTC-panel";
    const std::string notes = output_of(notes_line);
    EXPECT_NE(notes.find(file() + ", line 2: "), std::string::npos) << notes;
    EXPECT_EQ(probe_get("MainLeft"), "1500\n");
    EXPECT_EQ(probe_get("CLI_NAME_TEXTBOX"), "litecoin-cli\n");
    // The open quote is dropped from the value that is read.
    EXPECT_EQ(probe_get("RUN_COMMAND_TEXTBOX"), "notify-send new block\n");

    put(dir / "go", "");
    // Two rounds, so each saved key ends at "-1". MainLeft, which is not in the list, must keep
    // 1500.
    ASSERT_EQ(wait_exit(spawn({VQD_PROBE, "save", "LTC-panel", dir / "go", "2", "CLI_NAME_TEXTBOX", "MainTop"})), 0);
    EXPECT_EQ(probe_get("MainLeft"), "1500\n");
    EXPECT_EQ(probe_get("CLI_NAME_TEXTBOX"), "CLI_NAME_TEXTBOX-1\n");
    EXPECT_EQ(probe_get("MainTop"), "MainTop-1\n");
    EXPECT_NE(slurp(file()).find("\n" + edited + "\n"), std::string::npos) << slurp(file());
    EXPECT_EQ(output_of(notes_line), notes);
}

// A line that is no INI at all: named by number, and no save goes over the file.
TEST_F(SettingsStoreTest, AnotherProcessNamesALineItCannotReadAndNeverSavesOverIt) {
    fs::create_directories(dir / "VQ-DAZ-ER");
    // The third line has no "=", so it is neither a key nor a section.
    const std::string text = "[General]\nMainLeft=1500\nnotify-send \"new block\nCLI_NAME_TEXTBOX=litecoin-cli\n";
    put(file(), text);
    int code = 0;
    const std::string said = output_of("'" + std::string(VQD_PROBE) + "' get LTC-panel MainLeft 2>&1", &code);
    // Exit status 2 marks a file the probe refuses to read, and the same status refuses the save.
    EXPECT_EQ(code, 2);
    EXPECT_NE(said.find("not INI text"), std::string::npos) << said;
    EXPECT_NE(said.find("on line 3"), std::string::npos) << said;
    put(dir / "go", "");
    EXPECT_EQ(wait_exit(spawn({VQD_PROBE, "save", "LTC-panel", dir / "go", "1", "MainTop"})), 2);
    // The file is byte for byte what was put there.
    EXPECT_EQ(slurp(file()), text);
}

TEST_F(SettingsStoreTest, TwoProcessesSavingAtOnceKeepEveryKey) {
    // The main window closing in one copy while the settings window of another
    // copy of the same name saves: different keys, the same file, the same moment.
    const std::string go = dir / "go";
    const int rounds = 5;
    std::vector<std::string> closing = {VQD_PROBE, "save", "LTC-panel", go, std::to_string(rounds),
                                        "MainLeft", "MainTop", "CLI_GBC_BAT_TICKBOX", "CLI_GCC_BAT_TICKBOX",
                                        "CLI_STOP_BAT_TICKBOX", "AUTOSTART_TICKBOX", "AUTOCLOSE_TIMER_TICKBOX"};
    std::vector<std::string> saving = {VQD_PROBE, "save", "LTC-panel", go, std::to_string(rounds),
                                       "SETTINGS-Left", "SETTINGS-Top", "VQ_CLI_UI_LOCATION_TEXTBOX",
                                       "CONF_LOCATION_TEXTBOX", "CLI_LOCATION_TEXTBOX", "CLI_NAME_TEXTBOX",
                                       "DASH_DAEMON_TICKBOX", "DISABLE_DAEMON_TICKBOX"};
    // Both copies are started before the go file exists, so neither saves until it appears and
    // their saves overlap.
    const pid_t a = spawn(closing), b = spawn(saving);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    put(go, "");
    EXPECT_EQ(wait_exit(a), 0);
    EXPECT_EQ(wait_exit(b), 0);

    // With 5 rounds, each key's last written value ends in "-4".
    const std::string last = "-" + std::to_string(rounds - 1);
    // Arguments 0 to 4 are the probe, "save", the application, the go file and the round count, so
    // keys start at index 5.
    for (const auto* keys : {&closing, &saving})
        for (std::size_t k = 5; k < keys->size(); ++k)
            EXPECT_EQ(store.get("VQ-DAZ-ER", "LTC-panel", (*keys)[k], "<lost>"), (*keys)[k] + last);
}

TEST_F(SettingsStoreTest, CopiesReachingOneFileThroughDifferentLinksWaitForOneLock) {
    // Two configurations' files are links to one kept elsewhere: the lock is
    // the kept file's, so a save through either waits for the other's.
    const std::string kept = dir / "kept.ini";
    put(kept, "[General]\n");
    fs::create_directories(dir / "VQ-DAZ-ER");
    // The configuration file is a symlink, and the lock must follow it to kept.ini.
    ASSERT_EQ(::symlink(kept.c_str(), file().c_str()), 0);
    QLockFile other_copy(QString::fromStdString(kept + ".lock"));
    // A zero timeout takes the lock immediately or fails, standing in for another copy that is
    // mid-save.
    ASSERT_TRUE(other_copy.tryLock(0));
    auto saving = std::async(std::launch::async, [&] { store.save("VQ-DAZ-ER", "LTC-panel", "MainLeft", "1500"); });
    // Still unfinished after 300 ms means the save is blocked on the held lock.
    EXPECT_EQ(saving.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "the save did not wait";
    // Nothing was written while the lock was held.
    EXPECT_EQ(slurp(kept), "[General]\n");
    other_copy.unlock();
    // get() waits for the save and rethrows anything it threw.
    saving.get();
    EXPECT_EQ(slurp(kept), "[General]\nMainLeft=1500\n");
}

}  // namespace
}  // namespace vqd::it
