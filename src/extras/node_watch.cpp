/*
 * Turns main-window steps (a poll's log or failure, the client seen, the loop switched) and
 * status-command answers into changes to one NodeState, each ended by bump. The scheduler's now
 * stamps ages and change times; wall_clock stamps the last number read and feeds the sync
 * estimate.
 */
#include "extras/node_watch.h"

#include <chrono>

namespace vqd {

std::int64_t system_unix_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

NodeWatch::NodeWatch(const Scheduler& clock, bool loop_running, std::function<std::int64_t()> wall_clock)
    : clock_(clock), wall_clock_(std::move(wall_clock)) {
    // Only a loop already running gets a start time here.
    if (loop_running) {
        state_.loop_running = true;
        state_.loop_started_at = clock_.now();
    }
}

void NodeWatch::bump() {
    ++revision_;
    if (on_change) on_change();
}

void NodeWatch::number_read(bool read) {
    // Both poll kinds share this: a read stamps wall-clock time, anything else adds one to
    // poll_failures, which is never reset here.
    if (read) state_.last_number_unix_ms = wall_clock_();
    else ++state_.poll_failures;
}

void NodeWatch::poll_read(PollKind kind, const std::string& text) {
    const std::int64_t now = clock_.now();
    const auto count = parse_count(text);
    if (kind == PollKind::Block) {
        // Compared with the last number read, so that an empty log in between
        // does not make the same count look new.
        if (count && count != state_.block_count) state_.block_changed_at = now;
        if (count) state_.block_count = count;
        // A log without a count still replaces the text and marks the poll silent; block_count
        // keeps the last number.
        state_.block = text;
        state_.block_read_at = now;
        state_.block_silent = !count;
    } else {
        state_.peers = text;
        state_.peers_read_at = now;
        state_.peers_silent = !count;
        if (count) state_.peers_count = count;
    }
    number_read(count.has_value());
    bump();
}

void NodeWatch::poll_failed(PollKind kind, const std::string&) {
    // A failed poll keeps the last count and its age: only the cue learns of it.
    (kind == PollKind::Block ? state_.block_silent : state_.peers_silent) = true;
    number_read(false);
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

void NodeWatch::chain_read(const ChainReading& reading) {
    const std::int64_t now = clock_.now();
    // Blocks 100, then an answer without blocks, then 100 again: chain_blocks_ still holds 100, so
    // the change time stays put.
    if (reading.blocks && reading.blocks != chain_blocks_) state_.chain_blocks_changed_at = now;
    if (reading.blocks) chain_blocks_ = reading.blocks;
    // A finish time needs a true answer followed later by a false one; a node whose first answer
    // already says false never gets one.
    if (reading.initial_download == true) {
        seen_initial_download_ = true;
        state_.download_finished_at.reset();
    } else if (reading.initial_download == false && seen_initial_download_) {
        seen_initial_download_ = false;
        state_.download_finished_at = now;
    }
    if (reading.blocks && reading.headers) state_.estimate.add(wall_clock_(), *reading.blocks, *reading.headers);
    else state_.estimate.reset();  // the node restarted or is away: its next pace is its own
    state_.chain = reading;
    state_.chain_read_at = now;
    bump();
}

void NodeWatch::chain_failed(const std::string& reason) {
    ChainReading r;
    r.condition = NodeCondition::Other;
    // Through chain_read, the absent blocks reset the estimate and no download change is seen.
    r.message = "The status command failed: " + reason;
    chain_read(r);
}

void NodeWatch::chain_forget() {
    state_.chain.reset();
    state_.chain_read_at.reset();
    state_.chain_blocks_changed_at.reset();
    state_.download_finished_at.reset();
    state_.estimate.reset();
    chain_blocks_.reset();
    // So a false answer after Node status is turned back on cannot stamp a finish time.
    seen_initial_download_ = false;
    bump();
}

}  // namespace vqd
