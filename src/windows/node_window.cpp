/*
 * Fills the Node window's labels from the monitor's node state and draws its history chart. The
 * constructor wires the two buttons, and load places the window directly under the main window,
 * sizes it from the client area plus the frame, then calls refresh. refresh may run again at any
 * time and redraws the chart only when the probe's history revision or the current wall-clock
 * minute differs from what draw_chart last stored. The span button flips between a day and a week
 * and redraws at once. Handler failures are recorded through the monitor and shown in this
 * window's status.
 */
#include "windows/node_window.h"

#include "extras/health.h"
#include "extras/node_status.h"
#include "windows/extras_monitor.h"
#include "windows/main_window.h"
#include "windows/node_chart.h"

#include <stdexcept>

namespace vqd {

namespace {
// The inner size, to which load adds the frame: 7200+120 = 7320 wide and 7140+510 = 7650 high.
constexpr Rect kClientArea{0, 0, 7200, 7140};
constexpr int kFrameWidth = 120, kFrameHeight = 510;
// Chart spans in seconds (86400 for a day, 604800 for a week), the same unit as wall_s.
constexpr std::int64_t kDay = 24 * 3600, kWeek = 7 * kDay;

// A tip days old (a node far behind, a regtest chain left for a while) in
// days, where hours would run into the thousands.
std::string tip_age_text(std::int64_t ms) {
    constexpr std::int64_t kDayMs = 24 * 3600 * 1000LL;
    // Below two days (172,800,000 ms) the shared age_text is used. From there whole days are
    // shown, truncated, so 3.9 days reads "3 days"; negative ages also take the age_text path.
    if (ms < 2 * kDayMs) return age_text(ms);
    const std::int64_t days = ms / kDayMs;
    return std::to_string(days) + " days";
}

std::string ago(const std::optional<std::int64_t>& at, std::int64_t now) {
    // An absent reading time reads "not yet"; otherwise the age is now minus the reading time on
    // the scheduler's clock.
    return at ? age_text(now - *at) + " ago" : std::string("not yet");
}

}  // namespace

NodeWindow::NodeWindow(Scheduler& scheduler, ExtrasMonitor& monitor)
    : Window("VQ_NODE", scheduler, inventory(), kClientArea), monitor_(monitor) {
    on_click("SPAN_BUTTON", [this] { SPAN_BUTTON_Click(); });
    on_click("CLOSE_BUTTON", [this] { CLOSE_BUTTON_Click(); });
}

void NodeWindow::load() {
    const Window& main = monitor_.main_window();
    // Below the main window, where neither it nor the Extras window lies.
    set_left(main.left());
    // The window's top edge is placed at the main window's bottom edge.
    set_top(main.top() + main.height());
    set_width(float(kClientArea.width + kFrameWidth));
    set_height(float(kClientArea.height + kFrameHeight));
    set_caption("Node - " + monitor_.services().executable.name());
    refresh();
}

void NodeWindow::refresh() {
    auto& c = *this;
    const NodeState& node = monitor_.node();
    const std::int64_t now = scheduler().now();
    const std::int64_t wall_s = monitor_.probe().wall_ms() / 1000;
    // A missing chain reading becomes a default ChainReading, so each field below is tested on its
    // own optional rather than on the reading as a whole.
    const ChainReading r = node.chain.value_or(ChainReading{});
    std::string status = "Node status is off (Extras window)";
    // With the option off, the off message stays. With it on, Unknown reads "Not read yet" and any
    // other condition goes to status_line.
    if (monitor_.options().node_status) status = r.condition == NodeCondition::Unknown ? "Not read yet" : status_line(r, 120);
    c["STATUS_VALUE"].set_caption(status);
    std::string blocks;
    // Blocks and headers together give "N of M blocks (headers)". Otherwise the separately read
    // block text is used if it parses as a count, and the label stays blank if neither is
    // available.
    if (r.blocks && r.headers) blocks = grouped_count(*r.blocks) + " of " + grouped_count(*r.headers) + " blocks (headers)";
    else if (const auto count = parse_count(node.block)) blocks = grouped_count(*count);
    c["BLOCKS_VALUE"].set_caption(blocks);
    c["PROGRESS_VALUE"].set_caption(r.progress ? progress_text(*r.progress) : std::string());
    std::string left;
    // Time left is filled only for Syncing (from the estimate, or a wait message when it has none)
    // and for Synced; any other condition clears it.
    if (r.condition == NodeCondition::Syncing) {
        const auto remaining = node.estimate.remaining_ms();
        left = remaining ? "about " + age_text(*remaining) : "not known yet (needs a few minutes of readings)";
    } else if (r.condition == NodeCondition::Synced) {
        left = "none";
    }
    c["TIME_LEFT_VALUE"].set_caption(left);
    std::string tip;
    // tip_time is in seconds like wall_s, so the difference is scaled by 1000 for tip_age_text.
    if (r.tip_time)
        tip = tip_age_text((wall_s - *r.tip_time) * 1000) +
              (r.tip_time_is_median ? " (by the median time of the last blocks)" : " (by the tip's own time)");
    c["TIP_AGE_VALUE"].set_caption(tip);
    const auto peers = parse_count(node.peers);
    // A peer count is shown only when there is both a read time and a parseable count.
    c["PEERS_VALUE"].set_caption(node.peers_read_at && peers ? std::to_string(*peers) : std::string("not read yet"));
    c["READ_VALUE"].set_caption("status " + ago(node.chain_read_at, now) + ", block count " +
                                ago(node.block_read_at, now) + ", peers " + ago(node.peers_read_at, now));
    const std::int64_t minute = wall_s / 60;
    // A new history revision or a new wall-clock minute triggers a redraw; for example, wall_s
    // going from 3599 to 3600 moves the minute from 59 to 60. Otherwise the previous drawing
    // stays.
    if (drawn_revision_ != monitor_.probe().history_revision() || drawn_minute_ != minute) draw_chart();
}

void NodeWindow::draw_chart() {
    auto& chart = (*this)["CHART_CANVAS"];
    NodeProbe& probe = monitor_.probe();
    const std::int64_t wall_s = probe.wall_ms() / 1000;
    // The drawing is sized to the canvas's own rect and given the span in seconds plus the probe's
    // UTC offset.
    chart.set_drawing(build_node_chart(probe.history(), wall_s, week_ ? kWeek : kDay, chart.rect().width,
                                       chart.rect().height, probe.utc_offset_minutes));
    // The revision and minute are stored here rather than in refresh, so redraws from the span
    // button also count.
    drawn_revision_ = probe.history_revision();
    drawn_minute_ = wall_s / 60;
}

void NodeWindow::SPAN_BUTTON_Click() {
    week_ = !week_;
    (*this)["SPAN_BUTTON"].set_caption(week_ ? "24 hours" : "Week");
    (*this)["CHART_CANVAS"].set_caption(week_ ? "Peers and minutes between blocks, last week"
                                              : "Peers and minutes between blocks, last 24 hours");
    // The redraw happens at once, since a span change alters neither the revision nor the minute
    // that refresh checks.
    draw_chart();
}

void NodeWindow::CLOSE_BUTTON_Click() { close(); }

void NodeWindow::handler_failed(Control* control, const std::string& event, const std::exception& error) {
    // The monitor records the failure under the control-and-event name and returns the text this
    // window's status shows.
    set_status(monitor_.record_own_failure(operation_name(control, event), error));
}

}  // namespace vqd
