// What the error path tells a person, decided here once: what did not
// happen, why (the system's reason, or what the program found), and what to
// do about it, in the words the windows use. The handler and the system's own
// message stay as the detail, for whoever reads the error log.
//
// The status strip shows the headline and the remedy; the error log records
// them with the detail in brackets after them.
#pragma once

#include "extras/main_window_events.h"
#include "platform/failure.h"
#include "platform/platform.h"

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace vqd {

struct Report {
    std::string headline;  // "Could not write the command files: the working folder /home/u/node does not exist"
    std::string remedy;    // "Create it, or choose another folder in Settings."
    std::string detail;    // "SAVE_BATS_BUTTON_Click failed: write file \"...\": No such file or directory"

    // The status strip's text: headline and remedy.
    std::string shown() const;
    // The error log's line: the shown text, then the detail in brackets.
    std::string logged() const;
};

// What a handler was doing when it failed, as the person using the program
// knows it.
enum class Act {
    WriteCommandFiles,  // "Save To .BAT Files"
    SaveSettings,       // "Save To Registry"
    SettingsClose,      // the Settings window's position, as it closes
    MainClose,          // the main window's position and options, as it closes
    BlockPoll,          // G-B-C: its command file's run and its log's read
    ConnectionPoll,     // G-C-C
    ExternalFile,       // the block-change actions
    UserCommand,
    Stop,               // the stop command, from SHUTDOWN or at the countdown's zero
    Watch,              // the process watcher
    Extras,             // the additions' timer (metrics file, tray)
    ExtrasSave,         // the Extras window's Save
    StartAtLogin,       // whether this configuration starts at login
    Other,
};

// The act of a handler, by its operation name ("SAVE_BATS_BUTTON_Click").
// A block poll's failure after its log was read is an action's: the main
// window tells those apart itself.
Act act_of(std::string_view operation);

// A handler's failure in the user's words. `files` and `separator` let it
// say which folder is missing rather than which file could not be written.
Report explain(Act act, const std::string& operation, const std::exception& error, const TextFiles& files,
               std::string_view separator);

// The stop is refused before it runs when the configuration file it names
// is not there: the client would fall back to its default node. Thrown as a
// PlatformError of this operation, with the configuration path as subject.
inline constexpr std::string_view kFindConfiguration = "find configuration file";

// A poll that read no number: its log empty, or holding something else.
// `client_said` is the client's own complaint where a command file takes its
// error stream; empty where none was read.
Report poll_read_nothing(PollKind kind, const std::string& log_path, const std::string& text,
                         const std::string& client_said = {});

// The stored settings could not be read: `defaulted` took its default
// instead (at start-up every setting; when only the additions' keys failed,
// their options). Every later save is refused with SettingsUnreadable, so
// the file is not replaced by defaults.
Report settings_unreadable(const std::string& reason, std::string_view defaulted = "every setting");

// A save refused after the stored settings could not be read. explain()
// words it for whichever save it stopped.
class SettingsUnreadable : public PlatformError {
public:
    SettingsUnreadable(const std::string& section, const std::string& read_failure);
};
// Lines of the settings file edited by hand into a shape no writer produces.
Report settings_hand_edited(const std::vector<std::string>& notes);

// The fields of the Settings window that every poll depends on.
struct SetupFields {
    std::string working_folder;  // VQ_CLI_UI_LOCATION_TEXTBOX
    std::string conf;            // CONF_LOCATION_TEXTBOX
    std::string client_folder;   // CLI_LOCATION_TEXTBOX
    std::string client_name;     // CLI_NAME_TEXTBOX
};

// What in the fields will make every poll fail, looked up on the disk now:
// a client that is not at the folder and name given (on Windows, where a
// command file calls "name" as "name.exe" too, either will do), a
// configuration file that is not there (when one is given), a working folder
// that is not there. Nothing is refused: the saves go on, and this is told.
// Empty when nothing was found.
std::vector<std::string> setup_problems(const SetupFields& fields, const TextFiles& files,
                                        const FileConventions& conventions);
Report setup_report(const std::vector<std::string>& problems);

// The short note a save that found nothing to warn about leaves in the
// Settings window.
std::string saved_note(bool command_files, const std::string& working_folder);
// Under every report, in the status strip's tooltip.
std::string error_log_hint(const std::string& log_location);

}  // namespace vqd
