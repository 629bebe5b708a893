#include "platform/posix/event_loop_clock.h"

#include <QEventLoop>
#include <QTimer>

namespace vqd {

std::int64_t EventLoopClock::now_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
}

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
