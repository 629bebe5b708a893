/*
 * Carries out the view core's window calls with Qt widgets, and reports what the user and the
 * window system do back to the core. WindowView is the core (view::WindowCore), and its Native is
 * the NativeWindow that builds a Form top-level widget holding a canvas of control widgets above a
 * status strip. The core creates one widget per control, indexed by inventory place, then sends
 * boxes, texts, states and colours. Form turns close, move, show and minimise events into calls on
 * the view, and widget signals turn clicks and edits into view_.clicked and view_.edited. The core
 * gets the pixels per twip of its owner's screen and `later` as its timer, and starts only once
 * the Native exists.
 */
#include "frontend/qt/window_view.h"

#include "frontend/qt/control_widgets.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/qt_topmost.h"
#include "view/caption_fit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace vqd::qt {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
QRect qrect(const PixelRect& r) { return QRect(r.x, r.y, r.width, r.height); }

// Room a push button's frame leaves for its caption.
constexpr int kButtonTextMargin = 8;

// Sets the colour for the active and inactive groups, and for the disabled group only when asked;
// otherwise a disabled control keeps the palette's own disabled colour for that role.
void set_role(QPalette& p, QPalette::ColorRole role, const QColor& c, bool disabled_too) {
    p.setColor(QPalette::Active, role, c);
    p.setColor(QPalette::Inactive, role, c);
    if (disabled_too) p.setColor(QPalette::Disabled, role, c);
}

// Uses the horizontal logical DPI of the screen the widget is on, else the primary screen's, else
// 96 DPI when Qt reports no screen at all.
double screen_ppt(const QWidget* near) {
    const QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
    return pixels_per_twip(screen ? screen->logicalDotsPerInchX() : 96.0);
}

}  // namespace

QRect to_pixels(const Rect& r, ControlKind kind, double ppt) { return qrect(view::control_box(r, kind, ppt)); }

// Every system colour maps to the application palette's active Base colour, whichever system
// colour it names; other colours are taken channel by channel.
QColor to_qcolor(Colour c) {
    if (c.is_system()) return QApplication::palette().color(QPalette::Active, QPalette::Base);
    return QColor(c.red(), c.green(), c.blue());
}

// Runs `fn` once from the event loop after `ms` milliseconds; with qApp as the context object the
// call is dropped if the application object is destroyed first.
void later(int ms, std::function<void()> fn) { QTimer::singleShot(ms, Qt::PreciseTimer, qApp, std::move(fn)); }

// --- The top-level widget: what the window system says goes to the core ---

class WindowView::Form final : public QWidget {
public:
    Form(WindowView& view, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), view_(view) {}
    // Set only by window_gone(); until then every close request is refused here and passed to the
    // core, which decides whether the window goes.
    bool accept_close = false;

protected:
    // Ignoring the event keeps the window open, so a title-bar close or a session close goes
    // through the same decision as any other close.
    void closeEvent(QCloseEvent* event) override {
        if (accept_close) {
            event->accept();
            return;
        }
        event->ignore();
        view_.close_requested();
    }
    // Only moves of a visible form count, so placing a hidden form (the core's move_window before
    // the first show) is not reported back as the user moving it.
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (isVisible()) view_.moved(PixelPoint{pos().x(), pos().y()});
    }
    // Each show makes the core ask frame() again, since the frame margins belong to the platform
    // window.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        view_.frame_changed();
    }
    // Reports both directions of a state change: true when minimised, false when restored.
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange) view_.minimized(isMinimized());
    }

private:
    WindowView& view_;
};

// --- The native window: the view core's calls carried out with widgets ---

class WindowView::Native final : public view::NativeWindow {
public:
    Native(WindowView& view, WindowView* owner) : view_(view) {
        // A fixed-size window: title, system menu and close; minimise for the
        // main window only; no maximise, which would only show the hidden holders.
        Qt::WindowFlags flags = (owner ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (!owner) flags |= Qt::WindowMinimizeButtonHint;
        // An owned window is parented to its owner's form, which makes it a dialog of that window;
        // if the owner has already closed, window() is nullptr and the new window has no parent.
        form_ = new Form(view_, owner ? owner->window() : nullptr, flags);
        // Owned and modal: the owner takes no input, its timers and displays go on.
        if (owner) form_->setWindowModality(Qt::WindowModal);
        form_->setObjectName(qs(view_.model().name()));
        // Native owns the form and deletes it in its destructor, so a close must not delete it as
        // well.
        form_->setAttribute(Qt::WA_DeleteOnClose, false);
        // The canvas holds every control; set_strip sizes it to the area above the strip.
        canvas_ = new QWidget(form_);
        canvas_->setObjectName(QStringLiteral("canvas"));
        // A right click anywhere on the canvas goes to the model, which may offer a menu there.
        canvas_->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(canvas_, &QWidget::customContextMenuRequested, [this](const QPoint& at) {
            // The core gets both the canvas-relative point and the screen point, the latter for
            // placing a menu.
            const QPoint screen = canvas_->mapToGlobal(at);
            view_.context_click(PixelPoint{at.x(), at.y()}, PixelPoint{screen.x(), screen.y()});
        });
        strip_ = new QLabel(form_);
        strip_->setObjectName(QStringLiteral("status"));
        strip_->setTextFormat(Qt::PlainText);
        strip_->setWordWrap(true);
        // A report longer than the strip's most lines keeps its headline in view.
        strip_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        strip_->setMargin(view::to_px(view::kStripPadTwips, view_.pixels_per_twip()));
        strip_->setAutoFillBackground(true);
        // Stays hidden until set_strip gets a non-empty text.
        strip_->hide();
        // Sized to the whole inventory up front so create_control can fill any index; a timer's
        // slot stays nullptr.
        widgets_.assign(view_.model().controls().size(), nullptr);
    }
    ~Native() override { delete form_.data(); }

    void create_control(std::size_t index, const Control& control) override {
        QWidget* w = nullptr;
        switch (control.kind()) {
        case ControlKind::Label: {
            auto* label = new ClickLabel(canvas_);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // Clicks on a label go to the model like button clicks.
            label->on_click = [this, index] { view_.clicked(index); };
            w = label;
            break;
        }
        case ControlKind::TextBox:
            if (control.multiline()) {
                auto* edit = new QPlainTextEdit(canvas_);
                edit->setVerticalScrollBar(new SharedPaletteScrollBar(Qt::Vertical, edit));
                edit->setHorizontalScrollBar(new SharedPaletteScrollBar(Qt::Horizontal, edit));
                edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
                // textChanged also fires when set_text replaces the text, so syncing_ keeps the
                // model's own text from coming back as a user edit.
                QObject::connect(edit, &QPlainTextEdit::textChanged, [this, index, edit] {
                    if (!syncing_) view_.edited(index, edit->toPlainText().toStdString());
                });
                w = edit;
            } else {
                auto* edit = new QLineEdit(canvas_);
                // textEdited fires only on user edits, not on setText, so no guard is needed here.
                QObject::connect(edit, &QLineEdit::textEdited,
                                 [this, index](const QString& text) { view_.edited(index, text.toStdString()); });
                w = edit;
            }
            break;
        case ControlKind::TickBox: {
            auto* box = new ModelCheckBox(canvas_);
            box->setTristate(true);  // Value 2, greyed; only the model ever sets it
            QObject::connect(box, &QCheckBox::clicked, [this, index] { view_.clicked(index); });
            // The widget's click and its toggle request both just report a click; the tick shown
            // comes only from show_state in set_state.
            box->on_toggle_request = [this, index] { view_.clicked(index); };
            w = box;
            break;
        }
        case ControlKind::Button: {
            auto* button = new SharedPaletteButton(canvas_);
            // Keeps a focused button from becoming the default button that Enter presses in a
            // dialog.
            button->setAutoDefault(false);
            QObject::connect(button, &QPushButton::clicked, [this, index] { view_.clicked(index); });
            w = button;
            break;
        }
        case ControlKind::Line:
            w = new LineWidget(canvas_);
            break;
        case ControlKind::Canvas:
            w = new CanvasWidget(canvas_, view_.pixels_per_twip());
            break;
        case ControlKind::Timer:
            // Timers get no widget, so nothing below runs for them and their slot stays nullptr.
            return;
        }
        // The control's name becomes the widget's object name, so a widget can be found by it.
        w->setObjectName(qs(control.name()));
        w->setFont(control_font(control.font()));
        if (!control.tooltip().empty()) w->setToolTip(qs(std::string(control.tooltip())));
        // Tab stops take the focus by Tab and click; other text boxes by click only.
        w->setFocusPolicy(control.tab_index() >= 0                  ? Qt::StrongFocus
                          : control.kind() == ControlKind::TextBox ? Qt::ClickFocus
                                                                   : Qt::NoFocus);
        // The core creates the Tab order's controls first, in that order.
        if (control.tab_index() >= 0) {
            // Chains each tab stop after the previous one, so Qt's Tab order follows the order of
            // creation.
            if (last_tab_stop_) QWidget::setTabOrder(last_tab_stop_, w);
            last_tab_stop_ = w;
        }
        widgets_[index] = w;
    }

    // --- Controls ---

    void set_box(std::size_t index, const PixelRect& box) override {
        // Applies the pixel box the core computed for the control.
        QWidget* w = widgets_[index];
        w->setGeometry(qrect(box));
        const Control& c = view_.control(index);
        if (auto* line = dynamic_cast<LineWidget*>(w)) {
            const Rect t = c.rect();
            const double ppt = view_.pixels_per_twip();
            // A line's rect holds its two ends: left/top is one end, width/height the coordinates
            // of the other; both are made relative to the widget. With ppt 0.1, a rect of 100,
            // 200, 1000, 200 twips and the widget at (5, 20): ends (10, 20) − (5, 20) = (5, 0) and
            // (100, 20) − (5, 20) = (95, 0).
            line->set_ends(QPoint(view::to_px(t.left, ppt), view::to_px(t.top, ppt)) - w->pos(),
                           QPoint(view::to_px(t.width, ppt), view::to_px(t.height, ppt)) - w->pos());
        }
        // Captions wrap to the width.
        if (c.kind() == ControlKind::Button || c.kind() == ControlKind::TickBox) fit_caption(index);
    }

    // Works out the room the caption has, lets view::fit_caption choose the lines and point size
    // that fit within that room and the widget's height, measuring with Qt's font metrics, then
    // applies both; an 80-pixel button leaves 80 − 8 = 72 pixels.
    void fit_caption(std::size_t index) {
        const Control& c = view_.control(index);
        QWidget* w = widgets_[index];
        int room = w->width() - kButtonTextMargin;
        if (c.kind() == ControlKind::TickBox)
            // Captions wrap beside the box, as a tall narrow tick box is laid out for.
            room = w->width() - w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) -
                   w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
        QFont font = control_font(c.font());
        // Each trial changes the size of this local copy of the font; the fitted size is set
        // afterwards, so the trials leave no trace.
        const auto metrics_at = [&font](double points) {
            font.setPointSizeF(points);
            return QFontMetrics(font);
        };
        const view::CaptionMetrics metrics{
            [&](const std::string& line, double points) { return metrics_at(points).horizontalAdvance(qs(line)); },
            [&](double points) { return metrics_at(points).lineSpacing(); }};
        const view::FittedCaption fitted = view::fit_caption(c.caption(), room, w->height(), font.pointSizeF(), metrics);
        font.setPointSizeF(fitted.points);
        w->setFont(font);
        // Only buttons and tick boxes get here, and both widgets are QAbstractButton subclasses.
        static_cast<QAbstractButton*>(w)->setText(qs(fitted.lines));
    }

    void set_text(std::size_t index, const std::string& text) override {
        QWidget* w = widgets_[index];
        // Labels show the text as it is; buttons and tick boxes take their caption from the
        // control through fit_caption, so wrapping and size stay fitted.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            label->setText(qs(text));
        } else if (qobject_cast<QAbstractButton*>(w)) {
            fit_caption(index);
        } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
            const QString t = qs(text);
            // Equal text is left alone so the user's caret and selection stay where they are.
            if (line->text() == t) return;
            syncing_ = true;
            const int cursor = line->cursorPosition();
            line->setText(t);
            // The caret goes back to where it was, clamped to the new length: at 10 with a new
            // text of 6 characters it ends at 6.
            line->setCursorPosition(std::min<int>(cursor, static_cast<int>(t.size())));
            syncing_ = false;
        } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
            const QString t = qs(text);
            // Equal text is left alone, so an edit the model only echoes back does not reset the
            // editor.
            if (edit->toPlainText() == t) return;
            syncing_ = true;
            edit->setPlainText(t);
            syncing_ = false;
        }
    }

    void set_state(std::size_t index, const view::ControlState& state) override {
        QWidget* w = widgets_[index];
        w->setEnabled(state.enabled);
        if (auto* line = qobject_cast<QLineEdit*>(w)) line->setReadOnly(state.read_only);
        if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) edit->setReadOnly(state.read_only);
        if (auto* box = dynamic_cast<ModelCheckBox*>(w))
            box->show_state(state.tick == 1 ? Qt::Checked : state.tick == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        w->setVisible(state.visible);
        // Starting from the canvas palette, not the widget's, means a colour the state no longer
        // gives falls back to the canvas colour instead of lingering.
        QPalette p = canvas_->palette();
        switch (view_.control(index).kind()) {
        case ControlKind::Label:
        case ControlKind::TickBox:
            // Without a back colour a label or tick box paints no background and the canvas shows
            // through.
            w->setAutoFillBackground(state.back.has_value());
            if (state.back) set_role(p, QPalette::Window, to_qcolor(*state.back), true);
            if (state.fore) set_role(p, QPalette::WindowText, to_qcolor(*state.fore), false);
            break;
        case ControlKind::Button:
            if (state.back) set_role(p, QPalette::Button, to_qcolor(*state.back), true);
            if (state.fore) set_role(p, QPalette::ButtonText, to_qcolor(*state.fore), false);
            break;
        case ControlKind::TextBox:
            // A disabled box keeps its colour too (the inactive action boxes are #E0E0E0).
            if (state.back) set_role(p, QPalette::Base, to_qcolor(*state.back), true);
            if (state.fore) set_role(p, QPalette::Text, to_qcolor(*state.fore), false);
            break;
        case ControlKind::Line:
            // A line draws with its foreground colour, kept when disabled as well.
            if (state.fore) set_role(p, QPalette::WindowText, to_qcolor(*state.fore), true);
            break;
        case ControlKind::Canvas:
        case ControlKind::Timer:
            break;
        }
        // A palette set anew is a new identity to the style's caches: only when it changed.
        if (p != w->palette()) w->setPalette(p);
    }

    void set_drawing(std::size_t index, const Drawing& drawing) override {
        // A drawing for a control that is not a canvas is ignored.
        if (auto* canvas = dynamic_cast<CanvasWidget*>(widgets_[index])) canvas->set_drawing(drawing);
    }

    void set_accessible_name(std::size_t index, const std::string& name) override {
        widgets_[index]->setAccessibleName(qs(name));
    }

    void focus(std::size_t index) override {
        // Tab as the reason makes the focus behave as if reached by Tab; timers have no widget and
        // are skipped.
        if (widgets_[index]) widgets_[index]->setFocus(Qt::TabFocusReason);
    }

    // --- The window ---

    void set_caption(const std::string& caption) override { form_->setWindowTitle(qs(caption)); }

    view::Margins frame() const override {
        // Zero margins while the form has no platform window or is already gone.
        const QWindow* handle = form_ ? form_->windowHandle() : nullptr;
        const QMargins m = handle ? handle->frameMargins() : QMargins();
        return view::Margins{m.left(), m.top(), m.right(), m.bottom()};
    }

    std::vector<PixelRect> screens() const override {
        std::vector<PixelRect> areas;
        for (const QScreen* screen : QGuiApplication::screens()) {
            // The available geometry leaves out the area taken by panels and docks.
            const QRect r = screen->availableGeometry();
            areas.push_back(PixelRect{r.x(), r.y(), r.width(), r.height()});
        }
        return areas;
    }

    std::pair<int, int> strip_text_height(const std::string& text, int width) override {
        const QFontMetrics metrics = strip_->fontMetrics();
        // The height 1 << 20 leaves the wrapped text unbounded, so the result is its full height;
        // the line spacing lets the core count the lines.
        const QRect r = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, qs(text));
        return {r.height(), metrics.lineSpacing()};
    }

    void set_strip(const std::string& text, const std::string& tip, StripColours colours,
                               const PixelRect& box) override {
        // The canvas ends where the strip begins, even while the strip is hidden.
        canvas_->setGeometry(0, 0, box.width, box.y);
        if (text.empty()) {
            strip_->hide();
            return;
        }
        QPalette p = strip_->palette();
        // Both colours are set for the disabled group too, so the strip looks the same whatever
        // its state.
        set_role(p, QPalette::Window, to_qcolor(colours.back), true);
        set_role(p, QPalette::WindowText, to_qcolor(colours.fore), true);
        strip_->setPalette(p);
        strip_->setText(qs(text));
        strip_->setToolTip(qs(tip));
        strip_->setGeometry(qrect(box));
        strip_->show();
    }

    void resize_window(int, int, int client_width, int client_height) override {
        // Only the client size matters here; a fixed size also keeps the user from resizing the
        // window.
        form_->setFixedSize(client_width, client_height);
    }

    void move_window(PixelPoint outer) override { form_->move(outer.x, outer.y); }

    void set_showing(view::Showing showing) override {
        switch (showing) {
        case view::Showing::Hidden:
            form_->hide();
            break;
        case view::Showing::Shown:
            form_->show();
            // The handle is taken after show(), once the form has a platform window.
            view_.model().set_handle(QtTopmost::handle_of(form_));
            break;
        case view::Showing::Front:
            // A minimised window is restored before it is raised and activated.
            if (form_->isMinimized()) form_->showNormal();
            else form_->show();
            form_->raise();
            form_->activateWindow();
            break;
        }
    }

    std::unique_ptr<view::WindowCore> open_child(Window& child) override {
        // The child's view takes this view as owner, which makes its window owned and modal.
        return std::make_unique<WindowView>(child, &view_);
    }

    void window_gone() override {
        // From now on any close the window system sends is accepted, and the form is only hidden;
        // the Native deletes it.
        form_->accept_close = true;
        form_->hide();
    }

    // While a modal child is open, its window modality keeps the owner from input.
    void set_takes_input(bool) override {}

    WindowView& view_;
    // A guarded pointer, so it reads null if the form is deleted elsewhere; frame() relies on
    // that.
    QPointer<Form> form_;
    QWidget* canvas_ = nullptr;
    QLabel* strip_ = nullptr;
    std::vector<QWidget*> widgets_;  // by inventory place; nullptr for timers
    QWidget* last_tab_stop_ = nullptr;
    bool syncing_ = false;  // a widget is being set from the model, not edited by the user
};

// --- The view ---

WindowView::WindowView(Window& model, WindowView* owner)
    : view::WindowCore(model, screen_ppt(owner ? owner->window() : nullptr), later),
      native_(std::make_unique<Native>(*this, owner)) {
    // The core is started only once the Native exists, since starting it calls into the Native.
    start(*native_);
}

WindowView::~WindowView() {
    // Stopping the core first means it no longer calls into the Native while its widgets are
    // deleted.
    stop();
    native_.reset();
}

// nullptr once the window is closed, which also makes a later child window unowned.
QWidget* WindowView::window() const { return closed() ? nullptr : native_->form_.data(); }

QWidget* WindowView::widget(std::string_view name) const {
    const Control* c = closed() ? nullptr : model().find(name);
    const int index = c ? index_of(c) : -1;
    // nullptr when the window is closed, the name is unknown, or the control is a timer.
    return index < 0 ? nullptr : native_->widgets_[static_cast<std::size_t>(index)];
}

QWidget* WindowView::canvas() const { return native_->canvas_; }

QLabel* WindowView::status_strip() const { return native_->strip_; }

// Views made here have no owner, so their windows are top-level main windows.
std::unique_ptr<view::WindowCore> make_view(Window& model) { return std::make_unique<WindowView>(model); }

}  // namespace vqd::qt
