// Real time for the scheduler on the Win32 message loop: the driver of
// view/driver.h with a one-shot SetTimer timer as its alarm.
//
// The timer belongs to a message-only window; when it rings it is killed and
// the driver runs what is due and arms it again. WM_TIMER keeps arriving
// inside the system's own modal loops (a window being dragged), so the
// program's timers go on ticking there too.
#pragma once

#include "model/scheduler.h"
#include "view/driver.h"

#include <windows.h>

namespace vqd::win32ui {

class SchedulerDriver final : private view::Alarm {
public:
    explicit SchedulerDriver(Scheduler& scheduler);
    ~SchedulerDriver() override;
    SchedulerDriver(const SchedulerDriver&) = delete;
    SchedulerDriver& operator=(const SchedulerDriver&) = delete;

    Scheduler& scheduler() const { return driver_.scheduler(); }
    // Run everything due now (nothing while a handler runs), then arm the timer.
    void drive() { driver_.drive(); }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void ring_in(int ms) override;
    void silence() override;

    HWND window_ = nullptr;
    view::Driver driver_;
};

}  // namespace vqd::win32ui
