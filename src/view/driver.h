// The one way a front end drives the scheduler on real time, keeping the
// order rules of model/scheduler.h: an alarm armed for the scheduler's next
// due time; when it rings, what is due runs and the alarm is armed again.
// An alarm that rings inside a handler's wait (busy) runs nothing: the wait
// holds what falls due. It looks again every kBusyRetryMs until the handler
// has returned, never at once (a zero-delay alarm would spin for the whole
// wait), because a handler that no drive() started has no drive() after it.
#pragma once

#include "model/scheduler.h"

namespace vqd::view {

// A toolkit's single-shot timer, ringing Driver::drive().
class Alarm {
public:
    virtual ~Alarm() = default;
    // Ring once after `ms` (0: as soon as the event loop turns), replacing
    // any earlier arming.
    virtual void ring_in(int ms) = 0;
    virtual void silence() = 0;
};

class Driver {
public:
    static constexpr int kBusyRetryMs = 50;

    Driver(Scheduler& scheduler, Alarm& alarm);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    Scheduler& scheduler() const { return scheduler_; }
    // The scheduler's next due time may have moved: arm the alarm for it.
    void arm();
    // Run what is due now (nothing while a handler runs), then arm.
    void drive();

private:
    Scheduler& scheduler_;
    Alarm& alarm_;
};

}  // namespace vqd::view
