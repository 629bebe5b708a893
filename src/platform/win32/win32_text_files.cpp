/*
 * Writes and reads the program's text files on Windows. Every write goes through
 * replace_whole_file, which fills a temporary file beside the target and then moves it over the
 * target. write_line first encodes the line: in the OEM code page for a batch file, with any path
 * component that page cannot hold replaced by its system short name, and in the ANSI code page
 * otherwise. The line ends with CR LF. read_whole decodes with the ANSI page. same_file compares
 * file identities, and path_kind and is_absolute classify paths.
 */
#include "platform/win32/win32_text_files.h"

#include "platform/command_runner.h"
#include "platform/failure.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <algorithm>
#include <memory>

namespace vqd {

namespace {


// Where the path starts inside an unquoted word: after a redirection sign or
// after the "=" of an option.
size_t path_start(const std::wstring& word) {
    // Examples: ">C:\log.txt" gives 1, ">>C:\log" gives 2, "-out=C:\x" gives 5, and "/x" or "C:\a"
    // gives 0.
    size_t i = 0;
    while (i < word.size() && (word[i] == L'>' || word[i] == L'<')) ++i;
    // A leading redirection wins: in ">-a=b" the path starts at 1, and no "=" is looked for.
    if (i > 0) return i;
    if (!word.empty() && (word[0] == L'-' || word[0] == L'/')) {
        const auto eq = word.find(L'=');
        if (eq != std::wstring::npos) return eq + 1;
    }
    return 0;
}

// The -1 lengths compare the whole word without regard to case, so "CALL" and "Call" match as
// well.
bool is_call(const std::wstring& word) { return CompareStringOrdinal(word.c_str(), -1, L"call", -1, TRUE) == CSTR_EQUAL; }

std::wstring file_name_of(const std::wstring& path) {
    const auto cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Text counts as writable when win32::encode succeeds for it in that code page. The encoded bytes
// are thrown away.
bool writable_in(unsigned code_page, const std::wstring& text) {
    std::string bytes;
    return win32::encode(text, code_page, bytes);
}

// Each character is tested alone, so the error can name the first one that fails. The result is
// "?" when every character passes on its own.
std::string first_unwritable(const std::wstring& text, unsigned code_page) {
    for (wchar_t c : text)
        if (!writable_in(code_page, std::wstring(1, c))) return win32::narrow(std::wstring(1, c));
    return "?";
}

// The one road by which a file is (re)written: the bytes go whole into a
// temporary file beside the target (same folder, so the same volume), every
// write is checked, the data is flushed to the disk, and one move replaces the
// target. Until that move the old file is untouched; any failure removes the
// temporary file and leaves it so.
void replace_whole_file(const std::string& path, const std::string& bytes) {
    // Every failure throws a PlatformError that names the target path, not the temporary file.
    const auto fail = [&](const std::string& reason) { throw PlatformError("write file", path, reason); };
    if (path.empty()) fail(win32::system_message(ERROR_PATH_NOT_FOUND));
    const std::wstring target = win32::widen(path);
    // For example, "a.bat" written by process 4242 goes first to "a.bat.4242.tmp". The process id
    // keeps two running programs from sharing one temporary file.
    const std::wstring temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    // Share mode 0 keeps anything else from opening the temporary file while it is being written.
    // CREATE_ALWAYS truncates one left over from earlier.
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) fail(win32::last_error_message());
    // abandon closes the handle only while it is still open. file is marked invalid right after
    // CloseHandle, so a failed close or move never closes it twice.
    const auto abandon = [&](const std::string& reason) {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        DeleteFileW(temporary.c_str());
        fail(reason);
    };
    size_t done = 0;
    while (done < bytes.size()) {
        // Writes go in pieces of at most 1 MiB, so each count fits a DWORD. For example, 2.5 MiB
        // goes as 1, 1 and 0.5 MiB.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) abandon(win32::last_error_message());
        // A write that reports zero bytes would never advance done, so it is treated as a write
        // fault.
        if (written == 0) abandon(win32::system_message(ERROR_WRITE_FAULT));
        done += written;
    }
    // The data is on the disk before the move makes it the target's contents.
    if (!FlushFileBuffers(file)) abandon(win32::last_error_message());
    const BOOL closed = CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (!closed) abandon(win32::last_error_message());
    // MOVEFILE_WRITE_THROUGH returns only once the move itself has been written to the disk.
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        abandon(win32::last_error_message());
}

}  // namespace

// CP_ACP and CP_OEMCP are resolved now to the system's current pages, so encoding and the error
// messages use actual page numbers.
Win32TextFiles::Win32TextFiles(unsigned ansi_code_page, unsigned oem_code_page)
    : ansi_(ansi_code_page == CP_ACP ? GetACP() : ansi_code_page),
      oem_(oem_code_page == CP_OEMCP ? GetOEMCP() : oem_code_page) {}

// Walks the line word by word and passes each path to shorten: the first with program = true, the
// rest with false. Blanks, quotes, redirection signs and option prefixes are copied unchanged. A
// leading "call" is kept and not taken as the program. For example, call "C:\p q\c.exe"
// >C:\log.txt calls shorten("C:\p q\c.exe", true), then shorten("C:\log.txt", false).
std::wstring Win32TextFiles::shorten_paths(const std::wstring& line,
                                           const std::function<std::wstring(const std::wstring&, bool)>& shorten) {
    std::wstring out;
    bool first_word = true;
    bool program_seen = false;
    const auto path = [&](const std::wstring& p) {
        // An empty path, from "" or a lone ">", is not passed on and does not take the program's
        // place.
        if (p.empty()) return p;
        const bool program = !program_seen;
        program_seen = true;
        return shorten(p, program);
    };
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == L' ' || line[i] == L'\t') {
            out += line[i++];
            continue;
        }
        if (line[i] == L'"') {
            const auto close = line.find(L'"', i + 1);
            // An unclosed quote runs to the end of the line, and no closing quote is added.
            const size_t end = close == std::wstring::npos ? line.size() : close;
            out += L'"';
            out += path(line.substr(i + 1, end - i - 1));
            if (close != std::wstring::npos) out += L'"';
            i = close == std::wstring::npos ? line.size() : close + 1;
            first_word = false;
            continue;
        }
        size_t end = i;
        while (end < line.size() && line[end] != L' ' && line[end] != L'\t' && line[end] != L'"') ++end;
        const std::wstring word = line.substr(i, end - i);
        i = end;
        // Only the very first word can be call. A later "call" is treated as a path.
        if (first_word && is_call(word)) {
            out += word;
            first_word = false;
            continue;
        }
        first_word = false;
        const size_t start = path_start(word);
        out += word.substr(0, start);
        out += path(word.substr(start));
    }
    return out;
}

std::wstring Win32TextFiles::shorten_components(const std::wstring& path,
                                                const std::function<bool(const std::wstring&)>& writable,
                                                bool keep_file_name) {
    std::wstring out;
    size_t start = 0;
    for (;;) {
        const size_t cut = path.find_first_of(L"\\/", start);
        const bool last = cut == std::wstring::npos;
        const size_t end = last ? path.size() : cut;
        std::wstring component = path.substr(start, end - start);
        // Empty components, as in "C:\\x", are copied unchanged.
        if (!component.empty() && !(last && keep_file_name) && !writable(component)) {
            // The system's short name of this component is the last one of
            // the short form of the path up to it.
            const std::wstring prefix = path.substr(0, end);
            // Called with no buffer, it returns the size including the terminating zero. On
            // success the second call returns the length without it, hence n < needed. On any
            // failure the component is kept, and the final encode in encoded_line reports it.
            const DWORD needed = GetShortPathNameW(prefix.c_str(), nullptr, 0);
            if (needed > 0) {
                std::wstring buffer(needed, L'\0');
                const DWORD n = GetShortPathNameW(prefix.c_str(), buffer.data(), needed);
                if (n > 0 && n < needed) {
                    buffer.resize(n);
                    component = file_name_of(buffer);
                }
            }
        }
        out += component;
        if (last) return out;
        // The original separator character is copied, whether backslash or slash.
        out += path[cut];
        start = cut + 1;
    }
}

std::string Win32TextFiles::encoded_line(const std::string& path, const std::string& line) const {
    std::wstring text = win32::widen(line);
    // A batch file is encoded in the OEM code page with its paths shortened. Any other file is
    // encoded in the ANSI code page as written.
    const bool batch = is_batch_file_path(path);
    const unsigned code_page = batch ? oem_ : ansi_;
    const std::string page_name = (batch ? "OEM code page " : "ANSI code page ") + std::to_string(code_page);
    if (batch) {
        const auto writable = [code_page](const std::wstring& s) { return writable_in(code_page, s); };
        text = shorten_paths(text, [&](const std::wstring& p, bool program) {
            // The program's file name is never shortened. An unwritable one is refused here,
            // before any file is touched.
            if (program && !writable(file_name_of(p)))
                throw PlatformError("write file", path,
                                    "the client's file name \"" + win32::narrow(file_name_of(p)) +
                                        "\" cannot be written in the " + page_name +
                                        " (a short name would hide the running client from the process watcher)");
            // For the program, keep_file_name is set: its folders may be shortened, but its file
            // name stays.
            return shorten_components(p, writable, program);
        });
    }
    std::string bytes;
    // The whole line is checked again after shortening. Text outside paths, or a component with no
    // short name, still fails here.
    if (!win32::encode(text, code_page, bytes))
        throw PlatformError("write file", path,
                            "the character \"" + first_unwritable(text, code_page) + "\" has no equivalent in the " +
                                page_name + (batch ? " and its folder no short name" : ""));
    // The file holds just this one line, since write_line replaces the whole file.
    return bytes + "\r\n";
}

void Win32TextFiles::write_line(const std::string& path, const std::string& line) {
    replace_whole_file(path, encoded_line(path, line));
}

void Win32TextFiles::write_whole(const std::string& path, const std::string& bytes) {
    replace_whole_file(path, bytes);
}

// The size is checked against limit before a buffer of that size is allocated.
std::string Win32TextFiles::read_whole(const std::string& path, std::size_t limit) {
    // The client may still hold the log open for writing: share everything.
    HANDLE file = CreateFileW(win32::widen(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw PlatformError("read file", path, win32::last_error_message());
    const std::unique_ptr<void, decltype(&CloseHandle)> closer(file, &CloseHandle);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) throw PlatformError("read file", path, win32::last_error_message());
    check_read_limit(path, static_cast<std::uintmax_t>(size.QuadPart), limit);
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() && !ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
        throw PlatformError("read file", path, win32::last_error_message());
    // Only the bytes actually read are kept, so a file that shrank after GetFileSizeEx gives fewer
    // bytes.
    bytes.resize(read);
    // The bytes are decoded from the ANSI code page, then passed back through narrow.
    return win32::narrow(win32::decode(bytes, ansi_));
}

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Asks for the needed size, then fills the buffer. On any failure the path is returned unchanged.
std::wstring full_path(const std::wstring& path) {
    const DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (need == 0) return path;
    std::wstring full(need, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), need, full.data(), nullptr);
    if (got == 0 || got >= need) return path;
    full.resize(got);
    return full;
}

// The file's identity, when it exists: opened for no access at all, so a file
// another program holds open (the error log, a log being written) still answers.
bool file_identity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    // FILE_FLAG_BACKUP_SEMANTICS lets the same call open a folder as well as a file.
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const BOOL ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return ok != 0;
}

}  // namespace

// For example, "C:\x", "c:/x" and "\\server\share" are absolute; "C:x", "\x" and "\\\x" are not.
bool Win32TextFiles::is_absolute(const std::string& path) const {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (path.size() >= 3 && letter(path[0]) && path[1] == ':' && is_separator(path[2])) return true;
    return path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) && !is_separator(path[2]);
}

bool Win32TextFiles::same_file(const std::string& a, const std::string& b) const {
    const std::wstring wa = win32::widen(a), wb = win32::widen(b);
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    // The volume serial number plus the file index identify one file, so different names for it
    // compare equal: another case, a relative path, a hard link.
    if (file_identity(wa, ia) && file_identity(wb, ib))
        return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
               ia.nFileIndexLow == ib.nFileIndexLow;
    // When either path cannot be opened, for instance because it does not exist yet, the full
    // paths are compared without regard to case.
    const std::wstring fa = full_path(wa), fb = full_path(wb);
    return CompareStringOrdinal(fa.c_str(), static_cast<int>(fa.size()), fb.c_str(), static_cast<int>(fb.size()),
                                TRUE) == CSTR_EQUAL;
}

PathKind Win32TextFiles::path_kind(const std::string& path) const {
    const DWORD attributes = GetFileAttributesW(win32::widen(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::Folder : PathKind::File;
    // Only errors meaning the path names nothing count as Missing. Any other failure, such as
    // access denied, reports File.
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE: return PathKind::Missing;
    default: return PathKind::File;
    }
}

}  // namespace vqd
