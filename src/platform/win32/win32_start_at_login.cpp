/*
 * Switches starting at sign-in on and off through two per-user keys. The Run key holds a value,
 * named by the section, with the quoted program path. The StartupApproved\Run key can hold a
 * binary value of the same name that marks the entry off. enabled() needs a Run line that starts
 * this very program and no off mark there. set_enabled writes or removes both values. If the
 * StartupApproved step fails, it restores the Run value as it was.
 */
#include "platform/win32/win32_start_at_login.h"

#include "platform/failure.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_text.h"

#include <optional>
#include <vector>

#include <windows.h>

namespace vqd {

namespace {

constexpr const wchar_t* kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApproved = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// What the start-up list writes for an entry the user switched back on.
constexpr BYTE kApprovedOn[12] = {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The full key name, used in error messages.
std::string key_name(const wchar_t* key) { return "HKEY_CURRENT_USER\\" + win32::narrow(key); }

// Every registry failure here becomes a PlatformError naming the action, the full key and the
// system's message.
[[noreturn]] void fail(const char* what, const wchar_t* key, LSTATUS status) {
    throw PlatformError(what, key_name(key), win32::system_message(static_cast<std::uint32_t>(status)));
}

class Key {
public:
    // Opens (or with `create`, creates) a key under HKCU; null when absent.
    Key(const wchar_t* path, REGSAM access, bool create, const char* what) {
        const LSTATUS s = create ? RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, access, nullptr, &h_, nullptr)
                                 : RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, access, &h_);
        // Only a plain open may find the key missing. h_ then stays null, and the helpers treat a
        // null key as empty: read_registry_value returns nothing and remove_value succeeds. Any
        // other failure throws.
        if (s == ERROR_FILE_NOT_FOUND && !create) h_ = nullptr;
        else if (s != ERROR_SUCCESS) fail(what, path, s);
    }
    // Copying is forbidden so the handle is closed exactly once.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (h_) RegCloseKey(h_);
    }
    HKEY get() const { return h_; }

private:
    HKEY h_ = nullptr;
};

using win32::read_registry_value;
using win32::RegistryValue;

LSTATUS write_value(HKEY key, const std::wstring& name, DWORD type, const BYTE* bytes, std::size_t size) {
    return RegSetValueExW(key, name.c_str(), 0, type, bytes, static_cast<DWORD>(size));
}

// Puts a value back as it was (absent included), after a later step failed.
void restore(HKEY key, const std::wstring& name, const std::optional<RegistryValue>& was) {
    if (was) write_value(key, name, was->type, was->bytes.data(), was->bytes.size());
    else RegDeleteValueW(key, name.c_str());
}

// Nothing to delete counts as success, whether the key is null or the value is missing.
LSTATUS remove_value(HKEY key, const std::wstring& name) {
    if (!key) return ERROR_SUCCESS;
    const LSTATUS s = RegDeleteValueW(key, name.c_str());
    return s == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : s;
}

// The program a Run value's command line starts: its first argument, unquoted.
std::wstring program_of(std::wstring line) {
    while (!line.empty() && line.back() == L'\0') line.pop_back();
    // Leading blanks are skipped. For example, "\"C:\\P Q\\vq.exe\" /min" gives C:\P Q\vq.exe, and
    // "C:\\vq.exe /min" gives C:\vq.exe. An unquoted line with no blank runs to its end. An
    // opening quote with no closing one gives "".
    std::size_t i = line.find_first_not_of(L' ');
    if (i == std::wstring::npos) return {};
    if (line[i] == L'"') {
        const auto close = line.find(L'"', i + 1);
        return close == std::wstring::npos ? std::wstring() : line.substr(i + 1, close - i - 1);
    }
    return line.substr(i, line.find(L' ', i) - i);
}

bool approved_off(const std::optional<RegistryValue>& v) {
    // An entry is off only when its value is binary, not empty, and has the low bit of its first
    // byte set. A missing value, or one of another type, counts as on.
    return v && v->type == REG_BINARY && !v->bytes.empty() && (v->bytes[0] & 1) != 0;
}

}  // namespace

Win32StartAtLogin::Win32StartAtLogin(std::wstring section, std::wstring program_path)
    : section_(std::move(section)), program_(std::move(program_path)) {}

// The quotes keep a path with blanks as one argument; program_of reads it back through its quoted
// branch.
std::wstring Win32StartAtLogin::run_data() const { return L"\"" + program_ + L"\""; }

bool Win32StartAtLogin::enabled() const {
    const Key run(kRun, KEY_QUERY_VALUE, false, "read start-up entry");
    const auto value = read_registry_value(run.get(), section_);
    const auto line = value ? value->text() : std::nullopt;
    if (!line) return false;
    // File names compare as the file system does, without regard to case.
    const std::wstring program = program_of(*line);
    // The Run value may name another program, such as another copy. Only this program's path
    // counts, compared without regard to case.
    if (CompareStringOrdinal(program.c_str(), static_cast<int>(program.size()), program_.c_str(),
                             static_cast<int>(program_.size()), TRUE) != CSTR_EQUAL)
        return false;
    const Key approved(kApproved, KEY_QUERY_VALUE, false, "read start-up entry");
    // When StartupApproved\Run does not exist, approved.get() is null, nothing is read, and the
    // entry counts as on.
    return !approved_off(read_registry_value(approved.get(), section_));
}

void Win32StartAtLogin::set_enabled(bool on) {
    if (!on) {
        // Both keys are opened before anything is removed, so a failure to open either one throws
        // with nothing changed. A missing key gives a null handle, and removing from it is a
        // no-op.
        const Key run(kRun, KEY_QUERY_VALUE | KEY_SET_VALUE, false, "remove start-up entry");
        const Key approved(kApproved, KEY_QUERY_VALUE | KEY_SET_VALUE, false, "remove start-up entry");
        // The old Run value is saved so it can be put back if removing the approval value fails.
        const auto was = read_registry_value(run.get(), section_);
        if (const LSTATUS s = remove_value(run.get(), section_); s != ERROR_SUCCESS)
            fail("remove start-up entry", kRun, s);
        if (const LSTATUS s = remove_value(approved.get(), section_); s != ERROR_SUCCESS) {
            restore(run.get(), section_, was);
            fail("remove start-up entry", kApproved, s);
        }
        return;
    }
    // The Run key is created if it is missing. StartupApproved\Run is only opened, never created.
    const Key run(kRun, KEY_QUERY_VALUE | KEY_SET_VALUE, true, "write start-up entry");
    const auto was = read_registry_value(run.get(), section_);
    const std::wstring data = run_data();
    // The size counts the terminating zero, as REG_SZ values are stored with it.
    if (const LSTATUS s = write_value(run.get(), section_, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                      (data.size() + 1) * sizeof(wchar_t));
        s != ERROR_SUCCESS)
        fail("write start-up entry", kRun, s);
    // The try covers opening StartupApproved\Run as well as rewriting it. Any throw there,
    // including from Key's constructor, puts the Run value back first.
    try {
        const Key approved(kApproved, KEY_QUERY_VALUE | KEY_SET_VALUE, false, "write start-up entry");
        // Only an entry marked off is rewritten as kApprovedOn. A missing value, or one already
        // on, is left untouched.
        if (approved_off(read_registry_value(approved.get(), section_)))
            if (const LSTATUS s = write_value(approved.get(), section_, REG_BINARY, kApprovedOn, sizeof kApprovedOn);
                s != ERROR_SUCCESS)
                fail("write start-up entry", kApproved, s);
    } catch (...) {
        // restore's own result is not checked, so the original error is the one that propagates.
        restore(run.get(), section_, was);
        throw;
    }
}

}  // namespace vqd
