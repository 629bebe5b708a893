// Listens to the main window's steps and keeps a NodeState of them, so the
// additions learn what the polls and the process watcher found without the
// main window knowing they exist.
#pragma once

#include "extras/health.h"
#include "extras/main_window_events.h"
#include "model/scheduler.h"

#include <cstdint>
#include <functional>

namespace vqd {

class NodeWatch final : public MainWindowEvents {
public:
    // `loop_running` is the loop as it stands when the watch begins: the
    // program may start with it already armed by the stored options.
    NodeWatch(const Scheduler& clock, bool loop_running);

    const NodeState& state() const { return state_; }
    // Grows by one with every change to the state.
    std::uint64_t revision() const { return revision_; }
    // Told after every change to the state.
    std::function<void()> on_change;

    void poll_read(PollKind kind, const std::string& text) override;
    void poll_failed(PollKind kind, const std::string& reason) override;
    void client_seen(bool running) override;
    void loop_changed(bool running) override;

private:
    void bump();

    const Scheduler& clock_;
    NodeState state_;
    std::uint64_t revision_ = 0;
};

}  // namespace vqd
