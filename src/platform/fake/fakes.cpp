/*
 * Implements the recording fakes over plain maps and sets that tests fill and read directly. Store
 * records every application name and key it is asked for; save goes through save_all, so a single
 * write is a batch of one key. Runner throws for lines marked failing or changeable before it
 * records a run. Files uses `content` as its disk, and same_file compares paths after parts()
 * resolves "." and "..".
 */
#include "platform/fake/fakes.h"

#include "model/plain_text.h"

#include <algorithm>

namespace vqd::fake {

std::string Store::get(const std::string& application, const std::string& section, const std::string& key,
                       const std::string& fallback) {
    // The application and key are recorded before the unreadable check, so a failed read still
    // shows in `reads`.
    applications.insert(application);
    reads.push_back(key);
    if (unreadable.count(section)) throw PlatformError("read settings", section, "the store cannot be read");
    auto it = values.find({section, key});
    return it == values.end() ? fallback : it->second;
}

void Store::save(const std::string& application, const std::string& section, const std::string& key,
                 const std::string& value) {
    save_all(application, section, {{key, value}});
}

void Store::save_all(const std::string& application, const std::string& section, const Values& values_to_save) {
    applications.insert(application);
    if (fail_saves) throw PlatformError("save settings", section, "the store refused the write");
    // Every key is checked before any value is stored, so a refused batch leaves `values`,
    // `writes` and `batches` untouched.
    for (const auto& [key, value] : values_to_save)
        if (failing_keys.count(key)) throw PlatformError("save settings", section, "the store refused " + key);
    batches.emplace_back();
    for (const auto& [key, value] : values_to_save) {
        writes.push_back(key);
        batches.back().push_back(key);
        values[{section, key}] = value;
    }
}

std::optional<std::string> Store::value(const std::string& section, const std::string& key) const {
    auto it = values.find({section, key});
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void Runner::run(const std::string& command_line, WindowStyle style) {
    // With fail_empty false a test can run an empty line; `failing` is checked before
    // `changeable`, so a line in both is reported as not found.
    if ((fail_empty && command_line.empty()) || failing.count(command_line))
        throw PlatformError("run command", command_line, "the system cannot find the file specified");
    if (auto it = changeable.find(command_line); it != changeable.end())
        throw PlatformError("run command", command_line, std::string(kChangeableByOthers) + it->second);
    // `at` is 0 when no clock was given.
    runs.push_back(Run{command_line, style, clock ? clock() : 0});
    // on_run is called after the run is recorded, so it already finds the run in `runs`.
    if (on_run) on_run(command_line);
}

std::optional<std::string> Runner::refusal(const std::string& path) const {
    auto it = changeable.find(path);
    if (it == changeable.end()) return std::nullopt;
    return path + " " + std::string(kChangeableByOthers) + it->second;
}

// ASCII letters folded, whatever the locale; the real counters also fold
// letters beyond ASCII, which no test of the fake needs.
static std::string lower(std::string s) {
    for (char& c : s) c = ascii_lower(c);
    return s;
}

int Processes::count(const std::string& image_name) {
    queries.push_back(image_name);
    if (fail) throw PlatformError("count processes", image_name, "the process list cannot be read");
    int n = 0;
    // Names are compared with ASCII case folded, and matching entries add up: "a.exe" with 1 and
    // "A.EXE" with 2 count 3.
    for (const auto& [name, instances] : running)
        if (lower(name) == lower(image_name)) n += instances;
    return n;
}

void Files::write_line(const std::string& path, const std::string& line) {
    if (path.empty() || unwritable.count(path))
        throw PlatformError("write file", path, "permission denied");
    // The file's content is replaced, not appended to, with `eol` added after the line.
    content[path] = line + eol;
    written.push_back(path);
}

void Files::write_whole(const std::string& path, const std::string& bytes) {
    if (path.empty() || unwritable.count(path))
        throw PlatformError("write file", path, "permission denied");
    content[path] = bytes;
    written.push_back(path);
}

std::string Files::read_whole(const std::string& path, std::size_t limit) {
    auto it = content.find(path);
    if (it == content.end()) throw PlatformError("read file", path, "no such file");
    check_read_limit(path, it->second.size(), limit);
    return it->second;
}

bool Files::is_absolute(const std::string& path) const {
    const auto sep = [](char c) { return c == '/' || c == '\\'; };
    if (!path.empty() && path[0] == '/') return true;
    // OR-ing 0x20 folds an upper-case drive letter to lower case, so "C:\x" and "c:/x" are
    // absolute while "C:x" is not.
    if (path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' && sep(path[2]))
        return true;
    return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

// The path's parts with "." dropped and ".." taking off the part before it;
// either separator counts, and doubled ones count once.
static std::vector<std::string> parts(const std::string& path) {
    std::vector<std::string> out;
    std::string part;
    // `i` runs up to the size itself, so the last part is closed without a trailing separator.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/' && path[i] != '\\') {
            part += path[i];
            continue;
        }
        // A ".." with nothing before it is dropped, so "../a" gives {"a"}, as "a" does.
        if (part == "..") {
            if (!out.empty()) out.pop_back();
        } else if (!part.empty() && part != ".") {
            out.push_back(part);
        }
        part.clear();
    }
    return out;
}

bool Files::same_file(const std::string& a, const std::string& b) const {
    if (aliases.count({a, b}) || aliases.count({b, a})) return true;
    // "a/./b" and "a\c\..\b" both give {"a","b"}; "/a" and "a" differ because only one of them is
    // absolute.
    return is_absolute(a) == is_absolute(b) && parts(a) == parts(b);
}

PathKind Files::path_kind(const std::string& path) const {
    // `folders` is checked first, so a path listed there and in `content` reads as a folder.
    if (folders.count(path)) return PathKind::Folder;
    return content.count(path) ? PathKind::File : PathKind::Missing;
}

}  // namespace vqd::fake
