// Where failures inside handlers are recorded: a time-stamped line appended to
// the error log file and written to standard error.
#pragma once

#include "platform/executable_name.h"

#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vqd {

class ErrorLog {
public:
    virtual ~ErrorLog() = default;
    virtual void record(const std::string& message) = 0;
    // Where the log is kept, for the README and the status strip.
    virtual std::string location() const = 0;
    // The files the program keeps for itself on the disk, each with what it
    // is ("the error log", "the settings file"), so that no option can name
    // one of them as a file to write over.
    virtual std::vector<std::pair<std::string, std::string>> own_files() const {
        return {{"the error log", location()}};
    }
    // The path of a file of the program's own beside the log (the node's
    // history), its folder made first as the log makes it, since nothing may
    // have been logged yet.
    virtual std::string file_beside(const std::string& name) {
        const std::string log = location();
        const auto sep = log.find_last_of("/\\");
        return sep == std::string::npos ? std::string() : log.substr(0, sep + 1) + name;
    }
};

// One failure as one log line: "YYYY-MM-DD HH:MM:SS message", at the local
// time `local`, in digits whatever the user's locale (people read the file,
// and scripts may too), with line breaks inside the message turned into
// blanks, ended by `line_end`.
std::string error_log_line(const std::string& message, const std::tm& local, std::string_view line_end);

// The error log as every platform keeps it: "<program name>-errors.log" in
// the program's own per-user folder, one error_log_line per failure, each
// also written to standard error. A platform supplies only the folder, its
// separator and line end, and the writes.
class FolderErrorLog : public ErrorLog {
public:
    // Never throws: the error path must not fail in turn. A log that cannot
    // be written is mentioned on standard error.
    void record(const std::string& message) final;
    std::string location() const final;
    std::string file_beside(const std::string& name) override;

protected:
    FolderErrorLog(const ExecutableName& executable, std::string_view separator, std::string_view line_end)
        : executable_(executable), separator_(separator), line_end_(line_end) {}

    // The program's own folder of per-user data.
    virtual std::string folder() const = 0;
    // Makes `folder` where it is missing; a failure shows when a file there is written.
    virtual void make_folder(const std::string& folder) = 0;
    // Appends `line` to the file; the system's reason when it could not, else empty.
    virtual std::string append(const std::string& path, const std::string& line) = 0;
    virtual void to_standard_error(const std::string& text) = 0;

private:
    const ExecutableName& executable_;
    std::string_view separator_, line_end_;
};

}  // namespace vqd
