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

#include <map>
#include <optional>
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

    HWND hwnd() const { return hwnd_; }
    // The view of the open modal child, if any.
    WindowView* child() const { return static_cast<WindowView*>(modal_child_core()); }
    // The native window of a control (nullptr for timers and lines).
    HWND control_window(std::string_view name) const;
    UINT dpi() const { return dpi_; }
    // The error strip (hidden while the model reports no failure).
    HWND status_window() const { return status_; }
    HWND tooltip_window() const { return tooltip_; }

    // The window procedure of the form class.
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

private:
    struct Item {
        HWND hwnd = nullptr;
        HWND name_holder = nullptr;  // text boxes: the hidden static a screen reader takes their name from
        std::optional<Colour> back, fore;
        bool visible = true;  // lines, which the form paints
        Drawing drawing;      // canvases
    };

    WindowView(Window& model, HWND owner, view::Driver& driver, FontCache& fonts, UINT dpi);

    void create_control(std::size_t index, const Control& control) override;
    void set_box(std::size_t index, const PixelRect& box) override;
    void set_text(std::size_t index, const std::string& text) override;
    void set_state(std::size_t index, const view::ControlState& state) override;
    void set_drawing(std::size_t index, const Drawing& drawing) override;
    void set_accessible_name(std::size_t index, const std::string& name) override;
    void focus(std::size_t index) override;
    void set_caption(const std::string& caption) override;
    view::Margins frame() const override;
    std::vector<PixelRect> screens() const override;
    std::pair<int, int> strip_text_height(const std::string& text, int width) override;
    void set_strip(const std::string& text, const std::string& tip, StripColours colours,
                   const PixelRect& box) override;
    void resize_window(int outer_width, int outer_height, int client_width, int client_height) override;
    void move_window(PixelPoint outer) override;
    void set_showing(view::Showing showing) override;
    void set_takes_input(bool takes_input) override;
    std::unique_ptr<view::WindowCore> open_child(Window& child) override;
    void window_gone() override;

    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    void add_tooltip(HWND control, const std::wstring& text);
    void apply_fonts();
    HFONT font_of(std::size_t index);
    void command(WORD id, WORD code, HWND from);
    int index_of_window(HWND control) const;
    HBRUSH brush(COLORREF colour);
    LRESULT control_colours(HDC dc, HWND from, bool edit_asks);
    void paint_canvas(const DRAWITEMSTRUCT& item);
    void paint_lines(HDC dc);
    void paint_strip_band(HDC dc);

    HWND owner_;
    view::Driver& driver_;
    FontCache& fonts_;
    UINT dpi_;
    HWND hwnd_ = nullptr;
    HWND tooltip_ = nullptr;
    HWND status_ = nullptr;
    HWND last_focus_ = nullptr;
    bool applying_ = false;  // our own SetWindowText, not an edit by the user
    std::vector<Item> items_;  // by inventory place
    StripColours strip_colours_{};
    PixelRect strip_band_;
    std::map<COLORREF, HBRUSH> brushes_;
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
