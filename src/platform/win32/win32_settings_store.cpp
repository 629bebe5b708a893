/*
 * Keeps string settings under HKEY_CURRENT_USER in the path section_path builds. get returns the
 * caller's fallback when the key, the value or its text is missing. It throws only when the key
 * exists but cannot be opened. save_all creates the key and writes values in order. If one write
 * fails, it puts back the values already written, last first, and throws.
 */
#include "platform/win32/win32_settings_store.h"

#include "platform/failure.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_text.h"

#include <optional>
#include <vector>

#include <windows.h>

namespace vqd {

using win32::narrow;
using win32::widen;

std::string Win32SettingsStore::section_path(const std::string& application, const std::string& section) {
    return "Software\\VB and VBA Program Settings\\" + application + "\\" + section;
}

std::string Win32SettingsStore::get(const std::string& application, const std::string& section,
                                    const std::string& key, const std::string& fallback) {
    HKEY hkey = nullptr;
    const std::string path = section_path(application, section);
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, widen(path).c_str(), 0, KEY_QUERY_VALUE, &hkey);
    // A section never saved is not an error; the fallback is returned.
    if (opened == ERROR_FILE_NOT_FOUND) return fallback;
    if (opened != ERROR_SUCCESS)
        throw PlatformError("read settings", "HKEY_CURRENT_USER\\" + path,
                            win32::system_message(static_cast<std::uint32_t>(opened)));
    const auto value = win32::read_registry_value(hkey, widen(key));
    RegCloseKey(hkey);
    // Only text values count; anything else under the key is as good as absent.
    const auto text = value ? value->text() : std::nullopt;
    return text ? narrow(*text) : fallback;
}

void Win32SettingsStore::save(const std::string& application, const std::string& section, const std::string& key,
                              const std::string& value) {
    // A single value goes through save_all, so it opens and fails the same way as a batch.
    save_all(application, section, {{key, value}});
}

namespace {

// A value as the registry held it before a save, to put back if the save fails.
struct Previous {
    std::wstring name;
    std::optional<win32::RegistryValue> data;  // absent when there was no value
};

// Rewrites the old type and bytes exactly, or deletes a value that did not exist before the save.
// Its own result is not checked.
void put_back(HKEY hkey, const Previous& p) {
    if (p.data)
        RegSetValueExW(hkey, p.name.c_str(), 0, p.data->type, p.data->bytes.data(),
                       static_cast<DWORD>(p.data->bytes.size()));
    else
        RegDeleteValueW(hkey, p.name.c_str());
}

}  // namespace

void Win32SettingsStore::save_all(const std::string& application, const std::string& section, const Values& values) {
    const std::string path = section_path(application, section);
    HKEY hkey = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, widen(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &hkey, nullptr);
    if (status != ERROR_SUCCESS)
        throw PlatformError("save settings", "HKEY_CURRENT_USER\\" + path,
                            win32::system_message(static_cast<std::uint32_t>(status)));
    // Each written value's earlier state, in the order of writing. A value whose write failed is
    // never added.
    std::vector<Previous> done;
    for (const auto& [key, value] : values) {
        const std::wstring name = widen(key);
        // Read before the write so it can be put back. It is empty when the value did not exist.
        Previous previous{name, win32::read_registry_value(hkey, name)};
        const std::wstring text = widen(value);
        // The size counts the terminating zero. For example, "ab" takes (2 + 1) × 2 = 6 bytes.
        const DWORD size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        status = RegSetValueExW(hkey, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), size);
        if (status != ERROR_SUCCESS) {
            // Undoing from last to first matters when a key appears twice. For k:a then k:b over
            // an old x, the second entry records a, so the restore sets a, then x.
            for (auto it = done.rbegin(); it != done.rend(); ++it) put_back(hkey, *it);
            RegCloseKey(hkey);
            // The message names the value being written, not the key path.
            throw PlatformError("save settings", key, win32::system_message(static_cast<std::uint32_t>(status)));
        }
        done.push_back(std::move(previous));
    }
    RegCloseKey(hkey);
}

}  // namespace vqd
