#include "platform/win32/win32_topmost.h"

#include <windows.h>

#include <vector>

namespace vqd {

namespace {

void set_flag(HWND window, bool topmost) {
    // SWP_NOACTIVATE as well: the attribute changes, the focus stays where it is.
    SetWindowPos(window, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

bool topmost_flag(HWND window) { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

}  // namespace

std::uintptr_t Win32Topmost::foreground_window() {
    return reinterpret_cast<std::uintptr_t>(GetForegroundWindow());
}

// Windows keeps the windows a window owns above it: made topmost, or raised,
// it takes them along. Wine under a window manager restacks each window
// alone, and the always-on-top tick (which takes the open settings window,
// the foreground one, off the top layer and lifts the main window) would bury
// the settings window under the main window. So an owned window of ours does
// not leave its topmost owner's layer, and what a window of ours owns is set
// after it, which lifts it above its owner again. Another program's window
// only has its attribute set.
void Win32Topmost::set_topmost(std::uintptr_t window, bool topmost) {
    HWND w = reinterpret_cast<HWND>(window);
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId() && !topmost)
        if (HWND owner = GetWindow(w, GW_OWNER); owner && topmost_flag(owner)) return;
    set_flag(w, topmost);
    if (process != GetCurrentProcessId()) return;
    std::vector<HWND> owned{w};
    EnumThreadWindows(
        thread,
        [](HWND each, LPARAM data) -> BOOL {
            auto& list = *reinterpret_cast<std::vector<HWND>*>(data);
            if (IsWindowVisible(each) && GetWindow(each, GW_OWNER) == list.front()) list.push_back(each);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&owned));
    for (std::size_t i = 1; i < owned.size(); ++i) set_flag(owned[i], topmost);
}

}  // namespace vqd
