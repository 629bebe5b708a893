// Listens to the main window's steps and keeps a NodeState of them, so the
// additions learn what the polls and the process watcher found without the
// main window knowing they exist. The node's own account (Node status on)
// arrives through chain_read / chain_failed, from the block poll's read step.
#pragma once

#include "extras/health.h"
#include "extras/main_window_events.h"
#include "extras/node_status.h"
#include "model/scheduler.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vqd {

// Milliseconds since 1970 as the system's clock has them.
std::int64_t system_unix_ms();

class NodeWatch final : public MainWindowEvents {
public:
    // `loop_running` is the loop as it stands when the watch begins: the
    // program may start with it already armed by the stored options.
    // `wall_clock` gives milliseconds since 1970, for what other programs
    // read (the metrics file) and the sync estimate; the scheduler's clock
    // times everything else.
    NodeWatch(const Scheduler& clock, bool loop_running, std::function<std::int64_t()> wall_clock = system_unix_ms);

    const NodeState& state() const { return state_; }
    // Grows by one with every change to the state.
    std::uint64_t revision() const { return revision_; }
    // Told after every change to the state.
    std::function<void()> on_change;

    void poll_read(PollKind kind, const std::string& text) override;
    void poll_failed(PollKind kind, const std::string& reason) override;
    void client_seen(bool running) override;
    void loop_changed(bool running) override;

    // The node's answer to the status command, read with the block poll's log.
    void chain_read(const ChainReading& reading);
    // The status command could not run, or its log could not be read. This
    // says nothing of the node, so it is kept as an Other reading with the
    // system's reason (not as Not reachable), and it is not a poll failure:
    // the block poll itself may have read its number.
    void chain_failed(const std::string& reason);
    // Node status was turned off: its last answer, the estimate and the
    // download's end are forgotten, so nothing shows or judges an old answer.
    void chain_forget();

private:
    void bump();
    void number_read(bool read);

    const Scheduler& clock_;
    std::function<std::int64_t()> wall_clock_;
    NodeState state_;
    std::uint64_t revision_ = 0;
    std::optional<long long> chain_blocks_;  // the last answer's blocks that had any
    bool seen_initial_download_ = false;  // an answer since the watch began said the download goes on
};

}  // namespace vqd
