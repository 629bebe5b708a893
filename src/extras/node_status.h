// The node's own account of itself, read through its client's
// `getblockchaininfo` (whose command file also takes the client's error
// stream), and what the additions make of a run of such readings: synced or
// how far behind and for how long still, starting, or not reachable.
// Pure: no toolkit, no file, no clock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vqd {

enum class NodeCondition {
    Unknown,      // nothing read yet
    Synced,       // answered, initial download over, blocks caught up with headers
    Syncing,      // answered, still in its initial download or blocks behind headers
    Starting,     // "error code: -28": the node answers that it is still starting
    Unreachable,  // the client could not reach the node, or was refused
    Other,        // anything else the client wrote: shown as it stands
};

// "Synced", "Syncing", "Starting", "Not reachable", "Unknown", "Other".
std::string_view condition_name(NodeCondition c);

// One answer of the client, as its log holds it (standard output and error).
struct ChainReading {
    NodeCondition condition = NodeCondition::Unknown;
    std::optional<long long> blocks;
    std::optional<long long> headers;
    std::optional<double> progress;  // verificationprogress, 0 to 1
    std::optional<bool> initial_download;
    // The tip's time in seconds since 1970: the answer's `time` where the node
    // gives one, else its `mediantime`, and which of the two it was.
    std::optional<std::int64_t> tip_time;
    bool tip_time_is_median = false;
    // The client's or the node's own words, for Starting, Unreachable and
    // Other (trimmed, at most a few lines); empty otherwise.
    std::string message;
    friend bool operator==(const ChainReading&, const ChainReading&) = default;
};

// Reads a log of `getblockchaininfo ... 2>&1` (JSON parsed with a JSON
// library, never by hand). Never throws.
ChainReading parse_chain_reading(std::string_view log);

// Progress as a person reads it: truncated to one decimal, never rounded up,
// so a node that is not done never shows "100.0 %" ("87.3 %").
std::string progress_text(double progress);

// A count with its thousands grouped by commas, whatever the user's locale: "412,000".
std::string grouped_count(long long n);

// The reading in one line, for the tray's tooltip and the Node window:
// "Synced", "Syncing 87.3 % – 412,000 of 820,000 blocks",
// "Starting: Verifying blocks...", "Not reachable: Could not connect to the
// server 127.0.0.1:19561", "Other: <the first line of what the client wrote>".
// Only the first line of a message is used; `max_message` bounds it (in
// characters as Windows counts them), cut with "…".
std::string status_line(const ChainReading& r, std::size_t max_message = std::size_t(-1));

// The time left to catch up, estimated from the panel's own readings (time,
// blocks) and smoothed so that it does not jump from reading to reading.
// Shown only once meaningful: enough readings spread over enough time, blocks
// moving, headers ahead.
class SyncEstimate {
public:
    void add(std::int64_t unix_ms, long long blocks, long long headers);
    void reset();
    // Milliseconds left, or nothing when not meaningful yet.
    std::optional<std::int64_t> remaining_ms() const;

private:
    struct Point {
        std::int64_t at;
        long long blocks;
    };
    std::optional<Point> first_;  // the run of readings the rate is taken from began here
    std::optional<Point> last_;   // the last reading the rate took in
    int points_ = 0;
    std::int64_t moved_at_ = 0;   // when blocks last moved
    std::optional<double> smoothed_rate_;  // blocks per millisecond
    long long headers_ = 0;
    long long blocks_ = 0;
};

// One row of the history file: every reading the panel made.
struct HistoryRow {
    std::int64_t unix_seconds = 0;
    std::optional<long long> blocks;
    std::optional<long long> headers;
    std::optional<long long> peers;
    std::optional<double> progress;
    NodeCondition condition = NodeCondition::Unknown;
    friend bool operator==(const HistoryRow&, const HistoryRow&) = default;
};

// The history file: CSV with a header line, numbers in the C format whatever
// the user's locale, an empty field for a value not read.
//   "time,blocks,headers,peers,progress,status"
std::string history_header();
std::string history_line(const HistoryRow& row);  // without its line end
// The whole file: the header and every row, each line ended by "\n".
std::string history_text(const std::vector<HistoryRow>& rows);
// Reads what a history file holds: the header is checked, a torn or malformed
// line (a crash while appending) is skipped without losing any row around it.
std::vector<HistoryRow> parse_history(std::string_view text);
// The history keeps a bounded span: rows older than a week before the newest,
// and beyond kHistoryMaxRows, are dropped (oldest first).
inline constexpr std::size_t kHistoryMaxRows = 10080;
inline constexpr std::int64_t kHistorySpanSeconds = 7 * 24 * 3600;
void trim_history(std::vector<HistoryRow>& rows);

}  // namespace vqd
