#include "frontend/qt/qt_topmost.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>
#include <QWindow>

#ifdef VQD_HAVE_XCB
#include "platform/posix/x11_stacking.h"

#include <QGuiApplication>

#include <memory>
#include <set>
#endif

namespace vqd::qt {

namespace {

// Our visible top-level windows owned by `owner` (a modal settings window).
QList<QWidget*> owned_windows(const QWidget* owner) {
    QList<QWidget*> owned;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != owner && w->isVisible() && w->parentWidget() && w->parentWidget()->window() == owner)
            owned.push_back(w);
    return owned;
}

// The window and, after it, what it owns, to any depth.
QList<QWidget*> with_owned(QWidget* w) {
    QList<QWidget*> all{w};
    for (QWidget* owned : owned_windows(w)) all += with_owned(owned);
    return all;
}

// True when the flag changed.
bool set_flag(QWidget* w, bool topmost) {
    Qt::WindowFlags flags = w->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == topmost) return false;
    flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
    w->overrideWindowFlags(flags);
    if (QWindow* handle = w->windowHandle()) handle->setFlags(flags);
    return true;
}

// The owner first, then what it owns, so an owned window ends up above it.
void raise_with_owned(QWidget* w) {
    for (QWidget* each : with_owned(w)) each->raise();
}

}  // namespace

#ifdef VQD_HAVE_XCB

// Hands the X server's events to the stacking watch (platform/posix/x11_stacking.h).
class QtTopmost::X11 final : public QAbstractNativeEventFilter, public X11Stacking {
public:
    static std::unique_ptr<X11> make() {
        auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) return nullptr;
        return std::make_unique<X11>(x11->connection());
    }
    explicit X11(xcb_connection_t* connection) : X11Stacking(connection) { qApp->installNativeEventFilter(this); }
    ~X11() override {
        if (qApp) qApp->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t") event(static_cast<const xcb_generic_event_t*>(message));
        return false;
    }
};

#else

class QtTopmost::X11 {};

#endif

QtTopmost::QtTopmost() = default;
QtTopmost::~QtTopmost() = default;

std::uintptr_t QtTopmost::handle_of(QWidget* window) {
    return window ? static_cast<std::uintptr_t>(window->winId()) : 0;
}

QWidget* QtTopmost::widget_of(std::uintptr_t handle) {
    if (handle == 0) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->internalWinId() != 0 && static_cast<std::uintptr_t>(w->internalWinId()) == handle) return w;
    return nullptr;
}

std::uintptr_t QtTopmost::foreground_window() { return handle_of(QApplication::activeWindow()); }

void QtTopmost::set_topmost(std::uintptr_t window, bool topmost) {
    QWidget* w = widget_of(window);
    if (!w) return;  // a foreign window, or none: see the header
    // An owned window follows its owner's layer: taking it out would let the
    // owner cover it.
    if (!topmost && w->parentWidget() && w->parentWidget()->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    const QList<QWidget*> ours = with_owned(w);
    bool changed = false;
    for (QWidget* each : ours) changed |= set_flag(each, topmost);
    if (!topmost || !w->isVisible()) return;
    // A menu of ours is open above the window (the title band's, the tray's):
    // a raise now would bury it while it still takes the keys, and without a
    // window manager nothing would lift it again. What covers the window is
    // looked at once the menu has closed.
    const bool menu_open = QApplication::activePopupWidget() != nullptr;
#ifdef VQD_HAVE_XCB
    if (!x11_tried_) {
        x11_tried_ = true;
        x11_ = X11::make();
    }
    if (x11_) {
        std::set<xcb_window_t> ids;
        for (QWidget* each : ours) {
            const auto id = static_cast<xcb_window_t>(each->winId());
            ids.insert(id);
            // Qt sets a window's event mask afresh whenever its flags change.
            if (changed || !x11_->watched(id)) {
                x11_->watch(id);
                changed = true;
            }
        }
        x11_->keep_only(ids);
        if (menu_open || (!changed && !x11_->needs_raise(static_cast<xcb_window_t>(w->winId()), ids))) return;
    }
#endif
    if (menu_open) return;
    raise_with_owned(w);
}

}  // namespace vqd::qt
