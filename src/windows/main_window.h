// The main window: the node's counts at a glance, the automatic run, the
// process watcher, and the hidden holders of the configuration the handlers use.
//
// Handlers are named after control and event and read as the steps they carry
// out. Rules used by several handlers (request a poll, lock the run's controls)
// are the private helpers below.
#pragma once

#include "extras/main_window_events.h"
#include "model/window.h"
#include "platform/platform.h"
#include "windows/error_reports.h"
#include "windows/settings.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vqd {

class SettingsWindow;

class MainWindow final : public Window {
public:
    MainWindow(Scheduler& scheduler, Services services);
    ~MainWindow() override;

    static std::span<const ControlDesign> inventory();

    // Program start: runs the load handling as the first handler. The window is
    // shown by the front end after this returns.
    void start();

    void load() override;
    void unload() override;

    // The countdown value, in whole seconds (the display shows it as "ss").
    int countdown_seconds() const { return countdown_seconds_; }
    // The settings window while it is open, else nullptr.
    SettingsWindow* settings_window() const;
    Settings& settings() { return settings_; }
    // Whether the 60-second poll loop is armed now.
    bool loop_running() const;

    // Listeners hear each step as it happens (see main_window_events.h). A
    // listener stays registered until it unlistens, and must outlive that.
    void listen(MainWindowEvents& listener);
    void unlisten(MainWindowEvents& listener);

    // --- Handlers ---
    void START_STOP_BUTTON_Click();
    void COUNTDOWN_TIMER_Timer();
    void GETBLOCKCOUNT_COMMAND_TIMER_Timer();
    void GETCONNECTIONCOUNT_COMMAND_TIMER_Timer();
    void GETBLOCKCOUNT_BUTTON_Click();
    void GETCONNECTIONCOUNT_BUTTON_Click();
    void GET_LOOP_TIMER_Timer();
    void CLI_GBC_BAT_TICKBOX_Click();
    void CLI_GCC_BAT_TICKBOX_Click();
    void CLI_STOP_BAT_TICKBOX_Click();
    void AUTOSTART_TICKBOX_Click();
    void RUN_BAT_TICKBOX_Click();
    void SETTINGS_BUTTON_Click();
    void SHUTDOWN_BUTTON_Click();
    void UNLOAD_TIMER_Timer();
    void CLI_PROCESS_WATCHER_TIMER_Timer();
    void AlwaysOnTopTimer_Timer();

    // --- Error path ---
    // A failure: recorded in the error log (once while it stays the same),
    // shown in the status strip until the same operation next succeeds or is
    // cleared.
    void report_failure(const std::string& operation, const Report& report);
    void clear_failure(const std::string& operation);
    // A handler's failure, of this window or of another that reports here,
    // in the user's words (error_reports.h).
    void report_handler_failure(const std::string& operation, const std::exception& error, Act act);
    void report_handler_failure(const std::string& operation, const std::exception& error) {
        report_handler_failure(operation, error, act_of(operation));
    }
    // What a poll read: no number is reported once, until a poll of its kind
    // reads one. `client_said` is the client's own complaint where a command
    // file takes its error stream.
    void report_poll_reading(PollKind kind, const std::string& log_path, const std::string& text,
                             const std::string& client_said = {});
    // Names the settings file's hand-edited lines (read up to their line
    // end) on the error path, or clears that report once a save has
    // rewritten them; a store that could not be read at all keeps its report.
    void report_hand_edits();
    void handler_failed(Control* control, const std::string& event, const std::exception& error) override;
    void handler_succeeded(Control* control, const std::string& event) override;

private:
    bool IsProcessRunning(const std::string& name);
    // The controls of one kind of poll: its option, count box, button, one-shot
    // timer, and the holders of its batch file's and its log's full paths.
    struct PollControls {
        std::string_view option, box, button, timer, batch_file, log;
    };
    static constexpr PollControls kBlockPoll{"CLI_GBC_BAT_TICKBOX",         "CURRENT_BLOCK_TEXTBOX",
                                             "GETBLOCKCOUNT_BUTTON",        "GETBLOCKCOUNT_COMMAND_TIMER",
                                             "CLI_GBC_FULL_BAT_LOCATION_TEXTBOX", "CLI_GBC_FULL_LOG_LOCATION_TEXTBOX"};
    static constexpr PollControls kConnectionPoll{"CLI_GCC_BAT_TICKBOX",         "CONNECTIONS_TEXTBOX",
                                                  "GETCONNECTIONCOUNT_BUTTON",   "GETCONNECTIONCOUNT_COMMAND_TIMER",
                                                  "CLI_GCC_FULL_BAT_LOCATION_TEXTBOX",
                                                  "CLI_GCC_FULL_LOG_LOCATION_TEXTBOX"};

    void set_enabled(std::span<const std::string_view> names, bool on);
    void request_poll(const PollControls& poll);
    // The steps both auto-poll options share; true when both ended unticked,
    // for the one step in which the two differ.
    bool auto_poll_option_clicked(const PollControls& own, const PollControls& other);
    // A poll's first stages: run its batch file, wait for the log, show it.
    void read_count(const PollControls& poll, Colour after_reading);
    void pause(int ms) { scheduler().wait(ms); }
    // The stop command names the node by its configuration file; without
    // that file the client would stop whatever node answers at its default
    // address. Throws, so the stop is not run, when the stored path names
    // no file now.
    void refuse_stop_without_configuration();
    // Arms or disarms the poll loop, telling the listeners when that changes it.
    void set_loop(bool on);
    void set_run(bool on);
    template <class Event>
    void tell(Event&& event) {
        // A copy: a listener may unlisten while it is told.
        const auto listeners = listeners_;
        for (MainWindowEvents* l : listeners) event(*l);
    }
    static PollKind kind_of(const PollControls& poll) {
        return poll.box == kBlockPoll.box ? PollKind::Block : PollKind::Connections;
    }

    Services services_;
    Settings settings_;
    int countdown_seconds_ = 11;
    std::unique_ptr<SettingsWindow> settings_window_;
    // Unresolved failures, oldest first.
    struct Failure {
        std::string operation;
        Report report;
    };
    std::vector<Failure> failures_;
    std::vector<MainWindowEvents*> listeners_;
    // A poll between the start of its batch file's stage and its log's read:
    // a failure then is the poll's failure.
    bool in_flight_[2] = {false, false};
    bool run_ = false;
};

// Name of the operation a handler performs, as the error path reports it. A
// window-level input is the window system's close command: "<window>_Unload".
std::string operation_name(const Control* control, const std::string& event);

}  // namespace vqd
