#include "platform/posix/whole_file.h"

#include "platform/failure.h"
#include "platform/posix/file_trust.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vqd::posix {

namespace {

[[noreturn]] void fail(const std::string& path, int error) {
    throw PlatformError("write file", path, std::strerror(error));
}

}  // namespace

// A symbolic link (a settings file kept with the user's other dotfiles, say)
// is written through, to the file it names, rather than replaced by a plain file.
// The links are followed one by one rather than with realpath(), which fails
// when the last one names a file that does not exist yet: that file is the one
// to create. A link another account owns is never followed, in any folder
// (where the kernel's protected_symlinks guards only sticky shared ones):
// whoever owns it chooses which of the user's files the write replaces.
std::string write_target(const std::string& path) {
    constexpr int kMaxHops = 40;  // as the kernel allows
    std::string current = path;
    for (int hop = 0; hop < kMaxHops; ++hop) {
        struct stat link {};
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return current;
        if (auto owner = foreign_owner(link.st_uid))
            throw PlatformError("write file", path,
                                (hop == 0 ? std::string("it") : "its link " + current) +
                                    " is a symbolic link belonging to " + *owner +
                                    ", another account; nothing was written");
        std::string next;
        if (const int error = follow_link(current, next)) fail(path, error);
        current = next;
    }
    fail(path, ELOOP);
}

void write_file_whole(const std::string& named, const std::string& bytes) {
    if (named.empty()) fail(named, ENOENT);
    const std::string path = write_target(named);
    // The new file would be the user's, but with the old one's permission
    // bits, which its owner chose: another account's file is left alone.
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    if (replacing)
        if (auto owner = foreign_owner(old.st_uid))
            throw PlatformError("write file", named,
                                (path == named ? std::string("it") : "its link target " + path) + " belongs to " +
                                    *owner + ", another account; nothing was written");
    // The temporary keeps the target's name so a leftover is recognisable.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        // A link whose target's folder is missing: name both, the link is left as it is.
        if (path != named) throw PlatformError("write file", named, "its link target " + path + ": " + std::strerror(errno));
        fail(path, errno);
    }

    auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        fail(path, error);
    };

    // Keep the old file's permission bits. A new file gets the usual
    // 0666 & ~umask less the group's and others' write: a batch file that
    // others may change is one the program will not run.
    if (replacing) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0644 & ~mask);
    }

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) abandon(errno);
        if (n == 0) abandon(EIO);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        fail(path, error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        fail(path, error);
    }
    // The file is whole under its name; a folder that cannot be synced (some
    // filesystems refuse) does not undo that.
    const int dir = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace vqd::posix
