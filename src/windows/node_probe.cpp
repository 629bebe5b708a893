/*
 * Listens to the main window's polls to add the node status and keep its history. When a block
 * poll starts, it runs the status command file hidden. The next read of that poll reads the file's
 * log into the watch, at most once per start, and appends a history row built from the poll's
 * count and the watch's state. Failures are held for take_failure, never thrown. The history loads
 * the first time the status is turned on.
 */
#include "windows/node_probe.h"

#include "platform/failure.h"
#include "windows/main_window.h"
#include "windows/settings_window.h"

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace vqd {

namespace {
// A week of readings a minute apart is about 400 KB.
constexpr std::size_t kHistoryReadLimit = 4u << 20;
}  // namespace

NodeProbe::NodeProbe(Services services, MainWindow& main, NodeWatch& watch)
    : wall_ms(system_unix_ms),
      utc_offset_minutes([](std::int64_t unix_seconds) {
          // The difference between the local and the UTC broken-down time,
          // read as if both were UTC (one thread: the shared results are safe).
          const std::time_t t = static_cast<std::time_t>(unix_seconds);
          // localtime and gmtime may share one static result, so each is copied before the next
          // call; a moment either cannot convert gives an offset of 0.
          const std::tm* local = std::localtime(&t);
          if (!local) return 0;
          std::tm l = *local;
          const std::tm* utc = std::gmtime(&t);
          if (!utc) return 0;
          std::tm u = *utc;
          // This is an order, not a true day count: 366 per year keeps every day of a later year
          // above every day of an earlier one, so the two dates compare correctly across New Year.
          const auto days = [](const std::tm& x) { return x.tm_year * 366 + x.tm_yday; };
          const int day_diff = days(l) == days(u) ? 0 : (days(l) > days(u) ? 1 : -1);
          // For UTC 23:30 and local 01:30 the next day: 1440 + (1 - 23) * 60 + 0 = 120 minutes.
          return day_diff * 1440 + (l.tm_hour - u.tm_hour) * 60 + (l.tm_min - u.tm_min);
      }),
      services_(services),
      main_(main),
      watch_(watch) {}

void NodeProbe::set_on(bool on) {
    on_ = on;
    if (on_ && !loaded_) load_history();
}

std::string NodeProbe::folder_of(const std::string& path) const {
    const auto sep = path.find_last_of(services_.conventions.separator);
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

// Beside the block count's batch file, in the working folder; empty while that is not set.
std::string NodeProbe::in_working_folder(std::string_view name) const {
    // Uses the path in the block count's batch file box as it reads now; a path with no separator
    // gives no folder.
    const std::string folder = folder_of(main_["CLI_GBC_FULL_BAT_LOCATION_TEXTBOX"].text());
    return folder.empty() ? std::string() : folder + std::string(services_.conventions.separator) + std::string(name);
}

std::string NodeProbe::batch_file() const { return in_working_folder(kNodeStatusBatchFile); }

std::string NodeProbe::log() const { return in_working_folder(kNodeStatusLog); }

std::string NodeProbe::command_line() const {
    if (log().empty()) return {};
    return compose_node_status_line(main_.settings(), services_.conventions.separator, log());
}

void NodeProbe::write_batch_file() {
    if (batch_file().empty())
        throw std::runtime_error("the node status's command file has no folder yet: open Settings, fill in the "
                                 "working folder and press Save To Registry");
    services_.files.write_line(batch_file(), command_line());
}

std::string NodeProbe::history_path() const {
    return services_.errors.file_beside(services_.executable.name() + "-history.csv");
}

void NodeProbe::load_history() {
    // Set first, so a history that cannot be read is not tried again. Polls add rows only while
    // on, so rows_ is still empty when a load replaces it.
    loaded_ = true;
    const std::string path = history_path();
    if (path.empty()) return;
    try {
        rows_ = parse_history(services_.files.read_whole(path, kHistoryReadLimit));
        ++revision_;
    } catch (const std::exception&) {
        // No history yet (or none readable): it starts now, and the first
        // write tells whether the file can be kept.
    }
}

std::optional<std::string> NodeProbe::save_history() {
    if (!history_due_) return std::nullopt;
    const std::string path = history_path();
    if (path.empty()) return std::nullopt;
    trim_history(rows_);
    const std::string text = history_text(rows_);
    try {
        services_.files.write_whole(path, text);
    } catch (const std::exception& e) {
        // Only the first failure in a row is returned. history_due_ stays set, so each later call
        // tries again, and a success reopens the report.
        if (std::exchange(history_failure_told_, true)) return std::nullopt;
        return std::string("the node's history could not be written (the polls go on): ") + e.what();
    }
    history_due_ = false;
    history_failure_told_ = false;
    return std::nullopt;
}

std::optional<std::string> NodeProbe::take_failure() { return std::exchange(failure_, std::nullopt); }

void NodeProbe::poll_started(PollKind kind) {
    if (kind != PollKind::Block || !on_) return;
    // Cleared first, so a command that fails to start leaves poll_read nothing to read.
    running_ = false;
    try {
        const std::string file = batch_file();
        if (file.empty()) throw std::runtime_error("no working folder is configured");
        services_.runner.run(file, WindowStyle::Hidden);
        running_ = true;
    } catch (const std::exception& e) {
        watch_.chain_failed(e.what());
        failure_ = std::string("the node status was not asked: ") + e.what();
    }
}

void NodeProbe::poll_read(PollKind kind, const std::string& text) {
    if (!on_) return;
    if (kind == PollKind::Connections) return;
    read_now_ = false;
    // exchange consumes the start: a log is read only for a command started with this poll, and
    // never twice.
    if (std::exchange(running_, false)) {
        try {
            watch_.chain_read(parse_chain_reading(services_.files.read_whole(log())));
            read_now_ = true;
        } catch (const std::exception& e) {
            watch_.chain_failed(e.what());
            failure_ = std::string("the node status could not be read: ") + e.what();
        }
    }
    const NodeState& node = watch_.state();
    HistoryRow row;
    // The row is added whether or not the status was read. It holds the time in seconds, peers
    // only once the watch has read them, and the chain's block count when the poll's text held
    // none.
    row.unix_seconds = wall_ms() / 1000;
    if (const auto blocks = parse_count(text)) row.blocks = *blocks;
    if (node.peers_read_at)
        if (const auto peers = parse_count(node.peers)) row.peers = *peers;
    if (node.chain) {
        row.headers = node.chain->headers;
        row.progress = node.chain->progress;
        row.condition = node.chain->condition;
        if (!row.blocks) row.blocks = node.chain->blocks;
    }
    rows_.push_back(row);
    ++revision_;
    history_due_ = true;
}

std::string NodeProbe::client_said(PollKind kind) {
    // Only this poll's answer: the block poll runs the status command.
    if (kind != PollKind::Block || !on_ || !read_now_) return {};
    const auto& chain = watch_.state().chain;
    if (!chain || chain->condition == NodeCondition::Synced || chain->condition == NodeCondition::Syncing) return {};
    return chain->message;
}

void NodeProbe::poll_failed(PollKind kind, const std::string&) {
    // A failed block poll is never read, so the log of the command it started is left unread.
    if (kind == PollKind::Block) running_ = false;
}

}  // namespace vqd
