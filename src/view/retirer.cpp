/*
 * Retired objects are kept in shared state and released from a timer callback on the event loop,
 * once the scheduler reports no busy handler. The timer holds only a weak reference, so a callback
 * that fires after the retirer is destroyed does nothing.
 */
#include "view/retirer.h"

namespace vqd::view {

Retirer::Retirer(Scheduler& scheduler, Later later)
    : state_(std::make_shared<State>(State{&scheduler, std::move(later), {}, false})) {}

Retirer::~Retirer() { release_all(); }

void Retirer::retire(std::shared_ptr<void> thing) {
    state_->held.push_back(std::move(thing));
    // Only one look is pending at a time, so later retirements join the list that the pending look
    // will release.
    if (!state_->looking) look_in(state_, 0);
}

void Retirer::release_all() {
    // Releasing may retire more into this one: take the list first.
    while (!state_->held.empty()) {
        auto going = std::move(state_->held);
        state_->held.clear();
        going.clear();
    }
}

void Retirer::look_in(const std::shared_ptr<State>& state, int ms) {
    state->looking = true;
    state->later(ms, [weak = std::weak_ptr<State>(state)] {
        const auto state = weak.lock();
        if (!state) return;
        // This is cleared before anything is released, so something retired during the release
        // schedules a look of its own.
        state->looking = false;
        if (state->held.empty()) return;
        if (state->scheduler->busy()) {
            look_in(state, kRetryMs);
            return;
        }
        // Destroying one batch may retire more, which is why the loop runs until a pass finds the
        // list empty.
        while (!state->held.empty()) {
            auto going = std::move(state->held);
            state->held.clear();
            going.clear();
        }
    });
}

}  // namespace vqd::view
