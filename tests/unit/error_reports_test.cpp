// What the error path says, where it is decided: each failure's headline and
// remedy, the handler kept in the log's detail, and the check at the click.
#include "platform/fake/fakes.h"
#include "windows/error_reports.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace vqd {
namespace {

// One row of the table below: `what` names the case in the trace, `act` and `operation` go to
// explain, `error` makes the exception to report and `shown` is the exact text the user should
// see.
struct FailureCase {
    const char* what;
    Act act;
    std::string operation;
    // This is a factory, not a stored exception, so PlatformError, SettingsUnreadable and
    // std::runtime_error cases all fit one field; each is made only when the loop rethrows it.
    std::function<std::exception_ptr()> error;
    std::string shown;
};

// Wraps a PlatformError built from operation, subject and system reason, the three parts explain
// takes apart to pick the headline and remedy.
std::exception_ptr platform_error(std::string op, std::string subject, std::string reason) {
    return std::make_exception_ptr(PlatformError(std::move(op), std::move(subject), std::move(reason)));
}

// The fake filesystem decides part of the wording: /srv/shared is listed as a folder, so a refusal
// there is reported with the system's reason, while /home/u/node-work is not listed, so the
// "missing working folder" case says the folder does not exist.
TEST(ErrorReports, EachFailureSaysWhatDidNotHappenWhyAndWhatToDo) {
    fake::Files files;
    files.folders = {"/srv/shared"};
    // A 40000-byte log, above the 32767-byte limit that the "log too long" case's reason names.
    files.content["/home/u/node/DAZ-ER-GBC.LOG"] = std::string(40000, '7');
    const FailureCase cases[] = {
        {"missing working folder", Act::WriteCommandFiles, "SAVE_BATS_BUTTON_Click",
         [] { return platform_error("write file", "/home/u/node-work/DAZ-ER-STOP.BAT", "No such file or directory"); },
         "Could not write the command files: the working folder /home/u/node-work does not exist. Create it, or "
         "choose another folder in Settings."},
        {"no working folder", Act::WriteCommandFiles, "SAVE_BATS_BUTTON_Click",
         [] { return platform_error("write file", "/DAZ-ER-STOP.BAT", "Permission denied"); },
         "Could not write the command files: no VQ-DAZ-ER FOLDER is given. Enter a folder of your own there in "
         "Settings."},
        {"a folder that refuses", Act::WriteCommandFiles, "SAVE_BATS_BUTTON_Click",
         [] { return platform_error("write file", "/srv/shared/DAZ-ER-STOP.BAT", "Permission denied"); },
         "Could not write the command files: /srv/shared/DAZ-ER-STOP.BAT: Permission denied. Check VQ-DAZ-ER "
         "FOLDER in Settings: a folder of your own that exists."},
        {"poll before any setup", Act::BlockPoll, "GETBLOCKCOUNT_COMMAND_TIMER_Timer",
         [] { return platform_error("run command", "", "the command line is empty"); },
         "G-B-C did nothing: no command file is configured yet. Open Settings, fill in the fields and press Save To "
         "Registry and Save To .BAT Files."},
        {"command file gone", Act::ConnectionPoll, "GETCONNECTIONCOUNT_COMMAND_TIMER_Timer",
         [] { return platform_error("run command", "/home/u/node/DAZ-ER-GCC.BAT", "No such file or directory"); },
         "G-C-C did nothing: its command file /home/u/node/DAZ-ER-GCC.BAT is missing. Press Save To Registry and "
         "Save To .BAT Files in Settings."},
        {"no log", Act::BlockPoll, "GETBLOCKCOUNT_COMMAND_TIMER_Timer",
         [] { return platform_error("read file", "/home/u/node/DAZ-ER-GCC.LOG", "No such file or directory"); },
         "G-B-C read nothing: its command file left no log /home/u/node/DAZ-ER-GCC.LOG. Check that the working "
         "folder still exists, then press Save To .BAT Files in Settings."},
        {"log too long", Act::BlockPoll, "GETBLOCKCOUNT_COMMAND_TIMER_Timer",
         [] { return platform_error("read file", "/home/u/node/DAZ-ER-GBC.LOG", "longer than 32767 bytes"); },
         "G-B-C read nothing: its log /home/u/node/DAZ-ER-GBC.LOG could not be read: longer than 32767 bytes. Check "
         "in Settings that the command file calls the node's client, which writes one number there."},
        {"stop without its node", Act::Stop, "SHUTDOWN_BUTTON_Click",
         [] { return platform_error(std::string(kFindConfiguration), "/home/u/litecoin.cnf", "no such file"); },
         "Stop not sent: WALLET.CONF /home/u/litecoin.cnf is missing, so the client would stop any node at its default "
         "address. Correct it in Settings and save."},
        {"process list", Act::Watch, "CLI_PROCESS_WATCHER_TIMER_Timer",
         [] { return platform_error("count processes", "litecoin-cli", "/proc cannot be read"); },
         "Cannot tell whether litecoin-cli is running: /proc cannot be read. The buttons keep their state until the "
         "process list can be read again."},
        {"a command file others can change", Act::BlockPoll, "GETBLOCKCOUNT_COMMAND_TIMER_Timer",
         [] {
             // The reason already ends with "use a folder of your own"; the expected text keeps it
             // whole and then adds the Settings remedy after a full stop.
             return platform_error("run command", "/srv/shared/DAZ-ER-GBC.BAT",
                                   "can be changed by other accounts: its folder is writable by everyone (0777); use "
                                   "a folder of your own");
         },
         "G-B-C did nothing: /srv/shared/DAZ-ER-GBC.BAT can be changed by other accounts: its folder is writable by "
         "everyone (0777); use a folder of your own. Choose a folder of your own in Settings, then press Save To "
         "Registry and Save To .BAT Files."},
        {"files written, not to be run", Act::WriteCommandFiles, "SAVE_BATS_BUTTON_Click",
         [] { return std::make_exception_ptr(std::runtime_error("the files will not be run: others can write")); },
         "The files will not be run: others can write. Choose a folder of your own in Settings and press Save "
         "To .BAT Files again."},
        {"a save after the stored settings could not be read", Act::ExtrasSave, "SAVE_BUTTON_Click",
         [] { return std::make_exception_ptr(SettingsUnreadable("VQ-DAZ-ER", "line 3 is cut short")); },
         "The Extras settings were not saved: the stored settings could not be read (line 3 is cut short), and "
         "saving now would replace them with defaults. Nothing is saved over them until the program starts with a "
         "file it can read: mend or move it, then start the program again."},
        {"anything else", Act::Other, "SETTINGS_BUTTON_Click",
         [] { return std::make_exception_ptr(std::runtime_error("out of memory")); },
         "An action did not finish: out of memory"},
    };
    // Each error is rethrown and caught as std::exception, so explain sees the real type:
    // PlatformError and SettingsUnreadable get tailored text, and a plain runtime_error falls to
    // either the Act-specific line or the generic "An action did not finish".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            std::rethrow_exception(c.error());
        } catch (const std::exception& e) {
            const Report r = explain(c.act, c.operation, e, files, "/");
            // For "anything else" the log line reads "An action did not finish: out of memory
            // (SETTINGS_BUTTON_Click failed: out of memory)", so the system's words appear twice
            // there and only once on screen.
            EXPECT_EQ(r.shown(), c.shown);
            // The handler and the system's words stay, for whoever reads the log.
            EXPECT_EQ(r.logged(), c.shown + " (" + c.operation + " failed: " + e.what() + ")");
        }
    }
}

// The second argument names what fell back; it is placed before the reason, and the same refusal
// to save and the same remedy follow as in the ExtrasSave case above.
TEST(ErrorReports, UnreadableSettingsSayWhatTookItsDefault) {
    EXPECT_EQ(settings_unreadable("line 3 is cut short", "every option of the additions").shown(),
              "The stored settings could not be read; every option of the additions took its default: line 3 is cut "
              "short. Nothing is saved over them until the program starts with a file it can read: mend or move it, "
              "then start the program again.");
}

// A log holding only line breaks counts as empty, so the headline says the client wrote nothing
// rather than quoting "\r\n".
TEST(ErrorReports, APollThatReadNoNumberSaysWhatTheClientWroteOrSaid) {
    EXPECT_EQ(poll_read_nothing(PollKind::Block, "/w/DAZ-ER-GBC.LOG", "\r\n").headline,
              "G-B-C read nothing: the client wrote nothing to /w/DAZ-ER-GBC.LOG");
    // The fourth argument is what the client said elsewhere; only its first line is quoted, so the
    // "Make sure" text after the blank line is dropped.
    EXPECT_EQ(poll_read_nothing(PollKind::Connections, "/w/DAZ-ER-GCC.LOG", "", "error: Could not connect to the "
                                                                                 "server 127.0.0.1:9332\n\nMake sure")
                  .headline,
              "G-C-C read nothing: the client wrote nothing to /w/DAZ-ER-GCC.LOG; the client said \"error: Could not "
              "connect to the server 127.0.0.1:9332\"");
    // When the log holds text that is not a number, the headline changes to "read no number" and
    // quotes the text with its leading and trailing line breaks trimmed, keeping the inner quotes
    // as they are.
    EXPECT_EQ(poll_read_nothing(PollKind::Block, "C:\\w\\DAZ-ER-GBC.LOG", "\r\nC:\\w>call \"C:\\x\\cli\" ...\r\n")
                  .headline,
              "G-B-C read no number: C:\\w\\DAZ-ER-GBC.LOG holds \"C:\\w>call \"C:\\x\\cli\" ...\"");
}

// setup_problems checks the fields against the fake files, in which /home/u/node and /usr/bin are
// folders and the client, the configuration and the Windows client exist as files.
TEST(ErrorReports, TheCheckAtTheClickNamesWhatWillMakeEveryPollFail) {
    fake::Files files;
    files.content = {{"/usr/bin/litecoin-cli", ""}, {"/home/u/.litecoin/litecoin.conf", ""},
                     {"C:\\Daemon\\bitcoin-cli.exe", ""}};
    files.folders = {"/home/u/node", "/usr/bin"};
    // The fields are working folder, configuration file, client folder and client name; the client
    // path is the folder joined with the name, so "/usr" and "bin" give "/usr/bin", which is a
    // folder.
    const struct {
        SetupFields fields;
        FileConventions conventions;
        // Compared as a whole vector, so the order matters: the client first, then the
        // configuration file, then the working folder. An empty configuration adds nothing, and an
        // empty working folder gives "no VQ-DAZ-ER FOLDER is given".
        std::vector<std::string> problems;
    } cases[] = {
        {{"/home/u/node", "/home/u/.litecoin/litecoin.conf", "/usr/bin", "litecoin-cli"}, kPosixFiles, {}},
        {{"/home/u/node", "", "/usr/bin", "litecoin-cli"}, kPosixFiles, {}},  // no configuration: the client's own
        {{"/home/u/node-work", "/home/u/.litecoin/litecoin.cnf", "/usr/bin", "litecoin-cl"},
         kPosixFiles,
         {"the client /usr/bin/litecoin-cl does not exist",
          "the configuration file /home/u/.litecoin/litecoin.cnf does not exist",
          "the working folder /home/u/node-work does not exist"}},
        {{"", "", "/usr", "bin"}, kPosixFiles, {"the client /usr/bin is a folder", "no VQ-DAZ-ER FOLDER is given"}},
        // cmd.exe finds "bitcoin-cli" as "bitcoin-cli.exe"; sh does not.
        {{"/home/u/node", "", "C:\\Daemon", "bitcoin-cli"}, kWindowsFiles, {}},
        {{"/home/u/node", "", "/usr/bin", "litecoin"}, kPosixFiles, {"the client /usr/bin/litecoin does not exist"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields.client_name);
        EXPECT_EQ(setup_problems(c.fields, files, c.conventions), c.problems);
    }
    // setup_report joins the problems with "; " after "Every poll will fail: " and ends with a
    // single remedy; with two problems, two parts are joined.
    EXPECT_EQ(setup_report({"the client /usr/bin/litecoin-cl does not exist", "no VQ-DAZ-ER FOLDER is given"}).shown(),
              "Every poll will fail: the client /usr/bin/litecoin-cl does not exist; no VQ-DAZ-ER FOLDER is given. "
              "Correct these in Settings and save again.");
}

}  // namespace
}  // namespace vqd
