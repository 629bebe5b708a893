// Gives a window model a top-level view of its own and lets it go when the
// model closes, the same on every front end; knows no window by name.
#pragma once

#include "view/retirer.h"
#include "view/window_core.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vqd::view {

class ViewHost {
public:
    // How the front end makes a top-level view of a model.
    using MakeView = std::function<std::unique_ptr<WindowCore>(Window& model)>;

    ViewHost(Scheduler& scheduler, Later later, MakeView make_view);
    ~ViewHost();
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;

    // Shows an open model's window, or brings its window to the front.
    void open(Window& model);
    // The view of a model while its window is open, else nullptr.
    WindowCore* view_of(const Window& model) const;
    // Given to each new window, like the main window's (WindowCore::set_status_hint).
    void set_status_hint(std::string hint) { hint_ = std::move(hint); }

private:
    MakeView make_view_;
    std::string hint_;
    std::vector<std::unique_ptr<WindowCore>> views_;
    Retirer retired_;
};

}  // namespace vqd::view
