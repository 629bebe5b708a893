// The services one running program uses, gathered so windows can be built
// against real ones or fakes alike.
#pragma once

#include "platform/command_runner.h"
#include "platform/error_log.h"
#include "platform/executable_name.h"
#include "platform/process_counter.h"
#include "platform/settings_store.h"
#include "platform/text_files.h"
#include "platform/topmost.h"

#include <optional>
#include <string_view>

namespace vqd {

// What differs in the batch files between platforms.
struct FileConventions {
    std::string_view separator;  // between a folder and a file name in generated lines and paths
    // What the command interpreter adds to a program's name it cannot find as
    // given ("bitcoin-cli" runs "bitcoin-cli.exe"); empty where it adds nothing.
    std::string_view program_extension = {};
};

inline constexpr FileConventions kWindowsFiles{"\\", ".exe"};
inline constexpr FileConventions kPosixFiles{"/"};

struct Services {
    SettingsStore& store;
    ExecutableName& executable;
    CommandRunner& runner;
    ProcessCounter& processes;
    TextFiles& files;
    Topmost& topmost;
    ErrorLog& errors;
    FileConventions conventions;

    // Services to swap, by name; every one left out stays as it is:
    //   platform.services().with({.topmost = &qt_topmost})
    struct Swap {
        SettingsStore* store = nullptr;
        ExecutableName* executable = nullptr;
        CommandRunner* runner = nullptr;
        ProcessCounter* processes = nullptr;
        TextFiles* files = nullptr;
        Topmost* topmost = nullptr;
        ErrorLog* errors = nullptr;
        std::optional<FileConventions> conventions = std::nullopt;
    };
    Services with(const Swap& swap) const {
        return Services{swap.store ? *swap.store : store,
                        swap.executable ? *swap.executable : executable,
                        swap.runner ? *swap.runner : runner,
                        swap.processes ? *swap.processes : processes,
                        swap.files ? *swap.files : files,
                        swap.topmost ? *swap.topmost : topmost,
                        swap.errors ? *swap.errors : errors,
                        swap.conventions.value_or(conventions)};
    }
};

}  // namespace vqd
