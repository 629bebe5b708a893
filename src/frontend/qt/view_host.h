// Top-level windows the program opens (view/view_host.h), as Qt views.
#pragma once

#include "frontend/qt/window_view.h"
#include "view/view_host.h"

#include <QString>

namespace vqd::qt {

class ViewHost {
public:
    explicit ViewHost(Scheduler& scheduler);

    // Shows an open model's window, or brings its window to the front.
    void open(Window& model) { host_.open(model); }
    // The view of a model while its window is open, else nullptr.
    WindowView* view_of(const Window& model) const { return static_cast<WindowView*>(host_.view_of(model)); }
    // Shown on each new window's status strip, like the main window's.
    void set_status_hint(const QString& hint) { status_hint_ = hint; }

private:
    QString status_hint_;
    view::ViewHost host_;
};

}  // namespace vqd::qt
