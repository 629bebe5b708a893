// Whether another account can change a command file, on Windows: the rule of
// the Linux program (file_trust.h) where Windows keeps it, in the file's and
// its folder's security descriptors.
//
// A command file may be run when the file and its folder each belong to the
// user, the Administrators group or SYSTEM, and neither access list lets
// Everyone, Users or Authenticated Users (the groups every other account is
// in) write or replace it: write or append its data, change its access list
// or owner, delete it, and for the folder also add files or delete its files.
// A deny entry for those groups that comes first takes its rights away, as
// Windows itself reads the list; a missing access list lets everyone do all.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace vqd::win32 {

// Why another account than `user` could change an object with descriptor
// `descriptor` (`folder`: the command file's folder, else the file), as the
// words of a refusal ("its folder lets Everyone write or replace its files;
// use a folder of your own"); nothing when none could.
std::optional<std::string> others_may_change(PSECURITY_DESCRIPTOR descriptor, PSID user, bool folder);

// The same rule for the file at `path` and its folder, read from the disk and
// judged for the running user. Nothing when the path names nothing.
std::optional<std::string> command_file_refusal(const std::string& path);

}  // namespace vqd::win32
