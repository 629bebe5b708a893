#include "extras/node_watch.h"

namespace vqd {

NodeWatch::NodeWatch(const Scheduler& clock, bool loop_running) : clock_(clock) {
    if (loop_running) {
        state_.loop_running = true;
        state_.loop_started_at = clock_.now();
    }
}

void NodeWatch::bump() {
    ++revision_;
    if (on_change) on_change();
}

void NodeWatch::poll_read(PollKind kind, const std::string& text) {
    const std::int64_t now = clock_.now();
    const auto count = parse_count(text);
    if (kind == PollKind::Block) {
        if (count && count != parse_count(state_.block)) state_.block_changed_at = now;
        state_.block = text;
        state_.block_read_at = now;
        state_.block_silent = !count;
    } else {
        state_.peers = text;
        state_.peers_read_at = now;
        state_.peers_silent = !count;
    }
    bump();
}

void NodeWatch::poll_failed(PollKind kind, const std::string&) {
    // A failed poll keeps the last count and its age: only the cue learns of it.
    (kind == PollKind::Block ? state_.block_silent : state_.peers_silent) = true;
    bump();
}

void NodeWatch::client_seen(bool running) {
    if (state_.client_running == running) return;
    state_.client_running = running;
    bump();
}

void NodeWatch::loop_changed(bool running) {
    state_.loop_running = running;
    if (running) state_.loop_started_at = clock_.now();
    bump();
}

}  // namespace vqd
