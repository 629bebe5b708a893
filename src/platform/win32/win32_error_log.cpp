/*
 * Provides the Windows side of the folder error log. It finds the folder under the user's roaming
 * application data and creates it. It appends one line to the log file, opening and closing the
 * file each time. It also copies the line to the console, to redirected standard error, or to the
 * debugger.
 */
#include "platform/win32/win32_error_log.h"

#include "platform/win32/win32_text.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>

namespace vqd {

namespace {

std::string application_data_folder() {
    wchar_t path[MAX_PATH];
    // When the folder cannot be found, the path falls back to ".", the current folder.
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return ".";
    return win32::narrow(path);
}

}  // namespace

std::string Win32ErrorLog::folder() const { return application_data_folder() + "\\" + application_; }

// The result is not checked: an existing folder and a failure look the same here. A folder that
// could not be made shows up when append cannot open the file.
void Win32ErrorLog::make_folder(const std::string& folder) { CreateDirectoryW(win32::widen(folder).c_str(), nullptr); }

std::string Win32ErrorLog::append(const std::string& path, const std::string& line) {
    // FILE_APPEND_DATA sends every write to the end of the file, and OPEN_ALWAYS creates the file
    // the first time. The share flags let other readers and writers keep it open meanwhile.
    HANDLE file = CreateFileW(win32::widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return win32::last_error_message();
    DWORD written = 0;
    const BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    // The error text is taken before CloseHandle, which could change the last error. An empty
    // string means success.
    const std::string reason = ok ? std::string() : win32::last_error_message();
    CloseHandle(file);
    return reason;
}

// To the console when there is one, else to whatever standard error is, else
// to the debugger's output, as a GUI program started from the desktop has none.
void Win32ErrorLog::to_standard_error(const std::string& line) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console handle. WriteConsoleW then writes UTF-16 text, so
    // characters do not pass through the console's code page.
    if (err && err != INVALID_HANDLE_VALUE && GetConsoleMode(err, &mode)) {
        const std::wstring text = win32::widen(line);
        DWORD written = 0;
        WriteConsoleW(err, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    DWORD written = 0;
    // A redirected handle, such as a file or pipe, gets the line's bytes unchanged.
    if (err && err != INVALID_HANDLE_VALUE &&
        WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
        return;
    OutputDebugStringW(win32::widen(line).c_str());
}

}  // namespace vqd
