/*
 * Keeps two queues, timer entries on a grid (origin, interval, next point, optional held time) and
 * posted inputs and tasks, and runs one handler at a time. deliver_one first marks timer points
 * that fell due as held, then runs the oldest queued entry if there is one, otherwise the held
 * tick that fell due earliest; run_due repeats it until nothing is left. running_ marks the
 * running handler, and run_due and run_handler do nothing while it is set. dispatch sends each
 * handler's end to an ErrorPath, and shared_ pairs follower timers with the leaders whose grid
 * they take.
 */
#include "model/scheduler.h"

#include "model/control.h"
#include "model/timer.h"
#include "model/window.h"

#include <algorithm>

namespace vqd {

Scheduler::Scheduler(Clock& clock) : clock_(clock) {}

namespace {

// A window's error path: its handler_failed / handler_succeeded for that control and event.
ErrorPath window_path(Window& owner, Control* control, const std::string& event) {
    // The window and the event name are captured by reference, so the path may be called only
    // while the caller's string lives, as dispatch does at once.
    return [&owner, control, &event](const std::exception* failure) {
        if (failure) owner.handler_failed(control, event, *failure);
        else owner.handler_succeeded(control, event);
    };
}

}  // namespace

Scheduler::TimerEntry* Scheduler::find(const Timer& timer) {
    for (auto& e : timers_)
        if (e.timer == &timer) return &e;
    return nullptr;
}

void Scheduler::timer_changed(Timer& timer) {
    // A disabled timer, or one with an Interval of 0 or less, keeps no entry, so it can neither
    // fall due nor be held.
    const bool active = timer.enabled() && timer.interval() > 0;
    TimerEntry* entry = find(timer);
    if (!active) {
        if (entry) timers_.remove_if([&](const TimerEntry& e) { return e.timer == &timer; });
        return;
    }
    const auto now = clock_.now_ms();
    // An entry with an unchanged Interval keeps its origin, its next point and any held tick.
    if (entry && entry->interval == timer.interval()) return;  // already running as asked
    if (entry) timers_.remove_if([&](const TimerEntry& e) { return e.timer == &timer; });
    // A fresh grid starts now: enabled at 1000 with Interval 250, the first tick falls due at
    // 1250; order_ grows with each start to break ties.
    TimerEntry& started =
        timers_.emplace_back(TimerEntry{&timer, now, timer.interval(), now + timer.interval(), ++order_, std::nullopt});
    // A follower starts on its leader's grid strictly after now: leader origin 0, Interval 1000,
    // now 3000 gives not_before 3001 and a first tick at 4000.
    if (const Timer* leader = leader_of(timer))
        if (const TimerEntry* lead = find(*leader)) align(started, *lead, now + 1);
    // A restarted leader takes its followers along.
    for (auto [follower, leader] : shared_)
        if (leader == &timer)
            if (TimerEntry* f = find(*follower)) align(*f, started, f->next);
    // The new entry may fall due before the time the front end is armed for.
    wake();
}

const Timer* Scheduler::leader_of(const Timer& timer) const {
    for (auto [follower, leader] : shared_)
        if (follower == &timer) return leader;
    return nullptr;
}

// The follower's next tick moves to the leader's first grid point at or after
// `not_before`; nothing changes when their Intervals differ.
void Scheduler::align(TimerEntry& follower, const TimerEntry& leader, std::int64_t not_before) {
    if (follower.interval != leader.interval) return;
    const std::int64_t i = leader.interval;
    // Ceiling division gives the first grid point not before not_before: origin 1000, Interval
    // 300, not_before 1700 gives (700+299)/300 = 3 steps, so 1900.
    const std::int64_t steps = not_before <= leader.origin ? 0 : (not_before - leader.origin + i - 1) / i;
    follower.origin = leader.origin;
    follower.next = leader.origin + steps * i;
}

void Scheduler::share_grid(const Timer& timer, const Timer& leader) {
    // Any earlier leader of this timer is replaced. The pairing moves no tick by itself; it
    // applies when either timer next starts.
    std::erase_if(shared_, [&](const auto& s) { return s.first == &timer; });
    shared_.emplace_back(&timer, &leader);
}

void Scheduler::share_grid(const Control& timer, const Control& leader) {
    // Both controls must hold a timer, since timer() is dereferenced without a check.
    share_grid(*timer.timer(), *leader.timer());
}

void Scheduler::forget(const Timer& timer) {
    // Pairs where the timer is the follower and pairs where it is the leader both go, so no
    // pointer to it stays in shared_.
    std::erase_if(shared_, [&](const auto& s) { return s.first == &timer || s.second == &timer; });
    timers_.remove_if([&](const TimerEntry& e) { return e.timer == &timer; });
}

void Scheduler::forget(const Control& control) {
    if (const Timer* timer = control.timer()) forget(*timer);
    // Queued input aimed at the control is removed, so no action runs on it after it is gone.
    inputs_.remove_if([&](const InputEntry& e) { return e.target == &control; });
}

void Scheduler::forget(const Window& window) {
    for (const auto& control : window.controls())
        if (const Timer* timer = control->timer()) forget(*timer);
    // Input is matched by window, so every input posted for this window goes, whatever its target;
    // tasks, which have no window, stay.
    inputs_.remove_if([&](const InputEntry& e) { return e.window == &window; });
}

void Scheduler::post_task(const void* owner, ErrorPath path, std::function<void()> action) {
    // A null window marks the entry as a task: deliver_one never drops it and sends its end to
    // task_path.
    inputs_.push_back(InputEntry{nullptr, nullptr, {}, std::move(action), {}, false, owner, std::move(path)});
    wake();
}

void Scheduler::forget_tasks(const void* owner) {
    // Only tasks match, so window input posted with the same owner pointer stays queued.
    inputs_.remove_if([&](const InputEntry& e) { return e.window == nullptr && e.task_owner == owner; });
}

void Scheduler::post_input(Window& window, Control* target, std::string event, std::function<void()> action,
                           std::function<void()> dropped) {
    inputs_.push_back(InputEntry{&window, target, std::move(event), std::move(action), std::move(dropped), false});
    wake();
}

void Scheduler::post_system(Window& window, std::string event, std::function<void()> action) {
    inputs_.push_back(InputEntry{&window, nullptr, std::move(event), std::move(action), {}, true});
    wake();
}

void Scheduler::collect_due(std::int64_t now) {
    for (auto& e : timers_) {
        if (e.next > now) continue;
        // An already held tick keeps the time it first fell due, which decides delivery order.
        if (!e.held) e.held = e.next;
        // Skip every grid point that passed: a timer sets a flag, it does not queue.
        const auto passed = (now - e.origin) / e.interval;
        e.next = e.origin + (passed + 1) * e.interval;
    }
}

void Scheduler::dispatch(const ErrorPath& path, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& error) {
        // A failed handler's path is told once, with the exception and never with nullptr.
        path(&error);
        return;
    }
    path(nullptr);
}

bool Scheduler::run_handler(const ErrorPath& path, const std::function<void()>& handler) {
    // Refusing here keeps a nested handler from starting inside a running one, which includes one
    // that waits.
    if (running_) return false;
    running_ = true;
    dispatch(path, handler);
    running_ = false;
    return true;
}

bool Scheduler::run_handler(Window& owner, Control* control, const std::string& event,
                            const std::function<void()>& handler) {
    return run_handler(window_path(owner, control, event), handler);
}

bool Scheduler::deliver_one() {
    collect_due(clock_.now_ms());

    // Input before held ticks, as a message queue gives timer ticks the lowest priority.
    if (!inputs_.empty()) {
        InputEntry input = std::move(inputs_.front());
        inputs_.pop_front();
        // A task always runs; a system request is dropped only by a closed window; user input
        // needs a window that accepts input (open, no modal child) and, when it has a target, an
        // enabled one.
        const bool wanted = !input.window                ? true
                            : input.from_system ? !input.window->closed()
                                                : input.window->accepts_input() &&
                                                      (input.target == nullptr || input.target->enabled());
        if (wanted) {
            running_ = true;
            dispatch(input.window ? window_path(*input.window, input.target, input.event) : input.task_path,
                     input.action);
            running_ = false;
        } else if (input.dropped) {
            input.dropped();
        }
        // A dropped input still counts as delivered, so run_due goes on with the next entry.
        return true;
    }

    const TimerEntry* best_timer = nullptr;
    for (const auto& e : timers_) {
        if (!e.held) continue;
        // The earliest held time wins, and on equal times the timer started first wins.
        if (!best_timer || *e.held < *best_timer->held ||
            (*e.held == *best_timer->held && e.order < best_timer->order))
            best_timer = &e;
    }
    if (!best_timer) return false;

    Timer* timer = best_timer->timer;
    // The held mark is cleared before the handler runs, so a tick falling due during it is held
    // afresh rather than lost.
    for (auto& e : timers_)
        if (e.timer == timer) e.held.reset();
    // A timer without a handler has its tick used up silently.
    if (timer->handler_) {
        // Copies: the handler may destroy its own timer.
        const auto handler = timer->handler_;
        const auto path = timer->error_path_;
        running_ = true;
        dispatch(path, handler);
        running_ = false;
    }
    return true;
}

void Scheduler::wait(int ms) {
    clock_.wait_ms(ms);
    // Points that passed during the wait become held ticks, delivered only after the running
    // handler returns.
    collect_due(clock_.now_ms());
}

std::optional<std::int64_t> Scheduler::earliest_due() const {
    // Queued input is due at once.
    if (!inputs_.empty()) return clock_.now_ms();
    std::optional<std::int64_t> best;
    for (const auto& e : timers_) {
        // A held tick counts as due now, whatever its grid time.
        const auto t = e.held ? clock_.now_ms() : e.next;
        if (!best || t < *best) best = t;
    }
    return best;
}

std::optional<std::int64_t> Scheduler::next_due() const {
    const auto first = earliest_due();
    // When nothing is scheduled, or something is already due, there is no group to widen.
    if (!first || *first <= clock_.now_ms()) return first;
    // Nothing is due yet: wake once for every tick that falls due close after the first.
    std::int64_t last = *first;
    for (const auto& e : timers_)
        if (e.next <= *first + kCoalesceMs) last = std::max(last, e.next);
    return last;
}

void Scheduler::run_due() {
    // A real timer firing inside a nested event loop during a wait lands here and does nothing.
    if (running_) return;
    while (deliver_one()) {
    }
}

std::optional<std::int64_t> Scheduler::timer_due(const Timer& timer) const {
    for (const auto& e : timers_)
        if (e.timer == &timer) return e.held ? *e.held : e.next;
    return std::nullopt;
}

std::optional<std::int64_t> Scheduler::timer_due(const Control& timer) const {
    if (const Timer* t = timer.timer()) return timer_due(*t);
    return std::nullopt;
}


void Scheduler::wake() {
    // Without a wake-up function set, nothing is told.
    if (wakeup_) wakeup_();
}

}  // namespace vqd
