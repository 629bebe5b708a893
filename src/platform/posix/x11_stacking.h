// What the X server tells about our windows' stacking, for keeping them above
// the others without asking the server anything on a quiet tick.
//
// The server's events say what changed: a window covered (VisibilityNotify),
// restacked (a ConfigureNotify with another sibling), or its window-manager
// state changed (PropertyNotify of _NET_WM_STATE). Only after one of these is
// the stacking looked at. Where a window manager keeps _NET_WM_STATE_ABOVE
// on our window it is trusted; otherwise our window must be raised when a
// viewable window not ours lies above it. The toolkit hands every event from
// the server to event() and raises the windows itself.
#pragma once

#include <xcb/xcb.h>

#include <map>
#include <set>

namespace vqd {

class X11Stacking {
public:
    explicit X11Stacking(xcb_connection_t* connection);

    // One event from the server, as the toolkit received it.
    void event(const xcb_generic_event_t* event);
    // Start (or, after the toolkit reset the window's event mask, restart)
    // listening for the window being covered.
    void watch(xcb_window_t window);
    bool watched(xcb_window_t window) const { return windows_.count(window) != 0; }
    // Windows no longer ours to keep on top (a closed settings window) are let go.
    void keep_only(const std::set<xcb_window_t>& ours);
    // Whether `own` (with the rest of `ours` above it) must be raised now.
    bool needs_raise(xcb_window_t own, const std::set<xcb_window_t>& ours);

private:
    struct Seen {
        bool covered = false;
        bool above = false;
        bool state_changed = true;
        xcb_window_t sibling = XCB_NONE;
    };

    xcb_atom_t atom(const char* name);
    bool has_above_state(xcb_window_t window);
    std::pair<xcb_window_t, xcb_window_t> top_of(xcb_window_t window);
    bool covered_by_another(xcb_window_t own, const std::set<xcb_window_t>& ours);
    bool viewable(xcb_window_t window);

    xcb_connection_t* connection_;
    xcb_atom_t net_wm_state_ = XCB_NONE;
    xcb_atom_t net_wm_state_above_ = XCB_NONE;
    std::map<xcb_window_t, Seen> windows_;
};

}  // namespace vqd
