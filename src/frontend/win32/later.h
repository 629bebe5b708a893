// The event loop's one-shot timer the view core, its host and the driver ring
// with (view/retirer.h, view/driver.h).
#pragma once

#include <functional>

namespace vqd::win32ui {

// `fn` runs from the message loop `ms` milliseconds from now (0: once the
// messages queued before it are handled), never inside this call. Only on the
// thread of the windows. WM_TIMER keeps arriving inside the system's own
// modal loops (a window being dragged), so the program's timers go on ticking
// there too. SetTimer raises anything shorter than its minimum (10 ms).
void later(int ms, std::function<void()> fn);

}  // namespace vqd::win32ui
