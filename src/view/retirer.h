// Letting go of what is still on the call stack, the same way on every front
// end. A view whose model closed is inside that model's change notification,
// and a handler's wait runs a nested event loop with the handler (perhaps a
// click on that very window) still below it. What is retired is released
// once the event loop runs again and no handler runs; while one does, it is
// looked at again every kRetryMs.
#pragma once

#include "model/scheduler.h"

#include <functional>
#include <memory>
#include <vector>

namespace vqd::view {

// A toolkit's one-shot timer on its event loop: `fn` runs after `ms`
// milliseconds (0: at the loop's next turn), never inside the call.
using Later = std::function<void(int ms, std::function<void()> fn)>;

class Retirer {
public:
    static constexpr int kRetryMs = 50;

    Retirer(Scheduler& scheduler, Later later);
    // Whatever is still held goes now.
    ~Retirer();
    Retirer(const Retirer&) = delete;
    Retirer& operator=(const Retirer&) = delete;

    Scheduler& scheduler() const { return *state_->scheduler; }
    const Later& later() const { return state_->later; }

    void retire(std::shared_ptr<void> thing);
    template <class T>
    void retire(std::unique_ptr<T> thing) {
        if (thing) retire(std::shared_ptr<void>(std::move(thing)));
    }
    void release_all();

private:
    // Shared with the timers in flight, which find it gone once the retirer is.
    struct State {
        Scheduler* scheduler;
        Later later;
        std::vector<std::shared_ptr<void>> held;
        bool looking = false;
    };
    static void look_in(const std::shared_ptr<State>& state, int ms);

    std::shared_ptr<State> state_;
};

}  // namespace vqd::view
