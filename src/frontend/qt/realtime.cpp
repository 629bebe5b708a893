#include "frontend/qt/realtime.h"

#include <QEventLoop>

namespace vqd::qt {

QtClock::QtClock() { started_.start(); }

std::int64_t QtClock::now_ms() const { return started_.elapsed(); }

void QtClock::wait_ms(int ms) {
    const std::int64_t until = now_ms() + ms;
    // A timer may come back a millisecond early; the handler's pauses add up,
    // so wait out the rest rather than returning short.
    while (now_ms() < until) {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(until - now_ms()), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

SchedulerDriver::SchedulerDriver(Scheduler& scheduler) : driver_(scheduler, *this) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { driver_.drive(); });
}

}  // namespace vqd::qt
