// Whether another account can change a file: the rule the program keeps before
// it runs a command file, and before it writes through a symbolic link.
//
// A command file may be run when it is a regular file owned by the user or
// root that neither its group nor anyone else may write, in a folder owned by
// the user or root that nobody else may write unless its sticky bit is set
// (then nobody else may rename or remove the user's files in it). A POSIX
// access list entry that lets anyone else write counts as others writing. A
// symbolic link on the way counts as the file it leads to only when the link
// belongs to the user or root and lies in such a folder too.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vqd::posix {

// One entry of a POSIX access list, as the kernel keeps it.
struct AclEntry {
    enum class Tag { Owner, User, OwningGroup, Group, Mask, Others };
    Tag tag;
    unsigned id = 0;  // the user or group of a User or Group entry
    bool write = false;
};

// What the rule needs to know of a file or folder: stat's owner and mode
// (file type bits included), and its access list when it has one beyond the
// mode bits.
struct Inode {
    unsigned owner = 0;
    unsigned mode = 0;
    std::vector<AclEntry> acl;
    unsigned group = 0;
};

// A user's (group false) or group's (group true) name for a message.
using NameOf = std::function<std::string(bool group, unsigned id)>;

// Why another account than `me` (or root) could change `file` (which may be a
// symbolic link) lying in `folder`: "its folder is writable by everyone
// (0777); use a folder of your own"; nothing when none could.
std::optional<std::string> others_may_change(const Inode& file, const Inode& folder, unsigned me,
                                             const NameOf& name_of);

// The same rule on the disk, for `path` and every symbolic link on the way
// to the file it names, judged as the running user. Nothing when the path
// names nothing (running it fails by itself).
std::optional<std::string> command_file_refusal(const std::string& path);

// `owner`'s name ("bob") when it is another account than the running user
// and root, else nothing.
std::optional<std::string> foreign_owner(unsigned owner);

// The path a symbolic link leads to (a relative target taken from the link's
// folder) in `next`; 0, or the system's error number.
int follow_link(const std::string& link, std::string& next);

// "/x" for "/x/y", "." for "y", "/" for "/y".
std::string folder_of(const std::string& path);

}  // namespace vqd::posix
