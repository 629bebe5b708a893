/*
 * Turns the main window's NodeState into three outputs. evaluate_cues judges the health cues from
 * state and time. tooltip_text renders a short tray text from the state and the cues. metrics_text
 * renders the same facts as Prometheus text exposition. No function keeps state between calls;
 * every time is passed in as `now`, in the scheduler's milliseconds.
 */
#include "extras/health.h"

#include "model/plain_text.h"

#include <algorithm>
#include <charconv>

namespace vqd {

// The blanks are trimmed first, so " 812345\r\n" gives 812345. A sign, a point or a blank inside
// the digits gives nothing, and so does an empty log. from_chars refuses a digit run too long for
// long long, such as twenty nines.
std::optional<long long> parse_count(std::string_view log) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!log.empty() && blank(log.front())) log.remove_prefix(1);
    while (!log.empty() && blank(log.back())) log.remove_suffix(1);
    if (log.empty() || !std::all_of(log.begin(), log.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    long long v = 0;
    auto [end, ec] = std::from_chars(log.data(), log.data() + log.size(), v);
    if (ec != std::errc() || end != log.data() + log.size()) return std::nullopt;
    return v;
}

Cues evaluate_cues(const NodeState& node, std::int64_t now, int stale_minutes) {
    Cues cues;
    // Widened before multiplying, so a week (10080) gives 604,800,000 without int overflow.
    const std::int64_t stale_ms = std::int64_t(stale_minutes) * 60000;
    // The loop counts as running only when it also has a start time; the dereferences of
    // loop_started_at below rely on this.
    const bool looping = node.loop_running && node.loop_started_at;
    if (looping) {
        // Example: the loop started at 1,000,000 and the block last changed at 1,500,000, with 30
        // minutes (1,800,000 ms). The cue is raised once now reaches 3,300,000.
        const std::int64_t since = std::max(*node.loop_started_at, node.block_changed_at.value_or(0));
        cues.stale_tip = now - since >= stale_ms;
    } else {
        cues.stale_tip_unjudged = "The poll loop was stopped";
    }

    // Null when Node status is off or no answer has been read yet.
    const ChainReading* chain = node.chain ? &*node.chain : nullptr;
    if (chain && chain->condition == NodeCondition::Starting) {
        // Both cues stay false, with the same reason recorded for each.
        cues.no_peers_unjudged = cues.silent_client_unjudged = "The node is starting";
    } else {
        // An empty optional never equals 0, so a node whose connection count was never read as a
        // number does not raise "no peers".
        cues.no_peers = node.peers_count == 0LL;
        cues.silent_client = node.block_silent || node.peers_silent;
    }

    // When headers are not ahead of blocks, this cue is judged and not raised, with no reason
    // string.
    if (!looping) {
        cues.sync_stalled_unjudged = "The poll loop was stopped";
    } else if (!chain) {
        cues.sync_stalled_unjudged = "The node's status is no longer read";
    } else if (!chain->blocks || !chain->headers) {
        cues.sync_stalled_unjudged = chain->condition == NodeCondition::Starting      ? "The node is starting"
                                     : chain->condition == NodeCondition::Unreachable ? "The node is not reachable"
                                                                                      : "The node's status could not be read";
    } else if (*chain->headers > *chain->blocks) {
        // Safe to dereference: this branch is reached only while looping.
        const std::int64_t since = std::max(*node.loop_started_at, node.chain_blocks_changed_at.value_or(0));
        cues.sync_stalled = now - since >= stale_ms;
    }
    // Carried over unchanged, so the cues compare unequal when the finish time changes.
    cues.download_finished_at = node.download_finished_at;
    return cues;
}

// Negative ages clamp to 0. Example: 12,345,000 ms is 12345 s; 12345 / 3600 = 3 with 1545 s left,
// 1545 / 60 = 25, giving "3 h 25 min".
std::string age_text(std::int64_t ms) {
    const std::int64_t s = std::max<std::int64_t>(ms, 0) / 1000;
    if (s < 60) return std::to_string(s) + " s";
    if (s < 3600) return std::to_string(s / 60) + " min";
    return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
}

namespace {
// Gives "Block 812345, 5 min ago". Before any read it gives "Block not read yet". A read whose
// text holds no count shows "?" in place of the number.
std::string count_line(std::string_view what, const std::string& text, const std::optional<std::int64_t>& at,
                       std::int64_t now) {
    std::string line(what);
    if (!at) return line + " not read yet";
    const auto n = parse_count(text);
    line += ' ';
    line += n ? std::to_string(*n) : std::string("?");
    return line + ", " + age_text(now - *at) + " ago";
}

// A whole number in the C format, whatever the user's locale.
std::string integer_text(long long v) {
    // 24 bytes hold any long long with its sign. If the conversion fails, the result is an empty
    // string.
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, ec == std::errc{} ? end : buf);
}

// Whole milliseconds as seconds: "12", "8.008", "0.5". Counted in integers,
// so the text is exact and never carries a rounding tail or the locale's comma.
std::string seconds_text(std::int64_t ms) {
    // Example: 8008 ms gives "8" and then the digits "008", so "8.008". 500 ms gives the digits
    // "500", trimmed to "5", so "0.5".
    ms = std::max<std::int64_t>(ms, 0);
    std::string out = integer_text(ms / 1000);
    int frac = int(ms % 1000);
    if (frac == 0) return out;
    char digits[3] = {char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10)};
    int n = 3;
    while (digits[n - 1] == '0') --n;
    out += '.';
    out.append(digits, digits + n);
    return out;
}

// A label value: valid UTF-8 (a reader rejects the whole file otherwise),
// with backslash, double quote and line feed escaped.
std::string escape_label(std::string_view v) {
    std::string out;
    while (!v.empty()) {
        // A negative length marks that many bytes as invalid; they are replaced by one U+FFFD and
        // skipped.
        const int n = utf8_sequence(v);
        if (n < 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
            v.remove_prefix(std::size_t(-n));
            continue;
        }
        const char c = v.front();
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else out.append(v.data(), std::size_t(n));
        v.remove_prefix(std::size_t(n));
    }
    return out;
}

// Accumulates the exposition text. `label` must be set before the first sample. family writes the
// HELP and TYPE lines even when no sample follows, so a metric is declared without a value when
// its reading is missing.
struct MetricsWriter {
    std::string out;
    std::string label;
    void family(std::string_view name, std::string_view help, std::string_view type = "gauge") {
        out += "# HELP vqdazer_";
        out += name;
        out += ' ';
        out += help;
        out += "\n# TYPE vqdazer_";
        out += name;
        out += ' ';
        out += type;
        out += '\n';
    }
    void sample(std::string_view name, std::string_view extra_labels, const std::string& value) {
        out += "vqdazer_";
        out += name;
        // extra_labels begins with its own comma and goes inside the braces after the section
        // label.
        out += "{" + label;
        out += extra_labels;
        out += "} ";
        out += value;
        out += '\n';
    }
};

// A fraction as the shortest C-format digits that read back as it, never an exponent.
std::string fraction_text(double v) {
    char buf[64];
    // If the conversion fails, "NaN" is written in place of digits.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return ec == std::errc{} ? std::string(buf, end) : std::string("NaN");
}

// The node's own account, from its latest answer only: a value that answer
// did not give has no sample, never an older one's.
void write_node_status(MetricsWriter& w, const std::optional<ChainReading>& chain) {
    // With no answer, r refers to a default reading, and only the fields set in it produce
    // samples.
    const ChainReading none;
    const ChainReading& r = chain ? *chain : none;
    const NodeCondition c = r.condition;
    // Any other condition writes neither the reachable sample nor the starting sample.
    const bool judged = c == NodeCondition::Synced || c == NodeCondition::Syncing || c == NodeCondition::Starting ||
                        c == NodeCondition::Unreachable;
    w.family("headers", "Header count of the node's last answer.");
    if (r.headers) w.sample("headers", "", integer_text(*r.headers));
    w.family("verification_progress", "The node's estimate of how much of the chain it has verified, 0 to 1.");
    if (r.progress) w.sample("verification_progress", "", fraction_text(*r.progress));
    w.family("initial_block_download", "1 while the node says it is in its initial block download.");
    if (r.initial_download) w.sample("initial_block_download", "", *r.initial_download ? "1" : "0");
    w.family("node_reachable", "1 when the node answered its client (starting included), 0 when it could not be "
                               "reached or refused the client.");
    if (judged) w.sample("node_reachable", "", c == NodeCondition::Unreachable ? "0" : "1");
    w.family("node_starting", "1 while the node answers that it is still starting.");
    if (judged) w.sample("node_starting", "", c == NodeCondition::Starting ? "1" : "0");
    w.family("tip_timestamp_seconds", "Unix time of the node's tip: the block's time where the node gives it, else "
                                      "the median time of the blocks before it.");
    if (r.tip_time) w.sample("tip_timestamp_seconds", "", integer_text(*r.tip_time));
}
}  // namespace

std::string tooltip_text(std::string_view section, const NodeState& node, const Cues& cues, bool cues_on,
                         std::int64_t now, bool node_status_on) {
    std::string t;
    // Each line starts with its line feed, so the section head can be joined in front afterwards.
    t += '\n' + count_line("Block", node.block, node.block_read_at, now);
    t += '\n' + count_line("Peers", node.peers, node.peers_read_at, now);
    t += !node.client_running ? "\nClient not watched yet"
                              : (*node.client_running ? "\nClient running" : "\nClient not running");
    // The flags line appears only with cues on and at least one cue raised, e.g. "! STALE TIP NO
    // PEERS".
    if (cues_on && cues.any()) {
        std::string flags;
        if (cues.stale_tip) flags += " STALE TIP";
        if (cues.no_peers) flags += " NO PEERS";
        if (cues.silent_client) flags += " SILENT CLIENT";
        if (cues.sync_stalled) flags += " SYNC STALLED";
        t += "\n!" + flags;
    }
    std::string head(section);
    if (node_status_on && node.chain) {
        // The status line takes what room the other lines leave.
        const std::size_t used = utf16_length(head) + 1 + utf16_length(t);
        head += '\n' + status_line(*node.chain, kTooltipMaxChars > used ? kTooltipMaxChars - used : 0);
    }
    return head + t;
}

std::string metrics_text(std::string_view section, const NodeState& node, const Cues& cues, bool cues_on,
                         std::int64_t now, bool node_status_on) {
    MetricsWriter w;
    // Escaped once; the same label is then reused by every sample.
    w.label = "section=\"" + escape_label(section) + "\"";
    const auto block = parse_count(node.block);
    const auto peers = parse_count(node.peers);
    w.family("blocks", "Block count the node's client last reported.");
    // The count needs both a read and a number in it. The age below needs only the read, so a log
    // with no number still reports how old it is.
    if (node.block_read_at && block) w.sample("blocks", "", integer_text(*block));
    w.family("blocks_age_seconds", "Seconds from the last block count read to the writing of this file.");
    if (node.block_read_at) w.sample("blocks_age_seconds", "", seconds_text(now - *node.block_read_at));
    w.family("connections", "Connection count the node's client last reported.");
    if (node.peers_read_at && peers) w.sample("connections", "", integer_text(*peers));
    w.family("connections_age_seconds", "Seconds from the last connection count read to the writing of this file.");
    if (node.peers_read_at) w.sample("connections_age_seconds", "", seconds_text(now - *node.peers_read_at));
    w.family("client_running", "1 while the node's command-line client process runs, 0 when it does not.");
    if (node.client_running) w.sample("client_running", "", *node.client_running ? "1" : "0");
    w.family("poll_loop_running", "1 while the 60-second poll loop runs.");
    w.sample("poll_loop_running", "", node.loop_running ? "1" : "0");
    // All four cues are written as 0 or 1, so a cue that ends shows 0 rather than vanishing.
    if (cues_on) {
        w.family("health_cue", "1 while a health cue is raised.");
        w.sample("health_cue", ",cue=\"stale_tip\"", cues.stale_tip ? "1" : "0");
        w.sample("health_cue", ",cue=\"no_peers\"", cues.no_peers ? "1" : "0");
        w.sample("health_cue", ",cue=\"silent_client\"", cues.silent_client ? "1" : "0");
        w.sample("health_cue", ",cue=\"sync_stalled\"", cues.sync_stalled ? "1" : "0");
    }
    w.family("last_read_timestamp_seconds", "Unix time of the last poll that read a number.");
    // Wall-clock milliseconds written as seconds with an exact fraction.
    if (node.last_number_unix_ms) w.sample("last_read_timestamp_seconds", "", seconds_text(*node.last_number_unix_ms));
    w.family("poll_failures_total", "Polls whose log held no number or whose command could not run.", "counter");
    w.sample("poll_failures_total", "", integer_text(static_cast<long long>(node.poll_failures)));
    // The node's own account comes last and only with Node status on.
    if (node_status_on) write_node_status(w, node.chain);
    return w.out;
}

}  // namespace vqd
