/*
 * Applies the trust rule to files on disk. command_file_refusal walks a path one link at a time:
 * lstat supplies each step's owner and mode, inode_of adds the access list read from the kernel's
 * extended attribute, and others_may_change judges the step together with its folder.
 * other_writers turns mode bits or list entries into the words of a refusal, account_name supplies
 * the names, and follow_link with folder_of gives the next path.
 */
#include "platform/posix/file_trust.h"

#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <endian.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vqd::posix {

namespace {

constexpr const char* kUseOwnFolder = "; use a folder of your own";

// The permission bits as at least four octal digits: mode 0100644 is masked to 0644, written "644"
// and padded to "0644".
std::string octal(unsigned mode) {
    std::array<char, 8> digits{};
    auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), mode & 07777, 8);
    std::string text(digits.data(), end);
    return std::string(text.size() < 4 ? 4 - text.size() : 0, '0') + text;
}

// Who besides the owner may write `node`, as the words after "is".
std::optional<std::string> other_writers(const Inode& node, unsigned me, const NameOf& name_of) {
    const std::string mode = " (" + octal(node.mode) + ")";
    if (node.acl.empty()) {
        if (node.mode & S_IWOTH) return "writable by everyone" + mode;
        if (node.mode & S_IWGRP) return "writable by its group " + name_of(true, node.group) + mode;
        return std::nullopt;
    }
    // Named entries and the owning group write only as far as the mask lets them.
    bool mask = true;
    // Without a Mask entry nothing limits the others; with several, the last one decides.
    for (const auto& e : node.acl)
        if (e.tag == AclEntry::Tag::Mask) mask = e.write;
    // The Others entry is not limited by the mask, User entries for `me` or root are skipped
    // because those accounts may change the file anyway, and Owner entries fall to the default.
    for (const auto& e : node.acl) {
        if (!e.write) continue;
        switch (e.tag) {
        case AclEntry::Tag::Others: return "writable by everyone" + mode;
        case AclEntry::Tag::OwningGroup:
            if (mask) return "writable by its group " + name_of(true, node.group) + mode;
            break;
        case AclEntry::Tag::User:
            if (mask && e.id != me && e.id != 0) return "writable by " + name_of(false, e.id) + " through its access list";
            break;
        case AclEntry::Tag::Group:
            if (mask) return "writable by the group " + name_of(true, e.id) + " through its access list";
            break;
        default: break;
        }
    }
    return std::nullopt;
}

// Uses the reentrant lookups with a 4096-byte buffer; when no entry is found or the lookup fails,
// the message reads "uid 1001" or "gid 1001" instead.
std::string account_name(bool group, unsigned id) {
    std::array<char, 4096> buffer{};
    if (group) {
        struct group entry {}, *found = nullptr;
        if (::getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->gr_name;
        return "gid " + std::to_string(id);
    }
    struct passwd entry {}, *found = nullptr;
    if (::getpwuid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
    return "uid " + std::to_string(id);
}

// The access list the kernel keeps beside the mode bits, from its extended
// attribute (the layout of linux/posix_acl_xattr.h); empty when there is none.
std::vector<AclEntry> access_list(const std::string& path) {
    // getxattr fails with ERANGE while the buffer is too small, so it grows fourfold (512, 2048,
    // 8192 bytes) until the list fits; any other failure leaves n negative and the list empty.
    std::vector<char> bytes(512);
    ssize_t n;
    while ((n = ::getxattr(path.c_str(), "system.posix_acl_access", bytes.data(), bytes.size())) < 0 &&
           errno == ERANGE)
        bytes.resize(bytes.size() * 4);
    std::vector<AclEntry> acl;
    if (n < static_cast<ssize_t>(sizeof(posix_acl_xattr_header))) return acl;
    posix_acl_xattr_header header;
    std::memcpy(&header, bytes.data(), sizeof header);
    // A header of another version gives no list, so the mode bits alone are judged.
    if (le32toh(header.a_version) != POSIX_ACL_XATTR_VERSION) return acl;
    // Only whole entries within the n bytes are read; their fields are little-endian and converted
    // for this host.
    for (auto at = sizeof header; at + sizeof(posix_acl_xattr_entry) <= static_cast<std::size_t>(n);
         at += sizeof(posix_acl_xattr_entry)) {
        posix_acl_xattr_entry raw;
        std::memcpy(&raw, bytes.data() + at, sizeof raw);
        // ACL_OTHER and any tag the switch does not name keep the Others tag, so their write bit
        // counts as everyone's.
        AclEntry entry{AclEntry::Tag::Others, le32toh(raw.e_id), (le16toh(raw.e_perm) & ACL_WRITE) != 0};
        switch (le16toh(raw.e_tag)) {
        case ACL_USER_OBJ: entry.tag = AclEntry::Tag::Owner; break;
        case ACL_USER: entry.tag = AclEntry::Tag::User; break;
        case ACL_GROUP_OBJ: entry.tag = AclEntry::Tag::OwningGroup; break;
        case ACL_GROUP: entry.tag = AclEntry::Tag::Group; break;
        case ACL_MASK: entry.tag = AclEntry::Tag::Mask; break;
        default: break;
        }
        acl.push_back(entry);
    }
    return acl;
}

Inode inode_of(const std::string& path, const struct stat& info) {
    Inode node{info.st_uid, info.st_mode, {}, info.st_gid};
    // getxattr follows a symbolic link, so a link's list would be its target's; a link keeps none,
    // and its target is judged on the next hop.
    if (!S_ISLNK(info.st_mode)) node.acl = access_list(path);
    return node;
}

}  // namespace

std::optional<std::string> others_may_change(const Inode& file, const Inode& folder, unsigned me,
                                             const NameOf& name_of) {
    const auto foreign = [&](unsigned owner) { return owner != me && owner != 0; };
    // A link's own mode bits do not limit its use, so only its owner is checked.
    if (S_ISLNK(file.mode)) {
        if (foreign(file.owner))
            return "it is a symbolic link belonging to " + name_of(false, file.owner) + kUseOwnFolder;
    } else {
        if (!S_ISREG(file.mode)) return std::string("it is not a regular file") + kUseOwnFolder;
        if (foreign(file.owner)) return "it belongs to " + name_of(false, file.owner) + kUseOwnFolder;
        if (auto writers = other_writers(file, me, name_of))
            return "it is " + *writers + "; let only yourself write it";
    }
    // The folder check covers links and files alike: whoever may write the folder could replace
    // either.
    if (foreign(folder.owner)) return "its folder belongs to " + name_of(false, folder.owner) + kUseOwnFolder;
    // With the sticky bit set, others may add files but not rename or remove ours.
    if (!(folder.mode & S_ISVTX))
        if (auto writers = other_writers(folder, me, name_of)) return "its folder is " + *writers + kUseOwnFolder;
    return std::nullopt;
}

std::optional<std::string> command_file_refusal(const std::string& path) {
    const unsigned me = ::geteuid();
    std::string current = path;
    constexpr int kMaxHops = 40;  // as the kernel allows
    for (int hop = 0; hop < kMaxHops; ++hop) {
        struct stat file {}, folder {};
        const std::string folder_path = folder_of(current);
        // lstat judges a link itself, while stat follows links to the folder the path really lies
        // in; a step that cannot be examined ends the walk with no refusal.
        if (::lstat(current.c_str(), &file) != 0 || ::stat(folder_path.c_str(), &folder) != 0) return std::nullopt;
        if (auto fault = others_may_change(inode_of(current, file), inode_of(folder_path, folder), me, account_name))
            return hop == 0 ? *fault : "its link leads to " + current + ", and " + *fault;
        if (!S_ISLNK(file.st_mode)) return std::nullopt;
        std::string next;
        if (follow_link(current, next) != 0) return std::nullopt;
        current = next;
    }
    return std::string("it is reached through more than 40 symbolic links") + kUseOwnFolder;
}

std::optional<std::string> foreign_owner(unsigned owner) {
    if (owner == ::geteuid() || owner == 0) return std::nullopt;
    return account_name(false, owner);
}

int follow_link(const std::string& link, std::string& next) {
    std::string target(256, '\0');
    ssize_t n;
    // readlink writes no terminator and truncates silently, so a result that fills the buffer may
    // be cut short; it is read again with twice the room (256, 512, ...) until it fits.
    while ((n = ::readlink(link.c_str(), target.data(), target.size())) >= 0 &&
           static_cast<std::size_t>(n) == target.size())
        target.resize(target.size() * 2);  // longer than the buffer: read it again whole
    if (n < 0) return errno;
    target.resize(static_cast<std::size_t>(n));
    // An empty target names nothing and reports ENOENT.
    if (target.empty()) return ENOENT;
    // A relative target is taken from the folder of the link naming it.
    next = target.front() == '/' ? target : folder_of(link) + "/" + target;
    return 0;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace vqd::posix
