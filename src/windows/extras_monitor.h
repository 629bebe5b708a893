// The additions at run time: a component of no window whose one timer
// evaluates the health cues, announces them, writes the metrics file and
// keeps the tray icon in step; the icon's menu and what its clicks mean; the
// main window's title band menu; and the Extras window it opens.
//
// It runs on the main window's scheduler and reports failures through the
// main window's error path, like the settings window: its timer's, its
// load's and its tasks' (the tray's clicks). Its timer runs only
// while the tray icon, health cues or the metrics file are wanted; with all
// three off the program's handlers run exactly as they would without it.
// The desktop's tray icon only draws what this decides and reports clicks;
// menu actions post input through the scheduler (clicks on the main window's
// own controls, so they obey the controls' Enabled states and its order).
#pragma once

#include "extras/announcements.h"
#include "extras/extras_options.h"
#include "extras/health.h"
#include "extras/node_watch.h"
#include "windows/node_probe.h"
#include "model/timer.h"
#include "model/window.h"
#include "platform/desktop.h"
#include "platform/platform.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vqd {

class MainWindow;
class ExtrasWindow;
class NodeWindow;

// The bottom of a window's title band, in twips: the strip above the first
// control the keyboard reaches (on the main window, its name in green on
// black), where a right click offers the tray's menu.
int title_band_bottom_twips(const Window& window);

// The icon's picture: a raised cue first (it wants attention), then what the
// node last said of itself (node status on), then a client not running; the
// program's own icon otherwise.
TrayPicture tray_picture(const NodeState& node, bool cue_raised, bool node_status_on);

class ExtrasMonitor final {
public:
    ExtrasMonitor(Scheduler& scheduler, Services services, Desktop desktop, MainWindow& main);
    ExtrasMonitor(const ExtrasMonitor&) = delete;
    ExtrasMonitor& operator=(const ExtrasMonitor&) = delete;
    ~ExtrasMonitor();

    Scheduler& scheduler() const { return scheduler_; }
    // Ticks once a second while the tray icon, the cues, the metrics file or
    // the node status is wanted.
    const Timer& timer() const { return timer_; }

    // After the main window's start: reads the options and starts the timer if wanted.
    void start();

    const Services& services() const { return services_; }
    // The icon, the notifications and starting at login, as this front end has them.
    Desktop& desktop() { return desktop_; }
    MainWindow& main_window() const { return main_; }
    const ExtrasOptions& options() const { return options_; }
    // Stores the options and applies them at once (from the Extras window's Save).
    // Throws, storing and applying nothing, when the metrics file is on and
    // its path is refused, or when the store refuses the save.
    void apply_options(const ExtrasOptions& options);
    // Why the metrics file cannot go to `path`, or nothing: it must be a full
    // path and none of the program's own files (the settings file, the error
    // log, the batch files and logs the main window holds the paths of).
    std::optional<std::string> metrics_path_refusal(const std::string& path) const;

    const NodeState& node() const { return watch_.state(); }
    NodeProbe& probe() { return probe_; }
    const Cues& cues() const { return cues_; }
    // The icon shows while it is wanted and the main window is open (hidden or not).
    bool tray_icon_wanted() const;
    // The cues as the tray shows them: none while cues are off.
    bool cue_raised() const { return options_.health_cues && cues_.any(); }
    std::string tooltip() const;
    // Show or Hide, G-B-C, G-C-C, START/STOP, Extras..., Quit, with their
    // present state, separators after Show/Hide and before Quit. The icon's
    // menu and the title band's.
    std::vector<MenuEntry> tray_menu();

    // Opens the Extras window through the scheduler (or brings the open one
    // forward); the front end learns of it through on_window_opened.
    void open_extras();
    ExtrasWindow* extras_window() const;
    // The same for the Node window (offered while the node status is on).
    void open_node();
    NodeWindow* node_window() const;
    // A window the additions opened (the Extras window, the Node window): the
    // front end gives it a view.
    std::function<void(Window&)> on_window_opened;

    // --- Handlers ---
    void EXTRAS_MONITOR_TIMER_Timer();

    // A failure of one of the additions' own windows: written to the error
    // log; the text returned is for that window's own strip.
    std::string record_own_failure(const std::string& operation, const std::exception& error);

private:
    // The main window's error path for one of this component's operations.
    ErrorPath error_path(std::string operation);
    void write_metrics();
    void refresh_tray();
    void update_timer();
    void post(std::string event, std::function<void()> action);
    void toggle_main_window();
    // Opens one of the additions' own windows (or brings the open one forward).
    template <class W>
    void open_own(std::unique_ptr<W>& slot, std::string event);

    Scheduler& scheduler_;
    Services services_;
    Desktop desktop_;
    MainWindow& main_;
    NodeWatch watch_;
    NodeProbe probe_;
    ExtrasOptions options_;
    Cues cues_;
    Announcer announcer_;
    int main_observer_ = 0;
    bool metrics_due_ = false;
    std::unique_ptr<ExtrasWindow> extras_;
    std::unique_ptr<NodeWindow> node_;
    Timer timer_;
};

}  // namespace vqd
