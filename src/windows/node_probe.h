// The node status at run time: beside each block count poll it runs the
// fourth command file (asking the node for its chain's state) and reads that
// file's log when the poll reads its own, so it adds no wait and no timer of
// its own; and it keeps the history of every reading, written to a CSV file
// beside the error log by the monitor's tick.
#pragma once

#include "extras/main_window_events.h"
#include "extras/node_status.h"
#include "extras/node_watch.h"
#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vqd {

class MainWindow;

class NodeProbe final : public MainWindowEvents {
public:
    NodeProbe(Services services, MainWindow& main, NodeWatch& watch);

    // Off until the user turns the node status on.
    void set_on(bool on);
    bool on() const { return on_; }
    // Wall-clock time in milliseconds since 1970, for the history's rows.
    std::function<std::int64_t()> wall_ms;
    // The user's local time's offset from UTC at a moment (seconds since
    // 1970), for the history picture's time axis.
    std::function<int(std::int64_t)> utc_offset_minutes;

    // The fourth command file and its log: in the folder of the block
    // count's batch file (the working folder). Empty while that is not set.
    std::string batch_file() const;
    std::string log() const;
    // Writes the command file from the configuration as stored (the Extras
    // window's Save with the node status on). Throws when it cannot.
    void write_batch_file();
    // Its line as it would be written now.
    std::string command_line() const;

    // The history file, beside the error log.
    std::string history_path() const;
    const std::vector<HistoryRow>& history() const { return rows_; }
    // Grows with each row added.
    std::uint64_t history_revision() const { return revision_; }
    // Writes the history when a row was added since the last write. A file
    // that cannot be written is reported once (the returned text), then
    // quietly tried again at later rows until it works.
    std::optional<std::string> save_history();
    // What went wrong inside a poll, held for the monitor's tick to report:
    // a listener never throws into the main window's handler.
    std::optional<std::string> take_failure();

    void poll_started(PollKind kind) override;
    void poll_read(PollKind kind, const std::string& text) override;
    void poll_failed(PollKind kind, const std::string& reason) override;
    std::string client_said(PollKind kind) override;

private:
    std::string folder_of(const std::string& path) const;
    std::string in_working_folder(std::string_view name) const;
    void load_history();

    Services services_;
    MainWindow& main_;
    NodeWatch& watch_;
    bool on_ = false;
    bool running_ = false;  // the command file was started with this poll
    bool read_now_ = false;  // its answer was read with the poll just read
    std::optional<std::string> failure_;
    std::vector<HistoryRow> rows_;
    bool loaded_ = false;
    bool history_due_ = false;
    bool history_failure_told_ = false;
    std::uint64_t revision_ = 0;
};

}  // namespace vqd
