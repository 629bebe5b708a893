/*
 * Keeps a per-window record of what X events reported about our windows, so that stacking is
 * queried from the server only after something changed. Events from the toolkit flow into event(),
 * which only sets flags in windows_; watch() adds a window and subscribes to the events that set
 * them. needs_raise() reads and clears those flags each tick, and only when a watched window was
 * covered or restacked and the window manager does not hold it above does it walk the server's
 * window tree through top_of(), covered_by_another() and viewable(). The atoms are interned once
 * in the constructor, before any event is matched against them.
 */
#include "platform/posix/x11_stacking.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace vqd {

namespace {

// Replies from xcb are malloc'd by the library, so they are released with free rather than delete.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
// A reply of the server, freed at the end of its scope.
template <class T>
std::unique_ptr<T, Free> take(T* reply) {
    return std::unique_ptr<T, Free>(reply);
}

}  // namespace

// Two blocking round trips; if interning fails the atom stays XCB_NONE and has_above_state() never
// finds the above state.
X11Stacking::X11Stacking(xcb_connection_t* connection) : connection_(connection) {
    net_wm_state_ = atom("_NET_WM_STATE");
    net_wm_state_above_ = atom("_NET_WM_STATE_ABOVE");
}

void X11Stacking::event(const xcb_generic_event_t* event) {
    // The top bit marks an event sent by another client; masking it handles those like the
    // server's own.
    switch (event->response_type & 0x7F) {
        case XCB_VISIBILITY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
            if (auto it = windows_.find(e->window); it != windows_.end())
                it->second.covered = e->state != XCB_VISIBILITY_UNOBSCURED;
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            // A ConfigureNotify that only moved or resized the window keeps the same sibling and
            // is ignored.
            if (auto it = windows_.find(e->window); it != windows_.end() && it->second.sibling != e->above_sibling) {
                it->second.sibling = e->above_sibling;
                it->second.covered = true;  // restacked: look at the stacking at the next tick
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (auto it = windows_.find(e->window); it != windows_.end() && e->atom == net_wm_state_)
                it->second.state_changed = true;
            break;
        }
        default:
            break;
    }
}

void X11Stacking::watch(xcb_window_t window) {
    auto reply =
        take(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    if (!reply) return;
    // The toolkit's own mask is kept and these bits are added, since the call replaces the whole
    // mask for this client.
    const std::uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE |
                               XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    // A fresh or re-watched entry rereads _NET_WM_STATE at the next needs_raise() and starts
    // uncovered until the server says otherwise.
    Seen& seen = windows_[window];
    seen.state_changed = true;
    seen.covered = false;
}

void X11Stacking::keep_only(const std::set<xcb_window_t>& ours) {
    // Entries for windows not in `ours` are dropped, so their stale flags never count again.
    std::erase_if(windows_, [&](const auto& entry) { return !ours.count(entry.first); });
}

bool X11Stacking::needs_raise(xcb_window_t own, const std::set<xcb_window_t>& ours) {
    // An unwatched `own` gets a default entry here, with state_changed set, so its state is read
    // now.
    Seen& seen = windows_[own];
    if (seen.state_changed) {
        seen.above = has_above_state(own);
        seen.state_changed = false;
    }
    bool covered = false;
    // Every covered flag in `ours` is cleared, not just the first, so the next quiet tick asks the
    // server nothing.
    for (xcb_window_t w : ours)
        if (auto it = windows_.find(w); it != windows_.end() && it->second.covered) {
            covered = true;
            it->second.covered = false;
        }
    // The window manager keeps it above the others: trust it.
    if (seen.above || !covered) return false;
    return covered_by_another(own, ours);
}

xcb_atom_t X11Stacking::atom(const char* name) {
    auto reply = take(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

bool X11Stacking::has_above_state(xcb_window_t window) {
    auto reply = take(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, net_wm_state_, XCB_ATOM_ATOM, 0, 64), nullptr));
    // A missing property or one not of 32-bit items counts as not above; at most 64 atoms are
    // fetched.
    if (!reply || reply->format != 32) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes; with format 32 each atom takes four.
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < n; ++i)
        if (atoms[i] == net_wm_state_above_) return true;
    return false;
}

// The child of the root that holds `window` (its frame under a window
// manager), and the root itself.
std::pair<xcb_window_t, xcb_window_t> X11Stacking::top_of(xcb_window_t window) {
    // Climbs parent by parent; a window whose parent is the root is its own top.
    for (;;) {
        auto tree = take(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree) return {XCB_NONE, XCB_NONE};
        if (tree->parent == tree->root || tree->parent == XCB_NONE) return {window, tree->root};
        window = tree->parent;
    }
}

// Whether a window not ours lies above `own` in the stacking order. Asked
// only after the server said something covered or restacked ours.
bool X11Stacking::covered_by_another(xcb_window_t own, const std::set<xcb_window_t>& ours) {
    const auto [top, root] = top_of(own);
    // When the tree cannot be read the window is taken as covered, so it is raised rather than
    // left hidden.
    if (top == XCB_NONE) return true;
    std::set<xcb_window_t> our_tops;
    for (xcb_window_t w : ours) our_tops.insert(top_of(w).first);
    auto tree = take(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr));
    if (!tree) return true;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());  // bottom to top
    const int n = xcb_query_tree_children_length(tree.get());
    bool above_ours = false;
    // Children run bottom to top; e.g. [A, top, B, C] with B ours and C viewable returns true at
    // C, while A below is never counted.
    for (int i = 0; i < n; ++i) {
        if (children[i] == top) {
            above_ours = true;
            continue;
        }
        if (above_ours && !our_tops.count(children[i]) && viewable(children[i])) return true;
    }
    return false;
}

bool X11Stacking::viewable(xcb_window_t window) {
    auto reply =
        take(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    // InputOnly windows draw nothing, so they cannot cover ours; unmapped ones neither.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE && reply->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
}

}  // namespace vqd
