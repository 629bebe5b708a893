/*
 * Reads a registry value's type and raw bytes with two queries: the first asks for the size, the
 * second fetches the data. It turns string-typed values back into text, without their terminating
 * zeros.
 */
#include "platform/win32/win32_registry.h"

#include <cstring>

namespace vqd::win32 {

std::optional<std::wstring> RegistryValue::text() const {
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // Integer division drops an odd trailing byte. For example, 7 bytes give 3 wide characters.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

std::optional<RegistryValue> read_registry_value(HKEY key, const std::wstring& name) {
    if (!key) return std::nullopt;
    RegistryValue v;
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &v.type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    v.bytes.resize(size);
    if (RegQueryValueExW(key, name.c_str(), nullptr, &v.type, v.bytes.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The second query may report fewer bytes than the first, so the buffer is cut to what was
    // actually written.
    v.bytes.resize(size);
    return v;
}

}  // namespace vqd::win32
