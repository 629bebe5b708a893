// What the main window tells whoever listens, at the step of its handlers
// where each thing happens. The additions learn what the polls and the
// process watcher found from these calls alone, never from the colours or
// captions the main window happens to show, so a box recoloured or a caption
// reworded cannot silently change what they know.
//
// Every call arrives inside a main window handler, on the scheduler's one
// thread. A listener must not throw and must not wait: whatever it does is
// held by the handler that called it (the block poll's thread time with the
// additions on is measured by the benchmark). Work that may fail is kept for
// the listener's own timer, whose failures reach the error path as its own.
#pragma once

#include <string>

namespace vqd {

enum class PollKind { Block, Connections };

class MainWindowEvents {
public:
    virtual ~MainWindowEvents() = default;
    // The poll was asked for (its box turned pink, its timer armed).
    virtual void poll_requested(PollKind) {}
    // Its batch file was just started.
    virtual void poll_started(PollKind) {}
    // Its log was read after the wait; `text` is the log as read, whatever it holds.
    virtual void poll_read(PollKind, const std::string& /*text*/) {}
    // Asked right after poll_read: what the client said of itself at this
    // poll, where the listener read the client's own words; empty otherwise.
    virtual std::string client_said(PollKind) { return {}; }
    // The poll ended without reading its log: the batch file could not run,
    // the log could not be read. `reason` is the system's.
    virtual void poll_failed(PollKind, const std::string& /*reason*/) {}
    // The process watcher looked: the client runs or not.
    virtual void client_seen(bool /*running*/) {}
    // The 60-second poll loop was started or stopped.
    virtual void loop_changed(bool /*running*/) {}
    // An automatic run began its countdown (START), or ended (STOP, or its
    // action done).
    virtual void run_changed(bool /*running*/) {}
};

}  // namespace vqd
