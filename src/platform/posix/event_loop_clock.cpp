#include "platform/posix/event_loop_clock.h"

#include <QEventLoop>
#include <QTimer>

namespace vqd {

void EventLoopClock::wait_ms(int ms) {
    const std::int64_t until = now_ms() + ms;
    // A timer may come back a millisecond early; the handler's pauses add up,
    // so wait out the rest rather than returning short.
    while (now_ms() < until) {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(until - now_ms()), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

}  // namespace vqd
