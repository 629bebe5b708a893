// What every front end does with a window model, written once: from the
// model's change stream to what must be drawn, and from the user's input back
// to the model. A front end's view derives from WindowCore and hands it a
// NativeWindow, which carries out the calls (create a control, set its text,
// its state...) in the toolkit; it decides nothing itself. The rules held here:
//
//  - Which property of which control changes on screen, and when the names
//    screen readers announce are to be given again (a caption or a box's
//    value may name another control: model/presentation.h).
//  - Typed text and its echo: a box the user types in is never set back
//    while its edits wait their turn behind a handler; a text the model
//    announces that was never typed wins (TypedText). Setting a box keeps
//    the caret where it was, as far as the new text reaches (the front end's
//    set_text).
//  - The status strip: its text (the window's own failures, or for a modal
//    child with none its owner's), its colours, and its height: the report
//    wrapped at the window's width, at least one line and at most
//    kStripMostLines, with kStripPadTwips around it. The window grows by the
//    strip's height, so the strip never covers a control. Its tooltip holds
//    the whole report, which the strip may cut, and the status hint (where
//    the error log is kept); a modal child takes its owner's hint.
//  - Placement: a window opens where the model says unless that lies on no
//    screen (model/placement.h); only the shown position changes. Every
//    position the window system reports goes to the model, which tells the
//    user's moves from the window system's own placing (MoveJudge).
//  - The modal child: opened when the model says, shown with its owner's
//    failures, the owner taking no input while it is open; when it closes
//    the owner takes input again first, so the activation comes back to it.
//  - A closed view is released only once the event loop runs again and no
//    handler runs (view/retirer.h): a view whose model closed is inside that
//    model's change notification.
#pragma once

#include "model/placement.h"
#include "model/presentation.h"
#include "model/window.h"
#include "view/retirer.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vqd::view {

// Room around the strip's text: 3 pixels at 96 DPI.
inline constexpr int kStripPadTwips = 45;

// Twips to pixels at a density in pixels per twip (1/15 at 96 DPI).
int to_px(double twips, double ppt);
double to_twips(int px, double ppt);
// A control's rectangle in pixels; for a line (one end at left/top, the other
// at width/height) the box around its two ends.
PixelRect control_box(const Rect& twips, ControlKind kind, double ppt);

// The window frame's thickness on each side, as the window system tells it.
struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Margins&) const = default;
};

enum class Showing { Hidden, Shown, Front };

// What a control shows besides its text and place: whether it takes input,
// whether a text box only shows its text, whether it shows at all, a tick
// box's tick (0, 1, or 2: greyed) and its colours (none: the system's).
struct ControlState {
    bool enabled = true, read_only = false, visible = true;
    int tick = 0;
    std::optional<Colour> back, fore;
    bool operator==(const ControlState&) const = default;
};

class WindowCore;

// The native window, implemented by each front end: the toolkit's side of
// every call the core makes.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    // One control of the inventory (never a timer), at its place. Controls
    // come in the Tab order, those outside it after them: a control with a
    // tab_index() follows the one created before it in the Tab order.
    virtual void create_control(std::size_t index, const Control& control) = 0;
    virtual void set_box(std::size_t index, const PixelRect& box) = 0;
    // A text box keeps its caret where it was, as far as the new text reaches.
    virtual void set_text(std::size_t index, const std::string& text) = 0;
    // Given again only when it changed.
    virtual void set_state(std::size_t index, const ControlState& state) = 0;
    virtual void set_drawing(std::size_t index, const Drawing& drawing) = 0;
    virtual void set_accessible_name(std::size_t index, const std::string& name) = 0;
    virtual void focus(std::size_t index) = 0;
    virtual void set_caption(const std::string& caption) = 0;
    virtual Margins frame() const = 0;
    // The screens' usable areas, in pixels.
    virtual std::vector<PixelRect> screens() const = 0;
    // The height of `text` in the strip's font wrapped at `width`, and one line's.
    virtual std::pair<int, int> strip_text_height(const std::string& text, int width) = 0;
    // The strip: its text (empty: hidden), tooltip, colours and place in the client area.
    virtual void set_strip(const std::string& text, const std::string& tip, StripColours colours,
                           const PixelRect& box) = 0;
    // The window's outer size and the client area inside it (the strip included).
    virtual void resize_window(int outer_width, int outer_height, int client_width, int client_height) = 0;
    // The window's outer corner.
    virtual void move_window(PixelPoint outer) = 0;
    virtual void set_showing(Showing showing) = 0;
    // While a modal child is open its owner takes no input.
    virtual void set_takes_input(bool takes_input) = 0;
    virtual std::unique_ptr<WindowCore> open_child(Window& child) = 0;
    // The model closed: the window goes (hidden or destroyed, never deleted
    // here: the core is inside the model's notification).
    virtual void window_gone() = 0;
};

class WindowCore {
public:
    virtual ~WindowCore();
    WindowCore(const WindowCore&) = delete;
    WindowCore& operator=(const WindowCore&) = delete;

    Window& model() const { return model_; }
    double pixels_per_twip() const { return ppt_; }
    bool closed() const { return closed_; }
    // The core of the modal child window while it is open.
    WindowCore* modal_child_core() const { return child_.get(); }
    // The inventory place of a control, or -1.
    int index_of(const Control* control) const;

    // Shows the window at its placement and gives the focus to the first
    // control of the Tab order.
    void show();
    void bring_to_front() { native_->set_showing(Showing::Front); }
    // Shown under every report in the strip's tooltip.
    void set_status_hint(std::string hint);
    // After the model closed and the window went away.
    std::function<void()> on_closed;

    // --- Input from the toolkit: the user's doing, or the window system's report.
    void clicked(std::size_t index);
    void edited(std::size_t index, std::string text);
    void close_requested();
    void session_ends();
    // The window system reports the window's outer corner there.
    void moved(PixelPoint outer);
    void minimized(bool minimized);
    // A right click (or the menu key, at the client area's corner); true when
    // the model offered something there.
    bool context_click(PixelPoint client, PixelPoint screen);
    // The window manager told the frame's size (once the window is mapped):
    // the outer size the model holds stays, the client area shrinks.
    void frame_changed();
    // The window went to a monitor of another density, its outer corner where
    // the system suggests.
    void density_changed(double ppt, PixelPoint outer);

protected:
    WindowCore(Window& model, double ppt, Later later);
    // The end of the front end's constructor: builds the controls with
    // `native`, which lives until stop(), and follows the model.
    void start(NativeWindow& native);
    // The start of the front end's destructor: stops following the model and
    // lets the child go while the front end's window still stands.
    void stop();
    const Control& control(std::size_t index) const { return *entries_[index].control; }

private:
    struct Entry {
        Control* control;
        TypedText typed;  // text boxes: the user's edits the model has not echoed yet
        std::optional<ControlState> state;  // as last given to the front end
    };

    void on_change(const Change& change);
    void sync(std::size_t index, Prop prop);
    void sync_text(std::size_t index);
    void give_names();
    void place();
    // Places the controls and the strip again (the density changed).
    void relayout();
    void show_status();
    void open_modal_child();
    void child_closed();
    void model_closed();

    Window& model_;
    NativeWindow* native_ = nullptr;
    double ppt_;
    Retirer retired_;
    std::vector<Entry> entries_;  // by inventory place
    std::unique_ptr<WindowCore> child_;
    WindowCore* owner_ = nullptr;
    int observer_ = 0;
    bool started_ = false, closed_ = false;
    bool placing_ = false;
    int strip_height_ = 0;
    Margins margins_;
    PixelPoint placed_at_;
    std::vector<std::string> names_;
    std::string hint_;
};

}  // namespace vqd::view
