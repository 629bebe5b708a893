#include "extras/node_status.h"

#include "model/plain_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vqd {

namespace {

std::string integer_text(long long v) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, ec == std::errc{} ? end : buf);
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if ((s[i] | 0x20) != (prefix[i] | 0x20)) return false;
    return true;
}

bool contains_nocase(std::string_view s, std::string_view part) {
    for (std::size_t i = 0; i + part.size() <= s.size(); ++i)
        if (starts_with_nocase(s.substr(i), part)) return true;
    return false;
}

// The log's lines without their line ends and blanks around them, empty lines dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        if (!line.empty()) out.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// A message to show: valid UTF-8 (a log in the system's 8-bit code page has
// bytes that are not), at most a few lines of bounded length, so a client
// that printed a whole page shows its start.
constexpr std::size_t kMessageLines = 4;
constexpr std::size_t kMessageLineBytes = 300;

std::string shown_line(std::string_view line) {
    std::string out;
    while (!line.empty() && out.size() < kMessageLineBytes) {
        const int n = utf8_sequence(line);
        if (n < 0) {
            out += "\xEF\xBF\xBD";
            line.remove_prefix(std::size_t(-n));
        } else {
            out.append(line.data(), std::size_t(n));
            line.remove_prefix(std::size_t(n));
        }
    }
    if (!line.empty()) out += "\xE2\x80\xA6";
    return out;
}

std::string message_of(const std::vector<std::string_view>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size() && i < kMessageLines; ++i) {
        if (!out.empty()) out += '\n';
        out += shown_line(lines[i]);
    }
    return out;
}

// What the client writes when it cannot reach the node, or the node refuses
// it. A missing cookie means the node is not running (it removes the cookie
// when it stops) unless a password is set, so it counts as not reachable too.
constexpr std::string_view kUnreachable[] = {
    "could not connect to the server", "couldn't connect to server", "authorization failed",
    "incorrect rpcuser or rpcpassword", "could not locate rpc credentials",
};

std::optional<long long> integer_field(const nlohmann::json& j, const char* name) {
    const auto it = j.find(name);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<long long>();
}

// An answer as JSON, with whatever the client may have written around it
// (a warning on its error stream) set aside.
nlohmann::json json_of(std::string_view text) {
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!j.is_discarded()) return j;
    const std::size_t open = text.find('{'), close = text.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return j;
    return nlohmann::json::parse(text.begin() + open, text.begin() + close + 1, nullptr, false);
}

bool read_answer(std::string_view text, ChainReading& r) {
    const nlohmann::json j = json_of(text);
    if (j.is_discarded() || !j.is_object()) return false;
    r.blocks = integer_field(j, "blocks");
    r.headers = integer_field(j, "headers");
    if (!r.blocks || !r.headers) {
        r.blocks.reset();
        r.headers.reset();
        return false;
    }
    if (const auto it = j.find("verificationprogress"); it != j.end() && it->is_number())
        r.progress = it->get<double>();
    if (const auto it = j.find("initialblockdownload"); it != j.end() && it->is_boolean())
        r.initial_download = it->get<bool>();
    if (auto t = integer_field(j, "time")) {
        r.tip_time = *t;
    } else if ((t = integer_field(j, "mediantime"))) {
        r.tip_time = *t;
        r.tip_time_is_median = true;
    }
    // A node that does not say whether it is in its initial download is
    // judged by its blocks against its headers alone.
    const bool caught_up = *r.blocks >= *r.headers && r.initial_download != true;
    r.condition = caught_up ? NodeCondition::Synced : NodeCondition::Syncing;
    return true;
}


// The start of `s` within `max` UTF-16 units, "…" ending it when cut.
std::string cut_to(std::string_view s, std::size_t max) {
    if (utf16_length(s) <= max) return std::string(s);
    if (max == 0) return {};
    std::string out;
    std::size_t used = 0;
    while (!s.empty()) {
        const int len = utf8_sequence(s);
        const std::size_t bytes = std::size_t(len < 0 ? -len : len);
        const std::size_t units = len == 4 ? 2 : 1;
        if (used + units > max - 1) break;
        out.append(s.data(), bytes);
        used += units;
        s.remove_prefix(bytes);
    }
    return out + "\xE2\x80\xA6";
}

}  // namespace

std::string_view condition_name(NodeCondition c) {
    switch (c) {
    case NodeCondition::Synced: return "Synced";
    case NodeCondition::Syncing: return "Syncing";
    case NodeCondition::Starting: return "Starting";
    case NodeCondition::Unreachable: return "Not reachable";
    case NodeCondition::Other: return "Other";
    case NodeCondition::Unknown: break;
    }
    return "Unknown";
}

ChainReading parse_chain_reading(std::string_view log) {
    ChainReading r;
    const std::string_view text = trimmed(log);
    const std::vector<std::string_view> lines = lines_of(text);
    if (!text.empty() && text.find('{') != std::string_view::npos && read_answer(text, r)) return r;

    // "error code: -28", "error message:", then the node's own words.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!starts_with_nocase(lines[i], "error code:") || trimmed(lines[i].substr(11)) != "-28") continue;
        std::vector<std::string_view> words(lines.begin() + std::ptrdiff_t(i) + 1, lines.end());
        if (!words.empty() && starts_with_nocase(words[0], "error message:")) {
            words[0] = trimmed(words[0].substr(14));
            if (words[0].empty()) words.erase(words.begin());
        }
        r.condition = NodeCondition::Starting;
        r.message = message_of(words);
        if (r.message.empty()) r.message = "the node is starting";
        return r;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!starts_with_nocase(lines[i], "error:")) continue;
        if (std::none_of(std::begin(kUnreachable), std::end(kUnreachable),
                         [&](std::string_view p) { return contains_nocase(lines[i], p); }))
            continue;
        // As the client wrote it, without the "error:" it puts before every complaint.
        std::vector<std::string_view> words(lines.begin() + std::ptrdiff_t(i), lines.end());
        words[0] = trimmed(words[0].substr(6));
        r.condition = NodeCondition::Unreachable;
        r.message = message_of(words);
        return r;
    }
    r.condition = NodeCondition::Other;
    r.message = message_of(lines);
    return r;
}

std::string progress_text(double progress) {
    // Tenths of a percent, truncated; the small addend keeps a value printed
    // as 0.873 (held as 0.87299999…) from showing 87.2. Only a node that says
    // 1 is at 100.0 %.
    long long permille = 0;
    if (progress >= 1) permille = 1000;
    else if (progress > 0) permille = std::min<long long>(999, (long long)std::floor(progress * 1000 + 1e-6));
    return integer_text(permille / 10) + '.' + char('0' + permille % 10) + " %";
}

std::string grouped_count(long long n) {
    const std::string digits = integer_text(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string status_line(const ChainReading& r, std::size_t max) {
    const std::string name(condition_name(r.condition));
    std::string head = name, message;
    switch (r.condition) {
    case NodeCondition::Syncing:
        if (r.progress) head += ' ' + progress_text(*r.progress);
        if (r.blocks && r.headers)
            message = " \xE2\x80\x93 " + grouped_count(*r.blocks) + " of " + grouped_count(*r.headers) + " blocks";
        // Cut whole: half a count would read as another number.
        if (utf16_length(head) + utf16_length(message) > max) message.clear();
        break;
    case NodeCondition::Starting:
    case NodeCondition::Unreachable:
    case NodeCondition::Other: {
        std::string first = r.message.substr(0, r.message.find('\n'));
        if (first.empty()) first = "an empty answer";
        head += ": ";
        if (utf16_length(head) >= max) return name;
        message = cut_to(first, max - utf16_length(head));
        break;
    }
    default:
        break;
    }
    return head + message;
}

// --- The time left ---

namespace {
// Readings closer together than this add nothing to the rate (a user clicking
// G-B-C twice); a gap longer than kRunGapMs (the loop stopped, the computer
// slept, the node was down) starts a new run, as the old rate says nothing
// about the next one.
constexpr std::int64_t kMinSpacingMs = 30000;
constexpr std::int64_t kRunGapMs = 15 * 60000;
// The rate is averaged over about this long: a node's pace swings from minute
// to minute with the size of the blocks it checks.
constexpr double kSmoothingMs = 15 * 60000.0;
// An estimate is shown after this many readings over this span, and not once
// the blocks have stood still for kStillMs.
constexpr int kMinPoints = 3;
constexpr std::int64_t kMinSpanMs = 3 * 60000;
constexpr std::int64_t kStillMs = 10 * 60000;
}  // namespace

void SyncEstimate::add(std::int64_t unix_ms, long long blocks, long long headers) {
    headers_ = headers;
    blocks_ = blocks;
    const bool new_run = !last_ || unix_ms < last_->at || unix_ms - last_->at > kRunGapMs || blocks < last_->blocks;
    if (new_run) {
        first_ = last_ = Point{unix_ms, blocks};
        points_ = 1;
        moved_at_ = unix_ms;
        smoothed_rate_.reset();
        return;
    }
    if (unix_ms - last_->at < kMinSpacingMs) return;
    const double dt = double(unix_ms - last_->at);
    const double rate = double(blocks - last_->blocks) / dt;
    // The plain average of the run until it is as long as the smoothing span,
    // an exponential average after: the first minutes do not weigh more than
    // the rest, and old minutes fade.
    const double weight = std::max(1 - std::exp(-dt / kSmoothingMs), dt / double(unix_ms - first_->at));
    smoothed_rate_ = smoothed_rate_ ? *smoothed_rate_ + weight * (rate - *smoothed_rate_) : rate;
    if (blocks != last_->blocks) moved_at_ = unix_ms;
    last_ = Point{unix_ms, blocks};
    ++points_;
}

void SyncEstimate::reset() { *this = SyncEstimate{}; }

std::optional<std::int64_t> SyncEstimate::remaining_ms() const {
    if (!smoothed_rate_ || *smoothed_rate_ <= 0 || points_ < kMinPoints) return std::nullopt;
    if (last_->at - first_->at < kMinSpanMs || last_->at - moved_at_ > kStillMs) return std::nullopt;
    if (headers_ <= blocks_) return std::nullopt;
    const double ms = double(headers_ - blocks_) / *smoothed_rate_;
    if (!(ms < 1e15)) return std::nullopt;  // centuries: not an estimate
    return std::int64_t(std::llround(ms));
}

// --- The history file ---

namespace {
constexpr std::pair<NodeCondition, std::string_view> kStatusWords[] = {
    {NodeCondition::Synced, "synced"},           {NodeCondition::Syncing, "syncing"},
    {NodeCondition::Starting, "starting"},       {NodeCondition::Unreachable, "unreachable"},
    {NodeCondition::Other, "other"},             {NodeCondition::Unknown, "unknown"},
};

template <typename T>
bool whole_number(std::string_view s, T& v) {
    if (s.empty() || s.size() > 19 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc{} && end == s.data() + s.size();
}

bool optional_count(std::string_view s, std::optional<long long>& out) {
    if (s.empty()) return true;
    long long v = 0;
    if (!whole_number(s, v)) return false;
    out = v;
    return true;
}

std::optional<HistoryRow> parse_row(std::string_view line) {
    std::string_view f[6];
    for (int i = 0; i < 6; ++i) {
        const std::size_t comma = line.find(',');
        if ((comma == std::string_view::npos) != (i == 5)) return std::nullopt;
        f[i] = line.substr(0, comma);
        line.remove_prefix(comma == std::string_view::npos ? line.size() : comma + 1);
    }
    HistoryRow row;
    if (!whole_number(f[0], row.unix_seconds)) return std::nullopt;
    if (!optional_count(f[1], row.blocks) || !optional_count(f[2], row.headers) || !optional_count(f[3], row.peers))
        return std::nullopt;
    if (!f[4].empty()) {
        // Digits and a point only: from_chars would also take "nan" and "1e3".
        if (!std::all_of(f[4].begin(), f[4].end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
            return std::nullopt;
        double p = 0;
        const auto [end, ec] = std::from_chars(f[4].data(), f[4].data() + f[4].size(), p);
        if (ec != std::errc{} || end != f[4].data() + f[4].size()) return std::nullopt;
        row.progress = p;
    }
    const auto word = std::find_if(std::begin(kStatusWords), std::end(kStatusWords),
                                   [&](const auto& w) { return w.second == f[5]; });
    if (word == std::end(kStatusWords)) return std::nullopt;
    row.condition = word->first;
    return row;
}
}  // namespace

std::string history_header() { return "time,blocks,headers,peers,progress,status"; }

std::string history_line(const HistoryRow& row) {
    const auto count = [](const std::optional<long long>& v) { return v ? integer_text(*v) : std::string(); };
    std::string line = integer_text(row.unix_seconds) + ',' + count(row.blocks) + ',' + count(row.headers) + ',' +
                       count(row.peers) + ',';
    if (row.progress) {
        // The shortest digits that read back as the same number, never an exponent.
        char buf[64];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *row.progress, std::chars_format::fixed);
        if (ec == std::errc{}) line.append(buf, end);
    }
    line += ',';
    for (const auto& [c, word] : kStatusWords)
        if (c == row.condition) line += word;
    return line;
}

std::string history_text(const std::vector<HistoryRow>& rows) {
    std::string out = history_header() + '\n';
    for (const HistoryRow& row : rows) out += history_line(row) + '\n';
    return out;
}

std::vector<HistoryRow> parse_history(std::string_view text) {
    std::vector<HistoryRow> rows;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line == history_header()) continue;
        // A line torn by a crash while it was written fails here like any
        // other malformed one, and the rows around it stay.
        if (auto row = parse_row(line)) rows.push_back(*row);
    }
    return rows;
}

void trim_history(std::vector<HistoryRow>& rows) {
    if (rows.empty()) return;
    std::int64_t newest = rows.front().unix_seconds;
    for (const HistoryRow& r : rows) newest = std::max(newest, r.unix_seconds);
    std::erase_if(rows, [&](const HistoryRow& r) { return r.unix_seconds < newest - kHistorySpanSeconds; });
    if (rows.size() > kHistoryMaxRows) rows.erase(rows.begin(), rows.end() - std::ptrdiff_t(kHistoryMaxRows));
}

}  // namespace vqd
