/*
 * Gives the error log its Linux operations: the configuration folder, creating it, appending a
 * line, and writing to standard error.
 */
#include "platform/posix/posix_error_log.h"

#include "platform/posix/posix_settings_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vqd {

std::vector<std::pair<std::string, std::string>> PosixErrorLog::own_files() const {
    return {{"the error log", location()},
            {"the settings file", PosixSettingsStore::file_path(application_, executable_.name())}};
}

std::string PosixErrorLog::folder() const { return posix_config_folder(application_); }

void PosixErrorLog::make_folder(const std::string& folder) {
    // A failure here is not reported; append then fails and names the reason.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
}

// Returns an empty string on success, else the system's message; "e" opens the file close-on-exec.
std::string PosixErrorLog::append(const std::string& path, const std::string& line) {
    if (std::FILE* f = std::fopen(path.c_str(), "ae")) {
        const bool ok = std::fputs(line.c_str(), f) >= 0;
        if (std::fclose(f) == 0 && ok) return {};
    }
    return std::strerror(errno);
}

void PosixErrorLog::to_standard_error(const std::string& text) { std::fputs(text.c_str(), stderr); }

}  // namespace vqd
