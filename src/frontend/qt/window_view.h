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
    QWidget* canvas() const;
    QLabel* status_strip() const;
    // The view of the modal child window while it is open.
    WindowView* modal_child() const { return static_cast<WindowView*>(modal_child_core()); }

private:
    class Form;
    class Native;  // the view core's native window, in window_view.cpp
    std::unique_ptr<Native> native_;
};

}  // namespace vqd::qt
