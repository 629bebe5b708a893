#include "frontend/win32/scheduler_driver.h"

#include <algorithm>

namespace vqd::win32ui {

namespace {
constexpr UINT_PTR kTimerId = 1;
constexpr wchar_t kClassName[] = L"VQD_SCHEDULER_DRIVER";

HWND make_window(WNDPROC procedure) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);  // fails harmlessly when a second driver registers again
    return CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}
}  // namespace

SchedulerDriver::SchedulerDriver(Scheduler& scheduler) : window_(make_window(procedure)), driver_(scheduler, *this) {
    if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    driver_.arm();
}

SchedulerDriver::~SchedulerDriver() {
    if (window_) {
        KillTimer(window_, kTimerId);
        DestroyWindow(window_);
        window_ = nullptr;
    }
}

void SchedulerDriver::ring_in(int ms) {
    // SetTimer raises anything shorter to its minimum (10 ms); a tick that
    // comes a little early finds nothing due and arms again.
    if (window_) SetTimer(window_, kTimerId, static_cast<UINT>(std::max<int>(ms, USER_TIMER_MINIMUM)), nullptr);
}

void SchedulerDriver::silence() {
    if (window_) KillTimer(window_, kTimerId);
}

LRESULT CALLBACK SchedulerDriver::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER && wparam == kTimerId) {
        KillTimer(window, kTimerId);  // one ring an arming
        auto* self = reinterpret_cast<SchedulerDriver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self) self->driver_.drive();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace vqd::win32ui
