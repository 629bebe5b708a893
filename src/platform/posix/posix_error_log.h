// Failures inside handlers on Linux: one time-stamped line each, appended to
// $XDG_CONFIG_HOME/VQ-DAZ-ER/<section>-errors.log (beside the settings file of
// the running configuration) and written to standard error.
#pragma once

#include "platform/error_log.h"
#include "platform/executable_name.h"

#include <string>
#include <utility>

namespace vqd {

class PosixErrorLog final : public FolderErrorLog {
public:
    explicit PosixErrorLog(const ExecutableName& executable, std::string application = "VQ-DAZ-ER")
        : FolderErrorLog(executable, "/", "\n"), executable_(executable), application_(std::move(application)) {}
    // The error log and the settings file beside it.
    std::vector<std::pair<std::string, std::string>> own_files() const override;

private:
    std::string folder() const override;
    void make_folder(const std::string& folder) override;
    std::string append(const std::string& path, const std::string& line) override;
    void to_standard_error(const std::string& text) override;

    const ExecutableName& executable_;
    std::string application_;
};

}  // namespace vqd
