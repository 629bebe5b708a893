// Text files in the platform's 8-bit encoding. Texts in the program are UTF-8;
// each platform converts at this boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vqd {

// The longest log a poll reads: the reader's length is a signed 16-bit count.
inline constexpr std::size_t kLogReadLimit = 32767;

// The one refusal of a file longer than a read may take, on every platform:
// throws PlatformError ("read file", `path`) when `size` bytes exceed `limit`.
// A reader that cannot know the size beforehand reads one byte past the limit
// and passes what it got.
void check_read_limit(const std::string& path, std::uintmax_t size, std::size_t limit);

class TextFiles {
public:
    // What a path names at the moment it is asked: a folder, something else
    // that is there (a file, a device, a link to one), or nothing.
    enum class PathKind { Missing, File, Folder };

    virtual ~TextFiles() = default;
    // Replace `path` with `line` followed by the platform's line end, whole or
    // not at all, as write_whole does.
    virtual void write_line(const std::string& path, const std::string& line) = 0;
    // Replace `path` with exactly `bytes`, whole or not at all: the bytes go to
    // a temporary file in the same folder, which replaces `path` only once all
    // of it reached the disk. On failure the previous file is left as it was
    // and PlatformError is thrown.
    virtual void write_whole(const std::string& path, const std::string& bytes) = 0;
    // The whole file as it is on disk, every byte one character. Throws
    // PlatformError when it cannot be opened or read, or when it is longer than
    // `limit` bytes (a poll's log: kLogReadLimit; the additions' own history
    // file is longer).
    virtual std::string read_whole(const std::string& path, std::size_t limit = kLogReadLimit) = 0;

    // Whether `path` names a file without reference to a working folder: on
    // Linux it starts with "/", on Windows with a drive (C:\ or C:/) or a share
    // (\\server\share).
    virtual bool is_absolute(const std::string& path) const = 0;
    // Whether the two paths name the same file as the system would open it:
    // the same file when both exist (through links, "..", doubled separators,
    // letter case where the system ignores it), else the same full path.
    virtual bool same_file(const std::string& a, const std::string& b) const = 0;
    // What `path` names now. Missing only when the system says it is not
    // there; a path it cannot look into (no permission) counts as there, so
    // that no warning is given about what may well exist.
    virtual PathKind path_kind(const std::string& path) const = 0;
};

using PathKind = TextFiles::PathKind;

}  // namespace vqd
