#include "platform/win32/win32_file_trust.h"

#include "platform/win32/win32_text.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace vqd::win32 {

namespace {

constexpr const char* kUseOwnFolder = "; use a folder of your own";

// The groups every other account on the machine belongs to.
constexpr struct {
    WELL_KNOWN_SID_TYPE type;
    const char* name;
} kEveryoneElse[] = {
    {WinWorldSid, "Everyone"},
    {WinBuiltinUsersSid, "Users"},
    {WinAuthenticatedUserSid, "Authenticated Users"},
};

bool trusted_owner(PSID owner, PSID user) {
    return EqualSid(owner, user) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
           IsWellKnownSid(owner, WinLocalSystemSid);
}

// The group of kEveryoneElse that `sid` is, or nullptr.
const char* everyone_else(PSID sid) {
    for (const auto& group : kEveryoneElse)
        if (IsWellKnownSid(sid, group.type)) return group.name;
    return nullptr;
}

std::string account_name(PSID sid) {
    wchar_t name[256], domain[256];
    DWORD name_size = 256, domain_size = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use))
        return narrow(domain_size ? std::wstring(domain) + L"\\" + name : std::wstring(name));
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return "an unknown account";
    std::string out = narrow(text);
    LocalFree(text);
    return out;
}

// The rights that let their holder change what the object holds or who may.
DWORD changing_rights(bool folder) {
    const DWORD own = FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER | DELETE;
    // In a folder FILE_WRITE_DATA is FILE_ADD_FILE; FILE_APPEND_DATA is
    // FILE_ADD_SUBDIRECTORY, which adds folders but replaces no file.
    return folder ? (FILE_ADD_FILE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | DELETE) : own;
}

}  // namespace

std::optional<std::string> others_may_change(PSECURITY_DESCRIPTOR descriptor, PSID user, bool folder) {
    const std::string whose = folder ? "its folder" : "it";
    const std::string advice = folder ? kUseOwnFolder : "; let only yourself write it";
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner)
        return whose + " has no owner" + kUseOwnFolder;
    if (!trusted_owner(owner, user)) return whose + " belongs to " + account_name(owner) + kUseOwnFolder;

    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return whose + " cannot be read" + advice;
    if (!present || !dacl) return whose + " has no access list, so everyone may change it" + advice;

    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    DWORD denied = 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) continue;
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // for what the folder holds, not for itself
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE) continue;
        // Both kinds share their layout: header, mask, then the SID.
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        const char* group = everyone_else(&ace->SidStart);
        if (!group) continue;
        DWORD mask = ace->Mask;
        MapGenericMask(&mask, &mapping);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            denied |= mask;
            continue;
        }
        if (mask & ~denied & changing_rights(folder))
            return whose + " lets " + group + (folder ? " write or replace its files" : " write or replace it") + advice;
    }
    return std::nullopt;
}

namespace {

// The running account's SID, in `buffer`.
PSID running_user(std::vector<BYTE>& buffer) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    buffer.resize(size);
    const bool known = size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    return known ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid : nullptr;
}

// "C:\x" for "C:\x\y.BAT", "C:\" for "C:\y.BAT", "." for "y.BAT".
std::wstring folder_of(const std::wstring& file) {
    const auto slash = file.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L".";
    if (slash == 0 || file[slash - 1] == L':') return file.substr(0, slash + 1);
    return file.substr(0, slash);
}

}  // namespace

std::optional<std::string> command_file_refusal(const std::string& path) {
    std::vector<BYTE> user_buffer;
    PSID user = running_user(user_buffer);
    if (!user) return std::string("the running account cannot be known") + kUseOwnFolder;

    const std::wstring file = widen(path);
    const std::wstring folder = folder_of(file);
    for (const auto& [object, is_folder] : {std::pair{file, false}, std::pair{folder, true}}) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        const DWORD read = GetNamedSecurityInfoW(object.c_str(), SE_FILE_OBJECT,
                                                 OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                                                 nullptr, nullptr, nullptr, &descriptor);
        if (read == ERROR_FILE_NOT_FOUND || read == ERROR_PATH_NOT_FOUND) return std::nullopt;
        // Where the owner and access list cannot be read, nobody can say who
        // else may change the file. (A filesystem that keeps none, FAT, answers
        // with no access list, which lets everyone change everything.)
        if (read != ERROR_SUCCESS)
            return std::string(is_folder ? "its folder's" : "its") + " owner and access list cannot be read (" +
                   system_message(read) + ")" + kUseOwnFolder;
        auto fault = others_may_change(descriptor, user, is_folder);
        LocalFree(descriptor);
        if (fault) return fault;
    }
    return std::nullopt;
}

}  // namespace vqd::win32
