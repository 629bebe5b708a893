// Real time for the scheduler on Qt's event loop.
//
// QtClock's wait keeps the windows painting: it runs a nested event loop.
// User input (clicks, keys, close requests) is taken there as anywhere else:
// the widgets hand it to the window model, whose scheduler only queues it
// while a handler runs, so the waiting handler stays the only handler that
// runs. The driver's alarm (view/driver.h) is one precise single-shot timer.
#pragma once

#include "model/scheduler.h"
#include "view/driver.h"

#include <QElapsedTimer>
#include <QTimer>

namespace vqd::qt {

class QtClock final : public Clock {
public:
    QtClock();
    std::int64_t now_ms() const override;
    void wait_ms(int ms) override;

private:
    QElapsedTimer started_;
};

class SchedulerDriver final : private view::Alarm {
public:
    explicit SchedulerDriver(Scheduler& scheduler);

    // Look at the scheduler's next due time again and arm the timer for it.
    void arm() { driver_.arm(); }
    // Run what is due now instead of at the timer's next turn, unless a
    // handler runs.
    void run_now() { driver_.drive(); }

private:
    void ring_in(int ms) override { timer_.start(ms); }
    void silence() override { timer_.stop(); }

    QTimer timer_;
    view::Driver driver_;
};

}  // namespace vqd::qt
