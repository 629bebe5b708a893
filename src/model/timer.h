// A timer any component can own: a window's timer control holds one, and so
// can work that belongs to no window (the additions' monitor). The scheduler
// runs it by the rules of scheduler.h (grid, holding during waits, order,
// coalescing, shared grids); its handler's end goes to the error path given
// at construction, the one way every handler's end is reported.
//
// Traps:
//   - Interval 0 never ticks, whatever Enabled says.
//   - Setting the same Interval or Enabled again changes nothing; a new
//     Interval while enabled restarts the grid.
//   - Destroying the timer forgets its pending tick; the owner must outlive
//     its timer (make it a member), as the handler and the path capture it.
#pragma once

#include "model/scheduler.h"

#include <functional>
#include <string>

namespace vqd {

class Timer {
public:
    Timer(Scheduler& scheduler, std::string name, std::function<void()> handler, ErrorPath error_path);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();

    const std::string& name() const { return name_; }
    bool enabled() const { return enabled_; }
    int interval() const { return interval_; }
    void set_enabled(bool on) { set(on, interval_); }
    void set_interval(int ms) { set(enabled_, ms); }
    void set(bool enabled, int interval_ms);

private:
    friend class Scheduler;

    Scheduler& scheduler_;
    std::string name_;
    std::function<void()> handler_;
    ErrorPath error_path_;
    bool enabled_ = false;
    int interval_ = 0;
};

}  // namespace vqd
