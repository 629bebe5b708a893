// Virtual time for tests (and the simulated week of bench/): a clock that
// moves only when told, and a driver that runs a Scheduler on it the way a
// front end runs it on real time.
//
// VirtualTime::advance(ms) runs everything that falls due up to now + ms, in
// order, and moves the clock to where a front end would wake: the last of the
// ticks due within Scheduler::kCoalesceMs of the first (next_due()), so tests
// see the same grouped, slightly late deliveries as the program.
//
// Traps:
//   - advance() never moves the clock past the end it was asked for: a group
//     of ticks that straddles that end delivers its early part there, and the
//     rest at the next advance().
//   - advance() does nothing while a handler runs (Scheduler::busy()), like
//     run_due(); call it from the test body, never from a handler.
//   - A handler's wait moves the clock itself; after advance() the clock is
//     at now + ms or, when a wait ran past that end, where the wait left it.
//   - A timer whose handler always waits longer than its Interval and never
//     disables itself keeps advance() from returning (see scheduler.h).
//   - VirtualClock::set() moves time without running anything: what fell due
//     meanwhile runs at the next advance() or run_due(), held.
#pragma once

#include "model/scheduler.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace vqd {

class VirtualClock final : public Clock {
public:
    std::int64_t now_ms() const override { return now_; }
    void wait_ms(int ms) override {
        if (ms > 0) now_ += ms;
    }
    // Moves time on (never back) without running anything.
    void set(std::int64_t t) {
        if (t > now_) now_ = t;
    }

private:
    std::int64_t now_ = 0;
};

// Drives a scheduler that runs on the given virtual clock.
class VirtualTime {
public:
    VirtualTime(VirtualClock& clock, Scheduler& scheduler) : clock_(clock), scheduler_(scheduler) {
        if (&scheduler.clock() != &clock) throw std::logic_error("VirtualTime: the scheduler runs on another clock");
    }

    void advance(std::int64_t ms) {
        if (scheduler_.busy()) return;
        const auto end = clock_.now_ms() + ms;
        for (;;) {
            scheduler_.run_due();
            // Nothing is due at the present time now: wake where the program
            // would, unless that is past the end.
            const auto due = scheduler_.next_due();
            if (!due || clock_.now_ms() >= end) break;
            clock_.set(std::min(*due, end));
        }
        clock_.set(end);
    }
    void advance_to(std::int64_t t) {
        if (t > clock_.now_ms()) advance(t - clock_.now_ms());
    }

private:
    VirtualClock& clock_;
    Scheduler& scheduler_;
};

}  // namespace vqd
