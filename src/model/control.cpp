/*
 * Implements the control model. Each setter stores a new value and, only when it differs, calls
 * changed(). changed() re-arms a timer control when Enabled or Interval changes, then reports the
 * property to the owning window. A timer control builds its Timer on the window's scheduler at
 * construction; the timer runs on_timer and reports each tick's outcome to the window. set_value
 * and user_click carry the tick-box click rule.
 */
#include "model/control.h"

#include <utility>

#include "model/window.h"

namespace vqd {

Control::Control(Window& owner, const ControlDesign& design)
    : owner_(owner),
      name_(design.name),
      kind_(design.kind),
      design_(design),
      text_(design.text),
      enabled_(design.enabled),
      locked_(design.locked),
      visible_(design.visible),
      back_(design.back),
      value_(design.value),
      interval_(design.interval) {
    // Non-timer controls leave timer_ null, which is what lets changed() skip the re-arm for them.
    if (kind_ != ControlKind::Timer) return;
    timer_ = std::make_unique<Timer>(
        owner_.scheduler(), name_, [this] {
            if (on_timer) on_timer();
        },
        [this](const std::exception* failure) {
            // A null failure pointer means the tick finished without an exception.
            if (failure) owner_.handler_failed(this, "Timer", *failure);
            else owner_.handler_succeeded(this, "Timer");
        });
    // Timers enabled at design with an Interval already set start here; the
    // inventories give every timer Interval 0, so none does before load.
    timer_->set(enabled_, interval_);
}

Control::~Control() { owner_.scheduler().forget(*this); }

void Control::changed(Prop p) {
    // Both current values are passed because either one decides whether the timer ticks and how
    // often.
    if (timer_ && (p == Prop::Enabled || p == Prop::Interval)) timer_->set(enabled_, interval_);
    owner_.notify(this, p);
}

void Control::set_caption(std::string_view s) {
    // Returning on an equal value is what keeps a repeated assignment from notifying the window.
    if (text_ == s) return;
    text_ = s;
    changed(Prop::Caption);
}

void Control::set_text(std::string_view s) {
    if (text_ == s) return;
    text_ = s;
    changed(Prop::Text);
}

void Control::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    changed(Prop::Enabled);
}

void Control::set_locked(bool on) {
    if (locked_ == on) return;
    locked_ = on;
    changed(Prop::Locked);
}

void Control::set_visible(bool on) {
    if (visible_ == on) return;
    visible_ = on;
    changed(Prop::Visible);
}

void Control::set_drawing(Drawing d) {
    if (drawing_ == d) return;
    drawing_ = std::move(d);
    changed(Prop::Drawing);
}

void Control::set_back_colour(Colour c) {
    if (back_ == c) return;
    back_ = c;
    changed(Prop::BackColor);
}

void Control::set_value(int v) {
    if (value_ == v) return;
    value_ = v;
    changed(Prop::Value);
    // The click rule: a new Value runs the click handler now, nested.
    if (kind_ == ControlKind::TickBox && on_click) on_click();
}

void Control::set_interval(int ms) {
    if (interval_ == ms) return;
    interval_ = ms;
    changed(Prop::Interval);
}

void Control::user_click() {
    if (kind_ == ControlKind::TickBox) {
        // Example: Value 2 becomes 0. Because that differs, set_value runs on_click once, so
        // returning here avoids a second run below.
        set_value(value_ == 0 ? 1 : 0);
        return;
    }
    if (on_click) on_click();
}

}  // namespace vqd
