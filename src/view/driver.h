// The one way a front end drives the scheduler on real time, keeping the
// order rules of model/scheduler.h: a timer of the toolkit's event loop (its
// `later`) is set for the scheduler's next due time; when it rings, what is
// due runs and the next one is set.
//
// A ring inside a handler's wait (busy) runs nothing: the wait holds what
// falls due. It looks again every kBusyRetryMs until the handler has
// returned, never at once (a zero-delay timer would spin for the whole wait),
// because a handler that no drive() started has no drive() after it.
//
// A toolkit's timer cannot be taken back once set. A timer already set to
// ring no later than the new due time stays and no other is set: ringing
// early, it finds nothing due and sets the next. One set for later, or for a
// due time that went away, rings for nothing: only the latest setting counts,
// and none once the driver is gone. A timer kLostMs overdue is not waited
// for (a toolkit out of timers drops a setting): another is set.
#pragma once

#include "model/scheduler.h"
#include "view/retirer.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace vqd::view {

class Driver {
public:
    static constexpr int kBusyRetryMs = 50;
    // A timer this long past its time while the event loop turns is taken as lost.
    static constexpr int kLostMs = 1000;

    // Sets the first timer at once.
    Driver(Scheduler& scheduler, Later later);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    Scheduler& scheduler() const { return scheduler_; }
    // The scheduler's next due time may have moved: set the timer for it.
    void arm();
    // Run what is due now (nothing while a handler runs), then arm.
    void drive();

private:
    // Shared with the timers in flight.
    struct Setting {
        Driver* driver;
        std::uint64_t latest = 0;               // the timer that counts
        std::optional<std::int64_t> rings_at;  // on the scheduler's clock
    };

    void ring_in(int ms);

    Scheduler& scheduler_;
    Later later_;
    std::shared_ptr<Setting> setting_;
};

}  // namespace vqd::view
