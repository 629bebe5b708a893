#include "view/window_core.h"

#include <algorithm>
#include <cmath>

namespace vqd::view {

int to_px(double twips, double ppt) { return static_cast<int>(std::lround(twips * ppt)); }

double to_twips(int px, double ppt) { return ppt > 0 ? px / ppt : 0.0; }

PixelRect control_box(const Rect& r, ControlKind kind, double ppt) {
    if (kind == ControlKind::Line) {
        const int x1 = to_px(r.left, ppt), y1 = to_px(r.top, ppt), x2 = to_px(r.width, ppt), y2 = to_px(r.height, ppt);
        return PixelRect{std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1};
    }
    return PixelRect{to_px(r.left, ppt), to_px(r.top, ppt), to_px(r.width, ppt), to_px(r.height, ppt)};
}

WindowCore::WindowCore(Window& model, double ppt, Later later)
    : model_(model), ppt_(ppt), retired_(model.scheduler(), std::move(later)) {}

WindowCore::~WindowCore() { stop(); }

void WindowCore::stop() {
    if (started_ && !closed_) model_.unobserve(observer_);
    started_ = false;
    child_.reset();
    retired_.release_all();
}

int WindowCore::index_of(const Control* control) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].control == control) return static_cast<int>(i);
    return -1;
}

// --- Building ---

void WindowCore::start(NativeWindow& native) {
    native_ = &native;
    const auto& controls = model_.controls();
    for (const auto& c : controls) entries_.push_back(Entry{c.get(), {}});
    names_.assign(entries_.size(), std::string());
    // Created in the Tab order, which is the order a window system that walks
    // its children in creation order (and a screen reader) takes; the
    // controls outside it follow in inventory order.
    std::vector<std::size_t> order;
    for (const Control* c : model_.focus_order()) order.push_back(static_cast<std::size_t>(index_of(c)));
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].control->tab_index() < 0) order.push_back(i);
    for (std::size_t i : order) {
        if (entries_[i].control->kind() == ControlKind::Timer) continue;
        native_->create_control(i, *entries_[i].control);
        for (Prop p : {Prop::Geometry, Prop::Text, Prop::Enabled, Prop::Drawing})
            sync(i, p);
    }
    give_names();
    native_->set_caption(model_.caption());
    started_ = true;
    place();
    observer_ = model_.observe([this](const Change& change) { on_change(change); });
}

// --- Following the model ---

void WindowCore::on_change(const Change& change) {
    if (closed_) return;
    if (change.control) {
        const int index = index_of(change.control);
        if (index >= 0 && change.control->kind() != ControlKind::Timer) sync(static_cast<std::size_t>(index), change.prop);
        if (change.prop == Prop::Caption || change.prop == Prop::Text || change.prop == Prop::Visible) give_names();
        return;
    }
    switch (change.prop) {
    case Prop::WindowCaption:
        native_->set_caption(model_.caption());
        break;
    case Prop::WindowGeometry:
        place();
        break;
    case Prop::ModalChildOpened:
        open_modal_child();
        break;
    case Prop::Closed:
        model_closed();
        break;
    case Prop::WindowShown:
        native_->set_showing(model_.hidden() ? Showing::Hidden : Showing::Front);
        break;
    case Prop::Status:
        show_status();
        // A modal child shows its owner's failures while it is open: the
        // owner's strip may be hidden under it, and the child's own handlers
        // report through the owner's error path.
        if (child_) child_->show_status();
        break;
    default:
        break;
    }
}

void WindowCore::sync(std::size_t index, Prop prop) {
    const Control& c = *entries_[index].control;
    switch (prop) {
    case Prop::Caption:
    case Prop::Text:
        sync_text(index);
        break;
    case Prop::Enabled:
    case Prop::Locked:
    case Prop::Visible:
    case Prop::BackColor:
    case Prop::Value: {
        const ControlState state{c.enabled(), c.kind() == ControlKind::TextBox && c.locked(), c.visible(),
                                 c.kind() == ControlKind::TickBox ? c.value() : 0, c.back_colour(), c.fore_colour()};
        if (entries_[index].state == state) break;
        entries_[index].state = state;
        native_->set_state(index, state);
        break;
    }
    case Prop::Drawing:
        if (c.kind() == ControlKind::Canvas) native_->set_drawing(index, c.drawing());
        break;
    case Prop::Geometry:
        native_->set_box(index, control_box(c.rect(), c.kind(), ppt_));
        break;
    default:
        break;
    }
}

void WindowCore::sync_text(std::size_t index) {
    Entry& entry = entries_[index];
    const Control& c = *entry.control;
    if (c.kind() == ControlKind::Line) return;
    if (c.kind() != ControlKind::TextBox) {
        native_->set_text(index, c.caption());
        return;
    }
    // Typing the model has not caught up with stays as it is.
    if (!entry.typed.echoed(c.text())) return;
    native_->set_text(index, c.multiline() ? c.text() : one_line(c.text()));
}

void WindowCore::give_names() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Control& c = *entries_[i].control;
        if (c.kind() == ControlKind::Timer) continue;
        std::string name = accessible_name(model_, c);
        if (name == names_[i]) continue;
        names_[i] = name;
        native_->set_accessible_name(i, name);
    }
}

// --- The window ---

void WindowCore::place() {
    if (!started_) return;
    show_status();
    // Left, Top, Width and Height are the outer window's, as stored; only the
    // shown position is brought onto a screen.
    const PixelRect asked{to_px(model_.left(), ppt_), to_px(model_.top(), ppt_), to_px(model_.width(), ppt_),
                          to_px(model_.height(), ppt_) + strip_height_};
    const std::vector<PixelRect> areas = native_->screens();
    const PixelRect shown = place_on_screens(asked, areas);
    placing_ = true;
    native_->move_window(PixelPoint{shown.x, shown.y});
    placing_ = false;
    placed_at_ = PixelPoint{shown.x, shown.y};
    // A window manager may move a window it is placing and put it back; the
    // model tells those reports from the user's moves.
    model_.shown_at(placed_at_, ppt_);
}

void WindowCore::show_status() {
    if (!started_ || closed_) return;
    margins_ = native_->frame();
    const int width = to_px(model_.width(), ppt_), height = to_px(model_.height(), ppt_);
    const int client_width = std::max(1, width - margins_.left - margins_.right);
    const int client_height = std::max(1, height - margins_.top - margins_.bottom);
    const std::string& status = shown_status(model_);
    strip_height_ = 0;
    if (!status.empty()) {
        const int pad = std::min(to_px(kStripPadTwips, ppt_), std::max(1, client_width / 4));
        const auto [text_height, line] = native_->strip_text_height(status, std::max(1, client_width - 2 * pad));
        strip_height_ = std::clamp(text_height, line, kStripMostLines * line) + 2 * pad;
    }
    const std::string tip = status.empty() || hint_.empty() ? status : status + "\n\n" + hint_;
    native_->set_strip(status, tip, strip_colours(shown_status_is_note(model_)),
              PixelRect{0, client_height, client_width, strip_height_});
    placing_ = true;
    native_->resize_window(width, height + strip_height_, client_width, client_height + strip_height_);
    placing_ = false;
}

void WindowCore::set_status_hint(std::string hint) {
    hint_ = std::move(hint);
    show_status();
}

void WindowCore::relayout() {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].control->kind() != ControlKind::Timer) sync(i, Prop::Geometry);
    show_status();
}

void WindowCore::show() {
    if (closed_) return;
    // The window manager's placement starts now.
    model_.shown_at(placed_at_, ppt_);
    native_->set_showing(Showing::Shown);
    if (const Control* first = model_.first_focus()) native_->focus(static_cast<std::size_t>(index_of(first)));
}

void WindowCore::open_modal_child() {
    Window* child = model_.modal_child();
    if (!child) return;
    if (child_) retired_.retire(std::move(child_));
    child_ = native_->open_child(*child);
    child_->owner_ = this;
    child_->on_closed = [this] { child_closed(); };
    child_->set_status_hint(hint_);
    native_->set_takes_input(false);
    child_->show();
}

void WindowCore::child_closed() {
    // The owner takes input again before its owned window goes, so the system
    // hands the activation back to it rather than to some other program.
    native_->set_takes_input(true);
    // The child's core is on the call stack (its own close).
    retired_.retire(std::move(child_));
}

void WindowCore::model_closed() {
    closed_ = true;
    model_.unobserve(observer_);
    model_.set_handle(0);
    if (on_closed) on_closed();
    native_->window_gone();
}

// --- Input ---

void WindowCore::clicked(std::size_t index) {
    if (closed_ || index >= entries_.size()) return;
    Control& c = *entries_[index].control;
    if (c.kind() == ControlKind::Label && !c.on_click) return;
    model_.post_click(c);
}

void WindowCore::edited(std::size_t index, std::string text) {
    if (closed_ || index >= entries_.size()) return;
    Entry& entry = entries_[index];
    const Control& c = *entry.control;
    if (c.kind() != ControlKind::TextBox) return;
    const std::string shown = c.multiline() ? c.text() : one_line(c.text());
    if (entry.typed.typed(text, shown)) model_.post_edit(*entry.control, std::move(text));
}

void WindowCore::close_requested() {
    // The model decides: its close runs the unload handling and then tells
    // the view to go.
    if (!closed_) model_.post_close();
}

void WindowCore::session_ends() {
    // An open modal child does not stop it: the model closes that one as cancelled first.
    if (!closed_ && !owner_) model_.post_session_end();
}

void WindowCore::moved(PixelPoint outer) {
    if (placing_ || closed_ || !started_) return;
    frame_changed();
    // Only reported: whether this is the user's move or the window system
    // still placing the window is the model's decision.
    model_.reported_at(outer);
}

void WindowCore::minimized(bool minimized) {
    if (!closed_) model_.reported_minimized(minimized);
}

bool WindowCore::context_click(PixelPoint client, PixelPoint screen) {
    if (closed_) return false;
    return model_.context_click({static_cast<int>(to_twips(client.x, ppt_)), static_cast<int>(to_twips(client.y, ppt_)),
                                 screen});
}

void WindowCore::frame_changed() {
    if (closed_ || !started_ || native_->frame() == margins_) return;
    show_status();
}

void WindowCore::density_changed(double ppt, PixelPoint outer) {
    if (closed_ || ppt <= 0) return;
    ppt_ = ppt;
    model_.set_position(static_cast<float>(to_twips(outer.x, ppt_)), static_cast<float>(to_twips(outer.y, ppt_)));
    relayout();
    place();
}

}  // namespace vqd::view
