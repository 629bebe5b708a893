/*
 * Holds a timer's Enabled flag and Interval and tells the scheduler of every real change; the
 * scheduler, a friend, reads handler_ and error_path_ directly when a tick is delivered.
 */
#include "model/timer.h"

#include <utility>

namespace vqd {

Timer::Timer(Scheduler& scheduler, std::string name, std::function<void()> handler, ErrorPath error_path)
    : scheduler_(scheduler), name_(std::move(name)), handler_(std::move(handler)), error_path_(std::move(error_path)) {}

// The scheduler keeps a pointer to this timer in its entries and grid pairs; forgetting removes
// them.
Timer::~Timer() { scheduler_.forget(*this); }

void Timer::set(bool enabled, int interval_ms) {
    // A call that changes neither value never reaches the scheduler, so it cannot restart the
    // grid.
    if (enabled == enabled_ && interval_ms == interval_) return;
    enabled_ = enabled;
    interval_ = interval_ms;
    scheduler_.timer_changed(*this);
}

}  // namespace vqd
