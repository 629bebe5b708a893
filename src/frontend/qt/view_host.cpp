/*
 * Wraps the generic view host so each window it opens becomes a WindowView showing the current
 * status hint.
 */
#include "frontend/qt/view_host.h"

namespace vqd::qt {

ViewHost::ViewHost(Scheduler& scheduler)
    : host_(scheduler, later, [this](Window& model) {
          auto view = std::make_unique<WindowView>(model);
          view->set_status_hint(status_hint_);
          return view;
      }) {}

}  // namespace vqd::qt
