// The Node window: what the node says of itself (synced, or how far behind
// and for how long still; starting; not reachable), its peers, when each was
// read, and its history as a picture. It opens from the tray's menu and the
// title band's (beside "Extras..."), is not modal, changes nothing, and is
// brought up to date by the monitor's one-second tick.
#pragma once

#include "model/window.h"

#include <cstdint>
#include <span>

namespace vqd {

class ExtrasMonitor;

class NodeWindow final : public Window {
public:
    NodeWindow(Scheduler& scheduler, ExtrasMonitor& monitor);

    static std::span<const ControlDesign> inventory();

    void load() override;
    // Shows the node as the monitor knows it now; the picture is rebuilt only
    // when the history grew, the span changed or a minute passed.
    void refresh();
    bool showing_week() const { return week_; }

    // --- Handlers ---
    void SPAN_BUTTON_Click();
    void CLOSE_BUTTON_Click();

    void handler_failed(Control* control, const std::string& event, const std::exception& error) override;

private:
    void draw_chart();

    ExtrasMonitor& monitor_;
    bool week_ = false;
    std::uint64_t drawn_revision_ = ~std::uint64_t{0};
    std::int64_t drawn_minute_ = -1;
};

}  // namespace vqd
