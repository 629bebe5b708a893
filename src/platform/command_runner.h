// Start a command line as a separate process and return at once.
#pragma once

#include "model/plain_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace vqd {

// Whether a path ends in ".BAT" or ".CMD", in any letter case: a command line
// naming such a file runs through the command interpreter.
inline bool is_batch_file_path(std::string_view path) {
    if (path.size() < 4) return false;
    std::string ext(path.substr(path.size() - 4));
    for (char& c : ext) c = ascii_lower(c);
    return ext == ".bat" || ext == ".cmd";
}

// How a refusal's reason begins when another account could change the
// batch file: "can be changed by other accounts: its folder is ...".
inline constexpr std::string_view kChangeableByOthers = "can be changed by other accounts: ";

enum class WindowStyle { Hidden = 0, NormalWithFocus = 1 };

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // A line naming a batch file (".BAT" or ".CMD") runs through the platform's
    // command interpreter. Never waits for the process. Throws PlatformError when
    // the process cannot be started (an empty line, a batch file that does not exist).
    // Before a batch file runs, it and its folder are checked: a file that
    // another account could change is refused (PlatformError naming the fault).
    virtual void run(const std::string& command_line, WindowStyle style) = 0;
    // Why the batch file at `path` would be refused because another account
    // could change it ("PATH can be changed by other accounts: its folder is
    // writable by everyone (0777); use a folder of your own"); nothing when
    // it would run, or when there is no such file.
    virtual std::optional<std::string> refusal(const std::string& path) const = 0;
};

}  // namespace vqd
