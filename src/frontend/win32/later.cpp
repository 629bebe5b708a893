#include "frontend/win32/later.h"

#include <windows.h>

#include <map>

namespace vqd::win32ui {

namespace {

constexpr wchar_t kLaterClassName[] = L"VQD_LATER";
// A function due at the loop's next turn: a posted message, which comes
// before the timers that are due.
constexpr UINT kRunPosted = WM_APP + 1;

// The functions waiting for their time, by timer id (the same ids for the
// posted ones), on a message-only window of their own.
struct Pending {
    HWND window = nullptr;
    UINT_PTR next_id = 1;
    std::map<UINT_PTR, std::function<void()>> functions;

    static Pending& get() {
        static Pending pending;
        return pending;
    }

    void run(UINT_PTR id) {
        const auto it = functions.find(id);
        if (it == functions.end()) return;
        // Taken out first: the function may ask for later runs itself.
        std::function<void()> fn = std::move(it->second);
        functions.erase(it);
        fn();
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_TIMER) {
            KillTimer(window, wparam);
            get().run(wparam);
            return 0;
        }
        if (message == kRunPosted) {
            get().run(wparam);
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    HWND ensure_window() {
        if (window) return window;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kLaterClassName;
        RegisterClassExW(&wc);
        window = CreateWindowExW(0, kLaterClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        return window;
    }
};

}  // namespace

void later(int ms, std::function<void()> fn) {
    Pending& pending = Pending::get();
    HWND window = pending.ensure_window();
    if (!window) return;
    const UINT_PTR id = pending.next_id++;
    pending.functions.emplace(id, std::move(fn));
    const bool queued = ms <= 0 ? PostMessageW(window, kRunPosted, id, 0) != FALSE
                                : SetTimer(window, id, static_cast<UINT>(ms), nullptr) != 0;
    if (!queued) pending.functions.erase(id);
}

}  // namespace vqd::win32ui
