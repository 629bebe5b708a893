#include "view/driver.h"

#include <algorithm>
#include <limits>

namespace vqd::view {

Driver::Driver(Scheduler& scheduler, Alarm& alarm) : scheduler_(scheduler), alarm_(alarm) {
    scheduler_.set_wakeup([this] { arm(); });
}

Driver::~Driver() { scheduler_.set_wakeup({}); }

void Driver::arm() {
    const auto due = scheduler_.next_due();
    if (!due) {
        alarm_.silence();
        return;
    }
    alarm_.ring_in(static_cast<int>(
        std::clamp<std::int64_t>(*due - scheduler_.now(), 0, std::numeric_limits<int>::max())));
}

void Driver::drive() {
    if (scheduler_.busy()) {
        // A handler that no drive() started (the start-up load runs through
        // run_handler) has no drive() after it to deliver what its wait
        // held: look again shortly, until it has returned.
        alarm_.ring_in(kBusyRetryMs);
        return;
    }
    scheduler_.run_due();
    arm();
}

}  // namespace vqd::view
