// Top-level windows the program opens (view/view_host.h), as Win32 views, and
// the event loop's one-shot timer the view core defers its releases with.
#pragma once

#include "model/window.h"
#include "view/view_host.h"

#include <functional>

namespace vqd::win32ui {

class FontCache;
class SchedulerDriver;
class WindowView;

// `fn` runs from the message loop `ms` milliseconds from now (0: once the
// messages queued before it are handled), never inside this call
// (view/retirer.h). Only on the thread of the windows.
void later(int ms, std::function<void()> fn);

class ViewHost {
public:
    ViewHost(SchedulerDriver& driver, FontCache& fonts);

    // Shows an open model's window, or brings its window to the front.
    void open(Window& model) { host_.open(model); }
    // The view of a model while its window is open, else nullptr.
    WindowView* view_of(const Window& model) const;

private:
    view::ViewHost host_;
};

}  // namespace vqd::win32ui
