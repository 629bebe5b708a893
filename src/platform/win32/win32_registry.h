// Values of the registry, read by one reader for every service that keeps
// something there (the settings, the start-up entry).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace vqd::win32 {

// A value as the registry holds it: its type and its bytes.
struct RegistryValue {
    DWORD type = 0;
    std::vector<BYTE> bytes;

    // The text of a REG_SZ or REG_EXPAND_SZ value, without the terminating
    // zeros the stored size may or may not count; nothing for other types.
    std::optional<std::wstring> text() const;
};

// The value `name` under `key`; nothing when the key is null or the value
// absent or unreadable.
std::optional<RegistryValue> read_registry_value(HKEY key, const std::wstring& name);

}  // namespace vqd::win32
