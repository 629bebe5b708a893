// The error log: %APPDATA%\VQ-DAZ-ER\<section>-errors.log (UTF-8, CR LF),
// beside the program's other per-user data, one time-stamped line per failure.
// Each line also goes to standard error when the program has one, and to the
// debugger's output (OutputDebugString) when it has none, as a GUI program
// started from the desktop does not.
#pragma once

#include "platform/error_log.h"
#include "platform/executable_name.h"

#include <string>

namespace vqd {

class Win32ErrorLog final : public FolderErrorLog {
public:
    Win32ErrorLog(const ExecutableName& executable, std::string application = "VQ-DAZ-ER")
        : FolderErrorLog(executable, "\\", "\r\n"), application_(std::move(application)) {}

private:
    std::string folder() const override;
    void make_folder(const std::string& folder) override;
    std::string append(const std::string& path, const std::string& line) override;
    void to_standard_error(const std::string& text) override;

    std::string application_;
};

}  // namespace vqd
