// What the additions know about the node, read from the main window as it
// works, and what they make of it: the health cues, the tray tooltip and the
// metrics file's text. Nothing here touches a toolkit, a file or the store.
#pragma once

#include "extras/node_status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vqd {

// The node as the main window last saw it. Times are the scheduler's
// milliseconds.
struct NodeState {
    std::string block;  // the block count box's text after its last read
    std::optional<std::int64_t> block_read_at;
    std::optional<std::int64_t> block_changed_at;  // the count last read as a new number
    std::optional<long long> block_count;          // the last count read as a number
    std::string peers;
    std::optional<std::int64_t> peers_read_at;
    std::optional<bool> client_running;  // nullopt until the watcher first looked
    bool loop_running = false;
    std::optional<std::int64_t> loop_started_at;
    bool block_silent = false;  // the latest block poll found an empty or non-numeric log
    bool peers_silent = false;  // likewise for the connection poll
    // The last connection count read as a number: an empty or failed read says
    // nothing about the node's peers, so it leaves this as it was.
    std::optional<long long> peers_count;
    // The wall clock (milliseconds since 1970) when a poll last read a number.
    std::optional<std::int64_t> last_number_unix_ms;
    // Polls (either kind) whose log held no number or whose command could not run.
    std::uint64_t poll_failures = 0;

    // The node's own account (Node status on), read with the block poll.
    std::optional<ChainReading> chain;
    std::optional<std::int64_t> chain_read_at;
    std::optional<std::int64_t> chain_blocks_changed_at;  // an answer's blocks last differed from the one before
    // When an answer said the initial download was over after an earlier one
    // (since the watch began) said it was not.
    std::optional<std::int64_t> download_finished_at;
    SyncEstimate estimate;
};

// A count as the client writes it: digits, with blanks and line ends around them.
std::optional<long long> parse_count(std::string_view log);

// A cue is raised, or not on evidence, or not judged at all for a reason
// (the poll loop was stopped, the node is starting): a raised cue that goes
// to the last state has ended, not recovered, and says why.
struct Cues {
    bool stale_tip = false;
    bool no_peers = false;
    bool silent_client = false;
    bool sync_stalled = false;
    // Why each cue is not judged now; empty while it is.
    std::string stale_tip_unjudged;
    std::string no_peers_unjudged;
    std::string silent_client_unjudged;
    std::string sync_stalled_unjudged;
    // The node finished its initial download here (scheduler ms), and its
    // latest answer still says so.
    std::optional<std::int64_t> download_finished_at;
    bool any() const { return stale_tip || no_peers || silent_client || sync_stalled; }
    friend bool operator==(const Cues&, const Cues&) = default;
};

inline constexpr int kDefaultStaleMinutes = 30;

// The cues at `now`. Stale tip counts from the later of the loop's start and
// the last new block count, so a loop just started is never stale at once;
// sync stalled likewise from the last answer whose blocks moved, while the
// answer has headers ahead of blocks. A node that answers that it is starting
// raises neither "no peers" nor "silent client": its client is silent and its
// peers are few because it starts, not because something is wrong.
Cues evaluate_cues(const NodeState& node, std::int64_t now, int stale_minutes);

// "12 s", "5 min", "3 h 20 min".
std::string age_text(std::int64_t ms);

// The tray icon's tooltip: short enough for the Windows notification area's
// 127 characters with a section name of ordinary length. With Node status on
// and an answer read, the line under the section is the node's status, its
// message cut to fit.
inline constexpr std::size_t kTooltipMaxChars = 127;
std::string tooltip_text(std::string_view section, const NodeState& node, const Cues& cues, bool cues_on,
                         std::int64_t now, bool node_status_on = false);

// The metrics file: Prometheus text exposition, every sample labelled with the
// section, ages counted at `now`. The node's own account is written with
// Node status on, from its latest answer.
std::string metrics_text(std::string_view section, const NodeState& node, const Cues& cues, bool cues_on,
                         std::int64_t now, bool node_status_on = false);

}  // namespace vqd
