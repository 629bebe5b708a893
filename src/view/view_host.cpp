/*
 * Keeps one top-level view for each open window model, made by the front end's factory. A view
 * whose model closed is handed to the retirer, because that view is still on the call stack.
 */
#include "view/view_host.h"

#include <algorithm>

namespace vqd::view {

ViewHost::ViewHost(Scheduler& scheduler, Later later, MakeView make_view)
    : make_view_(std::move(make_view)), retired_(scheduler, std::move(later)) {}

ViewHost::~ViewHost() {
    // Open views are destroyed first; whatever was retired is then released at once, without
    // waiting for the event loop.
    views_.clear();
    retired_.release_all();
}

WindowCore* ViewHost::view_of(const Window& model) const {
    for (const auto& v : views_)
        if (&v->model() == &model && !v->closed()) return v.get();
    return nullptr;
}

void ViewHost::open(Window& model) {
    if (model.closed()) return;
    if (WindowCore* view = view_of(model)) {
        view->bring_to_front();
        return;
    }
    std::unique_ptr<WindowCore> view = make_view_(model);
    view->set_status_hint(hint_);
    WindowCore* raw = view.get();
    view->on_closed = [this, raw] {
        auto it = std::find_if(views_.begin(), views_.end(), [raw](const auto& v) { return v.get() == raw; });
        // A view already removed from the list is ignored, so a second close report for it does
        // nothing.
        if (it == views_.end()) return;
        std::unique_ptr<WindowCore> closed = std::move(*it);
        views_.erase(it);
        retired_.retire(std::move(closed));
    };
    views_.push_back(std::move(view));
    raw->show();
}

}  // namespace vqd::view
