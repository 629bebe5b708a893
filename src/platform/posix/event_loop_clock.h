// Real time for the scheduler in the Linux program: the monotonic clock, and a
// wait that runs a nested Qt event loop, so the windows keep painting (the
// clock beside it, posix_clock.h, sleeps: for programs with no windows).
//
// User input (clicks, keys, close requests) is taken inside the wait as
// anywhere else: the widgets hand it to the window model, whose scheduler
// only queues it while a handler runs, so the waiting handler stays the only
// handler that runs. The driver (view/driver.h) rings through qt::later.
#pragma once

#include "model/scheduler.h"
#include "platform/posix/posix_clock.h"

namespace vqd {

class EventLoopClock final : public Clock {
public:
    std::int64_t now_ms() const override { return time_.now_ms(); }
    void wait_ms(int ms) override;

private:
    PosixClock time_;
};

}  // namespace vqd
