#include "view/driver.h"

#include <algorithm>
#include <limits>

namespace vqd::view {

Driver::Driver(Scheduler& scheduler, Later later)
    : scheduler_(scheduler), later_(std::move(later)), setting_(std::make_shared<Setting>(Setting{this})) {
    scheduler_.set_wakeup([this] { arm(); });
    arm();
}

Driver::~Driver() {
    scheduler_.set_wakeup({});
    setting_->driver = nullptr;
}

void Driver::arm() {
    const auto due = scheduler_.next_due();
    if (!due) {
        // Whatever is set rings for nothing.
        ++setting_->latest;
        setting_->rings_at.reset();
        return;
    }
    ring_in(static_cast<int>(
        std::clamp<std::int64_t>(*due - scheduler_.now(), 0, std::numeric_limits<int>::max())));
}

void Driver::ring_in(int ms) {
    const std::int64_t now = scheduler_.now();
    const std::int64_t at = now + ms;
    // One long overdue was lost by the toolkit (its timers ran out): set another.
    const bool set_and_alive = setting_->rings_at && *setting_->rings_at >= now - kLostMs;
    if (set_and_alive && *setting_->rings_at <= at) return;
    setting_->rings_at = at;
    const std::uint64_t mine = ++setting_->latest;
    later_(ms, [setting = setting_, mine] {
        if (!setting->driver || setting->latest != mine) return;
        setting->rings_at.reset();
        setting->driver->drive();
    });
}

void Driver::drive() {
    if (scheduler_.busy()) {
        // A handler that no drive() started (the start-up load runs through
        // run_handler) has no drive() after it to deliver what its wait
        // held: look again shortly, until it has returned.
        ring_in(kBusyRetryMs);
        return;
    }
    scheduler_.run_due();
    arm();
}

}  // namespace vqd::view
