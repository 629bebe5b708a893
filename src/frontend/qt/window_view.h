// Draws a window model with Qt widgets: the native half of view/window_core.h,
// which decides everything else (what changes when, typed text, the status
// strip, names for screen readers, placement, the modal child).
//
// One widget per control (timers get none) on a canvas of the client size;
// the status strip is a label under it. A window's Left, Top, Width and
// Height are its outer size, frame included; Qt sizes the client area, so
// the frame's margins come off (they are known once the window is mapped:
// the core refits then). A tick box's accessibility "Toggle" is a click
// like any other (ModelCheckBox).
#pragma once

#include "view/window_core.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <string_view>
#include <vector>

class QLabel;

namespace vqd::qt {

// Pixels per twip for a logical DPI (1/15 at 96 DPI).
inline double pixels_per_twip(double logical_dpi) { return logical_dpi / 1440.0; }
// A control's rectangle in pixels; for a line, the box around its two ends.
QRect to_pixels(const Rect& twips, ControlKind kind, double ppt);
// A model colour as Qt draws it; the system window colour is the palette's Base.
QColor to_qcolor(Colour colour);
// Qt's precise one-shot timer on the application's event loop (view/retirer.h).
void later(int ms, std::function<void()> fn);

// A top-level window's view, as view::ViewHost makes them.
std::unique_ptr<view::WindowCore> make_view(Window& model);

class WindowView final : public view::WindowCore {
public:
    // `owner`: the view of the window that owns this one (modal children).
    explicit WindowView(Window& model, WindowView* owner = nullptr);
    ~WindowView() override;

    // The top-level widget; nullptr once the model has closed and it is gone.
    QWidget* window() const;
    // The widget drawing a control (objectName is the control's name), or nullptr.
    QWidget* widget(std::string_view control) const;
    // The canvas the controls sit on, at the client size.
    QWidget* canvas() const { return canvas_; }
    QLabel* status_strip() const { return strip_; }
    // The view of the modal child window while it is open.
    WindowView* modal_child() const { return static_cast<WindowView*>(modal_child_core()); }

private:
    class Form;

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
    void set_takes_input(bool) override {}  // the child's window modality does it
    std::unique_ptr<view::WindowCore> open_child(Window& child) override;
    void window_gone() override;

    void fit_caption(std::size_t index);

    QPointer<Form> form_;
    QWidget* canvas_ = nullptr;
    QLabel* strip_ = nullptr;
    std::vector<QWidget*> widgets_;  // by inventory place; nullptr for timers
    QWidget* last_tab_stop_ = nullptr;
    bool syncing_ = false;  // a widget is being set from the model, not edited by the user
};

}  // namespace vqd::qt
