/*
 * Turns failures of the program's acts into reports with a headline, a remedy and a log detail. A
 * handler's operation name maps to an Act, and each Act has default words for what did not happen
 * and what to do. cause_of narrows the reason using the failed operation and what the file system
 * says about the path involved, and may replace either default. Other helpers build reports for
 * polls that read no number, for unreadable or hand-edited settings, and for setup fields that
 * make every poll fail.
 */
#include "windows/error_reports.h"

#include "extras/health.h"
#include "platform/failure.h"

#include <algorithm>

namespace vqd {

namespace {

// Remedies stay short: the main window's strip holds four lines of about
// fifty characters, and the paths in the headline take much of them.
constexpr std::string_view kRedoSetup =
    "Open Settings, fill in the fields and press Save To Registry and Save To .BAT Files.";
// The remedy cause_of_run gives when a poll's or the stop's command file is missing.
constexpr std::string_view kSaveBoth = "Press Save To Registry and Save To .BAT Files in Settings.";
// The remedy of every poll_read_nothing report.
constexpr std::string_view kCheckClientFields =
    "Check CLI Folder, CLI Filename, WALLET.CONF and Daemon in Settings, and that the node runs.";

// This is lower case so it can sit inside SettingsUnreadable's reason, or open a headline after
// capitalized().
constexpr std::string_view kSettingsUnreadable = "the stored settings could not be read";
// The remedy of both an explained SettingsUnreadable and settings_unreadable.
constexpr std::string_view kKeepUnreadable =
    "Nothing is saved over them until the program starts with a file it can read: mend or move it, then start the "
    "program again.";

// One act's default words; a Cause may replace either of them.
struct ActWords {
    Act act;
    std::string_view not_done;  // what did not happen
    std::string_view remedy;    // what to do, unless the cause calls for more precise advice
};

// words_of scans this in order and falls back to the last row for any act it does not find, so
// Act::Other must stay last. Its empty remedy makes Report::shown give the headline alone.
constexpr ActWords kActWords[] = {
    {Act::WriteCommandFiles, "Could not write the command files",
     "Check VQ-DAZ-ER FOLDER in Settings: a folder of your own that exists."},
    {Act::SaveSettings, "The settings were not saved",
     "Check that the settings file is yours and the disk has room, then press Save To Registry again."},
    {Act::SettingsClose, "The Settings window's position was not saved",
     "Check that the settings file is yours and the disk has room."},
    {Act::MainClose, "The main window's position and options were not saved",
     "Check that the settings file is yours and the disk has room."},
    {Act::BlockPoll, "G-B-C did nothing", kRedoSetup},
    {Act::ConnectionPoll, "G-C-C did nothing", kRedoSetup},
    {Act::ExternalFile, "The block count was not written to the external file",
     "Choose another file in Settings, or untick Also Update External File."},
    {Act::UserCommand, "The command to run on a new block did not start",
     "Correct it in Settings, or untick Also Run Command."},
    {Act::Stop, "The stop command was not sent", kRedoSetup},
    {Act::Watch, "Cannot tell whether the client is running",
     "The buttons keep their state until the process list can be read again."},
    {Act::Extras, "The Extras could not finish their update",
     "Check the metrics file's path in the Extras window, or untick it."},
    {Act::ExtrasSave, "The Extras settings were not saved", "Correct it and press Save again."},
    {Act::StartAtLogin, "Cannot tell whether this configuration starts at login",
     "The tick shows it as off; Save with the tick on sets it."},
    {Act::Other, "An action did not finish", ""},
};

const ActWords& words_of(Act act) {
    for (const ActWords& w : kActWords)
        if (w.act == act) return w;
    return kActWords[std::size(kActWords) - 1];
}

struct Handler {
    std::string_view operation;
    Act act;
};
// Several handlers share one act. act_of gives Act::Other for any operation name not listed here.
constexpr Handler kHandlers[] = {
    {"SAVE_BATS_BUTTON_Click", Act::WriteCommandFiles},
    {"SAVE_REGISTRY_BUTTON_Click", Act::SaveSettings},
    {"CLOSE_BUTTON_Click", Act::SettingsClose},
    {"VQ_CLI_UI_SETTINGS_Unload", Act::SettingsClose},
    {"VQ_CLI_UI_MAIN_Unload", Act::MainClose},
    {"UNLOAD_TIMER_Timer", Act::MainClose},
    {"GETBLOCKCOUNT_COMMAND_TIMER_Timer", Act::BlockPoll},
    {"GETCONNECTIONCOUNT_COMMAND_TIMER_Timer", Act::ConnectionPoll},
    {"SHUTDOWN_BUTTON_Click", Act::Stop},
    {"COUNTDOWN_TIMER_Timer", Act::Stop},
    {"CLI_PROCESS_WATCHER_TIMER_Timer", Act::Watch},
    {"EXTRAS_MONITOR_TIMER_Timer", Act::Extras},
    {"SAVE_BUTTON_Click", Act::ExtrasSave},
    {"START_AT_LOGIN_TICKBOX_Read", Act::StartAtLogin},
};

std::string folder_of(const std::string& path, std::string_view separator) {
    // With a backslash separator, either slash ends the folder; otherwise only '/' does.
    // "C:\w\a.bat" gives "C:\w", while a bare "a.bat" gives an empty folder, which cause_of_write
    // reports as no folder given.
    const auto cut = path.find_last_of(separator == "\\" ? "\\/" : "/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string_view poll_name(PollKind kind) { return kind == PollKind::Block ? "G-B-C" : "G-C-C"; }

// At most one line of what a log or the client said, so a strip of a few
// lines still has room for the remedy.
std::string first_line(std::string_view text) {
    // A text of nothing but blanks and line breaks gives an empty string, which poll_read_nothing
    // reports as the client writing nothing.
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    text.remove_prefix(begin);
    text = text.substr(0, text.find_first_of("\r\n"));
    // A longer first line is cut: a 100-character line shows its first 80 characters followed by
    // an ellipsis.
    constexpr std::size_t kLongest = 80;
    return text.size() > kLongest ? std::string(text.substr(0, kLongest)) + "…" : std::string(text);
}

// An empty remedy or not_done keeps the act's own words from kActWords.
struct Cause {
    std::string why;
    std::string_view remedy;  // empty: the act's own
    std::string_view not_done = {};  // empty: the act's own
};

Cause cause_of_write(const PlatformError& e, const TextFiles& files, std::string_view separator) {
    // The folder is checked before the reason: a missing folder, or a file in its place, gets a
    // remedy of its own. Only with a real folder do the platform's subject and reason stand, with
    // the act's remedy.
    const std::string folder = folder_of(e.subject(), separator);
    if (folder.empty()) return {"no VQ-DAZ-ER FOLDER is given", "Enter a folder of your own there in Settings."};
    switch (files.path_kind(folder)) {
    case PathKind::Missing:
        return {"the working folder " + folder + " does not exist", "Create it, or choose another folder in Settings."};
    case PathKind::File:
        return {"the working folder " + folder + " is a file, not a folder", "Choose a folder in Settings."};
    case PathKind::Folder: break;
    }
    return {e.subject() + ": " + e.reason(), {}};
}

// The run of a poll's or the stop's command file.
Cause cause_of_run(const PlatformError& e, const TextFiles& files) {
    // An empty subject means no command file path was set, so the file system is not asked.
    if (e.subject().empty()) return {"no command file is configured yet", {}};
    // A reason that opens with kChangeableByOthers is quoted whole after the path.
    if (e.reason().starts_with(kChangeableByOthers))
        return {e.subject() + " " + e.reason(), "Choose a folder of your own in Settings, then press Save To Registry and "
                                                "Save To .BAT Files."};
    // The file system is asked only after the two checks above.
    if (files.path_kind(e.subject()) == PathKind::Missing)
        return {"its command file " + e.subject() + " is missing", kSaveBoth};
    return {"its command file " + e.subject() + " could not be run: " + e.reason(), {}};
}

Cause cause_of_read(PollKind kind, const PlatformError& e, const TextFiles& files) {
    // Both outcomes open the headline with this text, in place of the act's "did nothing".
    const std::string_view read_nothing = kind == PollKind::Block ? "G-B-C read nothing" : "G-C-C read nothing";
    if (files.path_kind(e.subject()) == PathKind::Missing)
        return {"its command file left no log " + e.subject(),
                "Check that the working folder still exists, then press Save To .BAT Files in Settings.", read_nothing};
    return {"its log " + e.subject() + " could not be read: " + e.reason(),
            "Check in Settings that the command file calls the node's client, which writes one number there.",
            read_nothing};
}

// Only the operations an act is matched against here get a specific cause. Any other falls through
// to subject and reason, or to the reason alone when there is no subject.
Cause cause_of(Act act, const PlatformError& e, const TextFiles& files, std::string_view separator) {
    const bool run = e.operation() == "run command", read = e.operation() == "read file";
    switch (act) {
    case Act::WriteCommandFiles:
        if (e.operation() == "write file") return cause_of_write(e, files, separator);
        break;
    case Act::BlockPoll:
    case Act::ConnectionPoll: {
        const PollKind kind = act == Act::BlockPoll ? PollKind::Block : PollKind::Connections;
        if (run) return cause_of_run(e, files);
        if (read) return cause_of_read(kind, e, files);
        break;
    }
    case Act::Stop:
        // A failure to find the configuration gets its own opening words, since the stop was never
        // sent.
        if (e.operation() == kFindConfiguration)
            return {"WALLET.CONF " + e.subject() +
                        " is missing, so the client would stop any node at its default address",
                    "Correct it in Settings and save.", "Stop not sent"};
        if (run) return cause_of_run(e, files);
        break;
    case Act::UserCommand:
        if (e.subject().empty()) return {"no command is given", {}};
        break;
    case Act::Watch:
        // Watch takes the bare reason, because explain puts the subject into a headline of its
        // own.
        return {e.reason(), {}, {}};
    default: break;
    }
    return {e.subject().empty() ? e.reason() : e.subject() + ": " + e.reason(), {}};
}

std::string capitalized(std::string text) {
    // Only an ASCII lower-case first letter is raised; any other first character is left as it is.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text;
}

std::string join(const std::vector<std::string>& parts, std::string_view between) {
    std::string out;
    // {"a","b","c"} joined with "; " gives "a; b; c", and an empty list gives an empty string.
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(between) : std::string()) + parts[i];
    return out;
}

}  // namespace

std::string Report::shown() const {
    if (remedy.empty()) return headline;
    // A headline that already ends in a period gets only a space: both "X failed." and "X failed"
    // followed by "Do Y." give "X failed. Do Y."
    return headline + (headline.ends_with('.') ? " " : ". ") + remedy;
}

// The log line adds the detail in parentheses only when there is one.
std::string Report::logged() const { return detail.empty() ? shown() : shown() + " (" + detail + ")"; }

Act act_of(std::string_view operation) {
    for (const Handler& h : kHandlers)
        if (h.operation == operation) return h.act;
    return Act::Other;
}

Report explain(Act act, const std::string& operation, const std::exception& error, const TextFiles& files,
               std::string_view separator) {
    const ActWords& words = words_of(act);
    // The default cause is the exception's message, with the act's remedy.
    Cause cause{error.what(), {}};
    // Every file was written; what is found after that says itself what will not happen.
    if (act == Act::WriteCommandFiles && !dynamic_cast<const PlatformError*>(&error))
        return {capitalized(error.what()),
                "Choose a folder of your own in Settings and press Save To .BAT Files again.",
                operation + " failed: " + error.what()};
    // SettingsUnreadable derives from PlatformError (see its constructor), so it must be tested
    // first, or it would go to cause_of instead.
    if (dynamic_cast<const SettingsUnreadable*>(&error))
        cause = {dynamic_cast<const PlatformError&>(error).reason(), kKeepUnreadable};
    else if (const auto* e = dynamic_cast<const PlatformError*>(&error)) {
        cause = cause_of(act, *e, files, separator);
        // Watch builds its own headline naming the subject and keeps the act's remedy, skipping
        // the not-done words.
        if (act == Act::Watch)
            return {"Cannot tell whether " + e->subject() + " is running: " + cause.why, std::string(words.remedy),
                    operation + " failed: " + error.what()};
    }
    // A BlockPoll read failure, for example, opens with "G-B-C read nothing" rather than "G-B-C
    // did nothing".
    const std::string_view not_done = cause.not_done.empty() ? words.not_done : cause.not_done;
    return {std::string(not_done) + ": " + cause.why,
            std::string(cause.remedy.empty() ? words.remedy : cause.remedy), operation + " failed: " + error.what()};
}

Report poll_read_nothing(PollKind kind, const std::string& log_path, const std::string& text,
                         const std::string& client_said) {
    // With an empty log and a client that said "bad call", the headline reads: G-B-C read nothing:
    // the client wrote nothing to <path>; the client said "bad call".
    const std::string shown = first_line(text), said = first_line(client_said);
    std::string headline = std::string(poll_name(kind));
    if (shown.empty())
        headline += " read nothing: the client wrote nothing to " + log_path;
    else
        headline += " read no number: " + log_path + " holds \"" + shown + "\"";
    if (!said.empty()) headline += "; the client said \"" + said + "\"";
    return {headline, std::string(kCheckClientFields), {}};
}

Report settings_unreadable(const std::string& reason, std::string_view defaulted) {
    // With defaulted "the window position" and reason "bad line", the headline is "The stored
    // settings could not be read; the window position took its default: bad line".
    return {capitalized(std::string(kSettingsUnreadable)) + "; " + std::string(defaulted) +
                " took its default: " + reason,
            std::string(kKeepUnreadable), {}};
}

// The reason explains that saving would overwrite the unreadable settings. explain shows that
// reason with kKeepUnreadable as the remedy.
SettingsUnreadable::SettingsUnreadable(const std::string& section, const std::string& read_failure)
    : PlatformError("save settings", section,
                    std::string(kSettingsUnreadable) + " (" + read_failure +
                        "), and saving now would replace them with defaults") {}

Report settings_hand_edited(const std::vector<std::string>& notes) {
    return {"The settings file was edited by hand; check these lines: " + join(notes, "; "),
            "Mend them with the program closed, or press Save To Registry in Settings to write them anew.", {}};
}

// Each problem found is added in turn; an empty list means the fields passed every check here.
std::vector<std::string> setup_problems(const SetupFields& f, const TextFiles& files,
                                        const FileConventions& conventions) {
    std::vector<std::string> problems;
    if (f.client_name.empty()) {
        problems.push_back("no CLI Filename is given");
    } else {
        // The command files call the client by exactly this path.
        const std::string client = f.client_folder + std::string(conventions.separator) + f.client_name;
        PathKind kind = files.path_kind(client);
        // When the bare path is missing and the platform has a program extension, the path with
        // that extension is tried too.
        if (kind == PathKind::Missing && !conventions.program_extension.empty())
            kind = files.path_kind(client + std::string(conventions.program_extension));
        if (kind == PathKind::Missing) problems.push_back("the client " + client + " does not exist");
        if (kind == PathKind::Folder) problems.push_back("the client " + client + " is a folder");
    }
    // An empty configuration field is not a problem, but a given one must name a file.
    if (!f.conf.empty() && files.path_kind(f.conf) != PathKind::File)
        problems.push_back("the configuration file " + f.conf + " does not exist");
    if (f.working_folder.empty())
        problems.push_back("no VQ-DAZ-ER FOLDER is given");
    else if (files.path_kind(f.working_folder) != PathKind::Folder)
        problems.push_back("the working folder " + f.working_folder + " does not exist");
    return problems;
}

Report setup_report(const std::vector<std::string>& problems) {
    // A single problem gets the singular wording.
    const bool several = problems.size() > 1;
    return {"Every poll will fail: " + join(problems, "; "),
            several ? "Correct these in Settings and save again." : "Correct this in Settings and save again.", {}};
}

std::string saved_note(bool command_files, const std::string& working_folder) {
    // The folder is named only when the command files were written as well.
    if (command_files) return "Saved: the command files are in " + working_folder + ".";
    return "Saved: the main window uses these settings from now on.";
}

std::string error_log_hint(const std::string& log_location) { return "Every failure is also written to " + log_location; }

}  // namespace vqd
