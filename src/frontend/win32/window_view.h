// Draws a window model with native Win32 controls: the native half of
// view/window_core.h, which decides everything else (what changes when, typed
// text, the status strip, names for screen readers, placement, the modal child).
//
// Kinds: a label is a STATIC, a text box an EDIT (read-only while Locked), a
// tick box a BUTTON of the non-automatic three-state kind (the model decides
// the tick; Value 2 shows greyed), a button a push BUTTON, a canvas an
// owner-drawn STATIC that replays the model's drawing; lines are painted by
// the window itself and timers have no window at all. Child control ids are
// 1000 + the control's place in the inventory, so tools can find a control by
// its name. Fonts follow the DPI of the monitor the window is on.
//
// Screen readers name buttons, tick boxes and labels by their text, and a text
// box by the static text right before it in creation order: each text box has
// a hidden one holding the name the core gives it.
//
// User input goes to the core and the scheduler is driven at once: clicks
// (BN_CLICKED, STN_CLICKED), edits (EN_CHANGE) and the close command
// (WM_CLOSE), also while a handler waits (the clock's wait dispatches them;
// the scheduler queues them). Ctrl+A selects a box's whole text; Tab and
// Shift+Tab walk the focus order, through the multi-line displays too.
//
// The status strip is a STATIC inset in a band painted under the controls.
// A modal child (the settings window) is owned by this window, which is
// disabled while the child is open.
#pragma once

#include "frontend/win32/fonts.h"
#include "view/driver.h"
#include "view/window_core.h"

#include <windows.h>

#include <memory>
#include <string_view>
#include <vector>

namespace vqd::win32ui {

inline constexpr int kFirstControlId = 1000;
inline constexpr wchar_t kFormClassName[] = L"VQD_FORM";

class WindowView final : public view::WindowCore {
public:
    // `owner`: the window that owns this one (modal children), else nullptr.
    WindowView(Window& model, HWND owner, view::Driver& driver, FontCache& fonts);
    ~WindowView() override;

    HWND hwnd() const;
    // The view of the open modal child, if any.
    WindowView* child() const { return static_cast<WindowView*>(modal_child_core()); }
    // The native window of a control (nullptr for timers and lines).
    HWND control_window(std::string_view name) const;
    UINT dpi() const;
    // The error strip (hidden while the model reports no failure).
    HWND status_window() const;
    HWND tooltip_window() const;

    // The window procedure of the form class.
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

private:
    class Native;  // the view core's native window, in window_view.cpp

    WindowView(Window& model, HWND owner, view::Driver& driver, FontCache& fonts, UINT dpi);

    std::unique_ptr<Native> native_;
};

// Register the window class of forms; call once before the first view.
void register_form_class();
// One message of the program's queue: Tab and the arrow keys move between the
// controls of the form the message is for, everything else is translated and
// dispatched. The message loop and the clock's wait both hand messages here.
void dispatch_message(MSG& msg);
// The message loop of the program. Returns when WM_QUIT arrives.
int run_message_loop();

}  // namespace vqd::win32ui
