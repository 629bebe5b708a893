/*
 * Carries out the view core's calls on Win32. Each window model becomes a top-level form of one
 * registered class, whose procedure reaches its Native through the window's user data. A form
 * holds one child control per drawn control, a hidden STATIC for the status strip and a tooltip
 * window. Native turns the core's calls into control messages and paints the lines, the strip band
 * and the canvases itself. Input goes the other way: commands, closing, moving, DPI and focus
 * changes are reported to the core, and after clicks, edits and close requests the driver runs
 * whatever became due. Messages pass through dispatch_message so that Tab moves the focus among a
 * form's controls.
 */
#include "frontend/win32/window_view.h"

#include "frontend/win32/dpi.h"
#include "frontend/win32/later.h"
#include "platform/win32/win32_drawing.h"
#include "platform/win32/win32_text.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace vqd::win32ui {

using win32::narrow;
using win32::widen;

namespace {

// Neither style has a thick frame, so the user cannot resize either window; only the main window
// gets a minimise box. WS_CLIPCHILDREN keeps the form's own painting (lines and strip band) off
// its child controls.
constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kModalStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr Font kStripFont{"Arial", 8.25, 700};

// Stays zero until register_form_class succeeds. dispatch_message compares a root window's class
// atom with it to recognise the program's forms.
ATOM g_form_class = 0;

// Reads the length first and allocates one more slot for the terminator. The string is then cut to
// what GetWindowTextW actually copied, which is empty on failure.
std::wstring window_text(HWND window) {
    const int n = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

// A multi-line EDIT breaks lines only at CR LF; the model's lines may end in LF alone.
std::wstring with_cr_lf(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        // "a\nb" becomes "a\r\nb". An LF that already follows a CR is left alone, so "a\r\nb"
        // stays as it is.
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
        out += text[i];
    }
    return out;
}

// What the user typed into a multi-line EDIT, its lines as the model writes them.
std::string with_lf(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')) out += text[i];
    return narrow(out);
}

// The model's position is in twips, and the monitor it lands on decides which DPI converts twips
// to pixels. To find that monitor, the position is first converted with the DPI of the primary
// monitor, which holds the point (0, 0).
UINT dpi_where(const Window& model) {
    const UINT guess = dpi_at_point({0, 0});
    return dpi_at_point({win32::twips_to_px(model.left(), guess), win32::twips_to_px(model.top(), guess)});
}

// A multi-line EDIT asks the dialog manager for every key, Tab among them, so
// the focus would stay in the first generated-command display for good. It
// keeps its other keys; Tab and Shift+Tab go on along the focus order.
LRESULT CALLBACK tab_leaves_multiline_edit(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                           DWORD_PTR) {
    // For WM_GETDLGCODE, lparam is the message being examined and may be null. Clearing the
    // want-all-keys bits for a Tab keystroke lets IsDialogMessage move the focus; DLGC_WANTTAB is
    // always cleared.
    if (message == WM_GETDLGCODE) {
        LRESULT code = DefSubclassProc(window, message, wparam, lparam);
        const auto* msg = reinterpret_cast<const MSG*>(lparam);
        if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && msg->wParam == VK_TAB)
            code &= ~(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
        return code & ~DLGC_WANTTAB;
    }
    // The subclass is removed when the window goes away, using the same id it was set with.
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, tab_leaves_multiline_edit, id);
    return DefSubclassProc(window, message, wparam, lparam);
}

// An EDIT of these common controls does nothing on Ctrl+A (and would take its
// control character as typing): it selects the whole text, as everywhere else.
LRESULT CALLBACK ctrl_a_selects_all(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id, DWORD_PTR) {
    // If Alt is also held, the key is not treated as Ctrl+A, because Ctrl+Alt is the AltGr
    // combination that types characters.
    const bool ctrl_only = (GetKeyState(VK_CONTROL) & 0x8000) && !(GetKeyState(VK_MENU) & 0x8000);
    if (message == WM_KEYDOWN && wparam == 'A' && ctrl_only) {
        // A start of 0 and an end of -1 select the whole text.
        SendMessageW(window, EM_SETSEL, 0, -1);
        return 0;
    }
    // TranslateMessage produces this character from Ctrl+A; it is swallowed here so it never
    // reaches the EDIT as typing.
    if (message == WM_CHAR && wparam == 0x01) return 0;  // the Ctrl+A character
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, ctrl_a_selects_all, id);
    return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace

// Registers the class once per process. If registration fails, g_form_class stays zero and the
// next view tries again.
void register_form_class() {
    if (g_form_class) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WindowView::procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Uses the executable's icon resource 1 when there is one, otherwise the stock application
    // icon.
    wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    // A form's own background: the button-face colour of the desktop scheme.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClassName;
    g_form_class = RegisterClassExW(&wc);
}

// IsDialogMessageW, run on the form that owns the message's window, handles Tab, Shift+Tab and
// arrow-key navigation. A message it consumes must not be translated or dispatched again. Messages
// for other windows, and thread messages with no window, take the usual path.
void dispatch_message(MSG& msg) {
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root && GetClassLongPtrW(root, GCW_ATOM) == g_form_class && IsDialogMessageW(root, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

// GetMessageW returns 0 on WM_QUIT and -1 on error, and both end the loop. The wParam of the quit
// message becomes the exit code.
int run_message_loop() {
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) dispatch_message(msg);
    return static_cast<int>(msg.wParam);
}

// --- The native window: the view core's calls carried out with Win32 controls ---

class WindowView::Native final : public view::NativeWindow {
public:
    // Passing this as the create parameter lets WindowView::procedure attach the Native on
    // WM_NCCREATE, so hwnd_ is set and handle() receives messages even during creation. items_
    // gets one empty slot per control, which create_control fills later by index.
    Native(WindowView& view, Window& model, HWND owner, view::Driver& driver, FontCache& fonts, UINT dpi)
        : view_(view), owner_(owner), driver_(driver), fonts_(fonts), dpi_(dpi) {
        // Made where the model places it, so the window system gives it the
        // density of that monitor; the core puts it on a screen.
        hwnd_ = CreateWindowExW(0, kFormClassName, L"", owner ? kModalStyle : kMainStyle,
                                win32::twips_to_px(model.left(), dpi), win32::twips_to_px(model.top(), dpi),
                                win32::twips_to_px(model.width(), dpi), win32::twips_to_px(model.height(), dpi), owner, nullptr,
                                GetModuleHandleW(nullptr), this);
        // Gives the model the form's handle as a plain integer.
        model.set_handle(reinterpret_cast<std::uintptr_t>(hwnd_));

        // The tooltip window has no owner: under Wine a window that owns another
        // cannot be made topmost, which the always-on-top tick needs. It goes with
        // the form (WM_DESTROY).
        tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        // Lines break at '\n' and wrap only with a width set: the strip's tip has several.
        SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, win32::twips_to_px(7200, dpi));
        // SS_EDITCONTROL makes the strip wrap like an edit control, matching the DT_EDITCONTROL
        // flag strip_text_height measures with. SS_NOTIFY lets the static take mouse input itself
        // rather than passing it to the form, so the subclassing tooltip sees the pointer over it.
        // The strip is created without WS_VISIBLE, and set_strip shows it.
        status_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL | SS_NOTIFY, 0, 0,
                                  0, 0, hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
        // A tool for the strip is added now with a one-space text, so set_strip only ever updates
        // the text; set_strip also turns an empty tip into a space.
        add_tooltip(status_, L" ");
        // One Item per model control, in model order. Lines and timers keep a null hwnd.
        items_.resize(model.controls().size());
        apply_fonts();
    }

    ~Native() override {
        if (hwnd_) {
            SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
            DestroyWindow(hwnd_);
        }
        if (tooltip_) DestroyWindow(tooltip_);
        for (auto& [colour, brush] : brushes_) DeleteObject(brush);
    }

    // Gives labels, text boxes, tick boxes, buttons and canvases a child window at zero size and
    // without WS_VISIBLE; set_box then places it and set_state shows it. Lines and timers get no
    // window.
    void create_control(std::size_t index, const Control& c) override {
        Item& item = items_[index];
        DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
        DWORD ex_style = 0;
        const wchar_t* window_class = nullptr;
        switch (c.kind()) {
            case ControlKind::Label:
                window_class = L"STATIC";
                style |= SS_LEFT | SS_NOPREFIX | SS_NOTIFY;
                break;
            case ControlKind::TextBox:
                window_class = L"EDIT";
                ex_style |= WS_EX_CLIENTEDGE;
                style |= ES_LEFT | (c.multiline() ? ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL : ES_AUTOHSCROLL);
                break;
            case ControlKind::TickBox:
                window_class = L"BUTTON";
                // BS_3STATE does not change its own check mark when clicked: set_state sets the
                // mark from the model's tick after the core handles the click.
                style |= BS_3STATE | BS_MULTILINE;
                break;
            case ControlKind::Button:
                window_class = L"BUTTON";
                style |= BS_PUSHBUTTON | BS_MULTILINE;
                break;
            case ControlKind::Canvas:
                // Its caption names the picture for screen readers; WM_DRAWITEM paints it.
                window_class = L"STATIC";
                style |= SS_OWNERDRAW | SS_NOPREFIX;
                break;
            case ControlKind::Line:  // painted by the form
            case ControlKind::Timer:
                return;
        }
        // Only controls with a tab index of 0 or more are Tab stops for IsDialogMessage.
        if (c.tab_index() >= 0) style |= WS_TABSTOP;
        // A screen reader names a text box after the static text created right
        // before it: a hidden one holding the core's name for the box.
        if (c.kind() == ControlKind::TextBox)
            item.name_holder = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_NOPREFIX, 0, 0, 0, 0, hwnd_, nullptr,
                                               GetModuleHandleW(nullptr), nullptr);
        // command uses this id to map WM_COMMAND back to the control; for example, index 3 gets
        // kFirstControlId + 3.
        const auto id = static_cast<UINT_PTR>(kFirstControlId + index);
        item.hwnd = CreateWindowExW(ex_style, window_class, L"", style, 0, 0, 0, 0, hwnd_, reinterpret_cast<HMENU>(id),
                                    GetModuleHandleW(nullptr), nullptr);
        // FALSE skips the redraw, since the control is not visible yet.
        SendMessageW(item.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_of(index)), FALSE);
        // Subclass ids 1 and 2 keep the two subclasses apart on the same EDIT; a multi-line text
        // box gets both.
        if (c.kind() == ControlKind::TextBox && c.multiline()) SetWindowSubclass(item.hwnd, tab_leaves_multiline_edit, 1, 0);
        if (c.kind() == ControlKind::TextBox) SetWindowSubclass(item.hwnd, ctrl_a_selects_all, 2, 0);
        if (!c.tooltip().empty()) add_tooltip(item.hwnd, widen(c.tooltip()));
    }

    // TTF_IDISHWND makes uId the control's handle, and TTF_SUBCLASS lets the tooltip watch the
    // control's mouse messages on its own.
    void add_tooltip(HWND control, const std::wstring& text) {
        TOOLINFOW info{};
        info.cbSize = TTTOOLINFOW_V2_SIZE;  // understood by every version of the common controls
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = hwnd_;
        info.uId = reinterpret_cast<UINT_PTR>(control);
        info.lpszText = const_cast<wchar_t*>(text.c_str());
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }

    // A control without a font of its own uses kDefaultControlFont at the form's current DPI.
    HFONT font_of(std::size_t index) {
        const Control& c = view_.control(index);
        return fonts_.get(c.font() ? *c.font() : kDefaultControlFont, dpi_);
    }

    // Runs at creation and after every DPI change, and TRUE redraws each control. At creation no
    // control windows exist yet, so only the strip (bold 8.25-point Arial) and the tooltip get
    // fonts.
    void apply_fonts() {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].hwnd) SendMessageW(items_[i].hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_of(i)), TRUE);
        SendMessageW(status_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.get(kStripFont, dpi_)), TRUE);
        SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.get(kDefaultControlFont, dpi_)), TRUE);
    }


    // A linear search by handle. It returns -1 for a null handle and for windows that are not
    // controls, such as the strip or the name holders.
    int index_of_window(HWND control) const {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (control && items_[i].hwnd == control) return static_cast<int>(i);
        return -1;
    }

    // --- Controls ---

    void set_box(std::size_t index, const PixelRect& box) override {
        // A line has no window, so the whole form is repainted and paint_lines draws the line at
        // its new place.
        if (HWND h = items_[index].hwnd)
            MoveWindow(h, box.x, box.y, box.width, box.height, TRUE);
        else
            InvalidateRect(hwnd_, nullptr, TRUE);  // a line
    }

    void set_text(std::size_t index, const std::string& text) override {
        HWND h = items_[index].hwnd;
        const bool text_box = view_.control(index).kind() == ControlKind::TextBox;
        const std::wstring wanted = text_box && view_.control(index).multiline() ? with_cr_lf(widen(text)) : widen(text);
        if (window_text(h) == wanted) return;  // keeps the caret where the user typed
        // The selection is read before the text changes and restored afterwards, clamped to the
        // new length: a caret at 10 in a new text of 6 characters lands at 6.
        DWORD from = 0, to = 0;
        if (text_box) SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        // SetWindowTextW raises EN_CHANGE, and command ignores it while this flag is set, so the
        // core's own text is not reported back as a user edit.
        applying_ = true;
        SetWindowTextW(h, wanted.c_str());
        if (text_box) {
            const auto end = static_cast<DWORD>(wanted.size());
            SendMessageW(h, EM_SETSEL, std::min(from, end), std::min(to, end));
        }
        applying_ = false;
    }

    // Visibility and colours are stored before anything else, so a line, which has no window,
    // still has them for paint_lines. control_colours reads them for windowed controls.
    void set_state(std::size_t index, const view::ControlState& state) override {
        Item& item = items_[index];
        item.visible = state.visible;
        item.back = state.back;
        item.fore = state.fore;
        HWND h = item.hwnd;
        if (!h) {  // a line, which the form paints
            InvalidateRect(hwnd_, nullptr, TRUE);
            return;
        }
        // A disabled window cannot keep the focus: hand it on along the Tab order.
        if (!state.enabled && GetFocus() == h) {
            HWND next = GetNextDlgTabItem(hwnd_, h, FALSE);
            SetFocus(next && next != h ? next : hwnd_);
        }
        EnableWindow(h, state.enabled);
        if (view_.control(index).kind() == ControlKind::TextBox) SendMessageW(h, EM_SETREADONLY, state.read_only, 0);
        if (view_.control(index).kind() == ControlKind::TickBox)
            SendMessageW(h, BM_SETCHECK, state.tick == 1 ? BST_CHECKED : state.tick == 2 ? BST_INDETERMINATE : BST_UNCHECKED, 0);
        // SW_SHOWNA shows the control without activating it.
        ShowWindow(h, state.visible ? SW_SHOWNA : SW_HIDE);
        InvalidateRect(h, nullptr, TRUE);  // its colours
    }

    void set_drawing(std::size_t index, const Drawing& drawing) override {
        // Kept in the item for the next WM_DRAWITEM. FALSE skips erasing, because paint_canvas
        // fills the whole area itself.
        items_[index].drawing = drawing;
        InvalidateRect(items_[index].hwnd, nullptr, FALSE);
    }

    void set_accessible_name(std::size_t index, const std::string& name) override {
        // The others are named by their own text.
        if (HWND holder = items_[index].name_holder) SetWindowTextW(holder, widen(name).c_str());
    }

    void focus(std::size_t index) override {
        if (HWND h = items_[index].hwnd) SetFocus(h);
    }

    // --- The window ---

    void set_caption(const std::string& caption) override { SetWindowTextW(hwnd_, widen(caption).c_str()); }

    // Measures the margins from the outer and client rectangles in screen coordinates: an outer
    // left of 100 and a client left of 108 give a left margin of 8.
    view::Margins frame() const override {
        RECT outer{}, client{};
        if (hwnd_ && !IsIconic(hwnd_) && GetWindowRect(hwnd_, &outer) && GetClientRect(hwnd_, &client)) {
            // Treats the client RECT as two POINTs and maps them from client to screen
            // coordinates.
            MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&client), 2);
            return view::Margins{client.left - outer.left, client.top - outer.top, outer.right - client.right,
                                 outer.bottom - client.bottom};
        }
        // Minimised, the window has no client area to measure.
        const RECT r = frame_for(owner_ ? kModalStyle : kMainStyle, 0, dpi_);
        // frame_for's left and top lie above and to the left of the client origin, so they are
        // negated to become margins.
        return view::Margins{-r.left, -r.top, r.right, r.bottom};
    }

    // Returns the work area of each monitor, which leaves out the taskbar, in enumeration order; a
    // monitor whose information cannot be read is skipped.
    std::vector<PixelRect> screens() const override {
        std::vector<PixelRect> areas;
        EnumDisplayMonitors(
            nullptr, nullptr,
            [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
                MONITORINFO info{};
                info.cbSize = sizeof info;
                if (GetMonitorInfoW(monitor, &info)) {
                    const RECT& r = info.rcWork;
                    reinterpret_cast<std::vector<PixelRect>*>(data)->push_back(
                        PixelRect{r.left, r.top, r.right - r.left, r.bottom - r.top});
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&areas));
        return areas;
    }

    // Measures with the strip's own font. DT_CALCRECT leaves r.bottom at the height the text needs
    // when wrapped at `width`, and the second value is the height of one line.
    std::pair<int, int> strip_text_height(const std::string& text, int width) override {
        const std::wstring wide = widen(text);
        HDC dc = GetDC(status_);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(status_, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        RECT r{0, 0, width, 0};
        DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r,
                  DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(status_, dc);
        return {static_cast<int>(r.bottom), static_cast<int>(metrics.tmHeight)};
    }

    void set_strip(const std::string& text, const std::string& tip, StripColours colours,
                               const PixelRect& box) override {
        SetWindowTextW(status_, widen(text).c_str());
        std::wstring wide = widen(tip);
        TOOLINFOW info{};
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        info.hwnd = hwnd_;
        info.uId = reinterpret_cast<UINT_PTR>(status_);
        if (wide.empty()) wide = L" ";
        info.lpszText = wide.data();
        SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
        strip_colours_ = colours;
        strip_band_ = box;
        // The padding is capped at half the band's height so the inset size never goes negative: a
        // band 20 pixels high with a padding of 4 gives a static 12 pixels high at y + 4.
        const int pad = std::min(view::to_px(view::kStripPadTwips, view_.pixels_per_twip()), box.height / 2);
        MoveWindow(status_, box.x + pad, box.y + pad, box.width - 2 * pad, box.height - 2 * pad, TRUE);
        // An empty text hides the strip, but the band is still filled with its background colour
        // when its height is positive.
        ShowWindow(status_, text.empty() ? SW_HIDE : SW_SHOWNA);
        InvalidateRect(status_, nullptr, TRUE);
        // The form is repainted too, so paint_strip_band fills the new band.
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

    void resize_window(int outer_width, int outer_height, int, int) override {
        // Changes only the size, leaving the position and the Z order as they are.
        SetWindowPos(hwnd_, nullptr, 0, 0, outer_width, outer_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void move_window(PixelPoint outer) override {
        SetWindowPos(hwnd_, nullptr, outer.x, outer.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void set_showing(view::Showing showing) override {
        switch (showing) {
            case view::Showing::Hidden:
                ShowWindow(hwnd_, SW_HIDE);
                break;
            case view::Showing::Shown:
                ShowWindow(hwnd_, SW_SHOWNORMAL);
                UpdateWindow(hwnd_);
                break;
            case view::Showing::Front:
                // A minimised window is restored before it is brought to the foreground.
                ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
                SetForegroundWindow(hwnd_);
                break;
        }
    }

    void set_takes_input(bool takes_input) override {
        // A disabled form takes no mouse or keyboard input. Enabling it again also makes it the
        // active window.
        EnableWindow(hwnd_, takes_input);
        if (takes_input) SetActiveWindow(hwnd_);
    }

    std::unique_ptr<view::WindowCore> open_child(Window& child) override {
        // The child's form is owned by this one, so it stays above it. It uses the same driver and
        // font cache.
        return std::make_unique<WindowView>(child, hwnd_, driver_, fonts_);
    }

    void window_gone() override {
        // Destroying the form runs WM_DESTROY, which removes the tooltip, and WM_NCDESTROY, which
        // nulls hwnd_, so the destructor does not destroy either one again.
        if (hwnd_) DestroyWindow(hwnd_);
    }

    // --- Input ---

    void command(WORD id, WORD code, HWND from) {
        const int index = index_of_window(from);
        // Both the sender's handle and the id must match the same control, so commands from other
        // windows or with a mismatched id are ignored.
        if (index < 0 || index != id - kFirstControlId) return;
        const Control& c = view_.control(static_cast<std::size_t>(index));
        switch (c.kind()) {
            case ControlKind::Button:
            case ControlKind::TickBox:
            case ControlKind::Label:
                if (code != BN_CLICKED) return;  // STN_CLICKED has the same code
                view_.clicked(static_cast<std::size_t>(index));
                break;
            case ControlKind::TextBox: {
                // Skips the EN_CHANGE raised by set_text's own SetWindowTextW.
                if (code != EN_CHANGE || applying_) return;
                const std::wstring text = window_text(from);
                view_.edited(static_cast<std::size_t>(index), c.multiline() ? with_lf(text) : narrow(text));
                break;
            }
            default:
                return;
        }
        // After a click or an edit, the driver runs whatever the core's handling made due.
        driver_.drive();
    }

    // --- Painting ---

    HBRUSH brush(COLORREF colour) {
        // Makes one brush per colour on first use and keeps it until the destructor. A WM_CTLCOLOR
        // reply hands back a brush the system does not delete, so it must stay valid.
        HBRUSH& brush = brushes_[colour];
        if (!brush) brush = CreateSolidBrush(colour);
        return brush;
    }

    // The strip uses the strip colours. A control uses its own colours, or else the system
    // defaults: window colours for text boxes and button-face colours for everything else. Any
    // other child gets the defaults that match the message. The returned brush paints the
    // background.
    LRESULT control_colours(HDC dc, HWND from, bool edit_asks) {
        COLORREF fore;
        COLORREF back;
        if (from == status_) {
            fore = win32::to_colorref(strip_colours_.fore);
            back = win32::to_colorref(strip_colours_.back);
        } else if (const int index = index_of_window(from); index >= 0) {
            const Item& item = items_[static_cast<std::size_t>(index)];
            const bool text_box = view_.control(static_cast<std::size_t>(index)).kind() == ControlKind::TextBox;
            fore = item.fore ? win32::to_colorref(*item.fore) : GetSysColor(text_box ? COLOR_WINDOWTEXT : COLOR_BTNTEXT);
            back = item.back ? win32::to_colorref(*item.back) : GetSysColor(text_box ? COLOR_WINDOW : COLOR_BTNFACE);
        } else {
            fore = GetSysColor(edit_asks ? COLOR_WINDOWTEXT : COLOR_BTNTEXT);
            back = GetSysColor(edit_asks ? COLOR_WINDOW : COLOR_BTNFACE);
        }
        SetTextColor(dc, fore);
        SetBkColor(dc, back);
        SetBkMode(dc, OPAQUE);
        return reinterpret_cast<LRESULT>(brush(back));
    }

    void paint_strip_band(HDC dc) {
        // Paints nothing before the first set_strip or when the band is empty.
        if (strip_band_.height <= 0) return;
        const RECT band{strip_band_.x, strip_band_.y, strip_band_.x + strip_band_.width,
                        strip_band_.y + strip_band_.height};
        FillRect(dc, &band, brush(win32::to_colorref(strip_colours_.back)));
    }

    void paint_canvas(const DRAWITEMSTRUCT& item) {
        const int index = index_of_window(item.hwndItem);
        if (index < 0) return;
        // Drawn whole off screen and copied in one go, so a chart redrawn every
        // poll never shows half painted.
        const RECT& r = item.rcItem;
        const int w = r.right - r.left, h = r.bottom - r.top;
        HDC memory = CreateCompatibleDC(item.hDC);
        HBITMAP bitmap = CreateCompatibleBitmap(item.hDC, w, h);
        HGDIOBJ old = SelectObject(memory, bitmap);
        const RECT all{0, 0, w, h};
        // Every paint starts from the button-face colour, so a drawing that covers only part of
        // the canvas leaves no trace of the previous one.
        FillRect(memory, &all, GetSysColorBrush(COLOR_BTNFACE));
        const Control& c = view_.control(static_cast<std::size_t>(index));
        const Font& font = c.font() ? *c.font() : kDefaultControlFont;
        win32::paint_drawing(memory, items_[static_cast<std::size_t>(index)].drawing, dpi_,
                             [&](double points) { return fonts_.get(Font{font.family, points, font.weight}, dpi_); });
        BitBlt(item.hDC, r.left, r.top, w, h, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }

    void paint_lines(HDC dc) {
        const double ppt = view_.pixels_per_twip();
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const Item& item = items_[i];
            if (view_.control(i).kind() != ControlKind::Line || !item.visible) continue;
            const COLORREF colour = item.fore ? win32::to_colorref(*item.fore) : GetSysColor(COLOR_WINDOWTEXT);
            // A pen 15 twips wide is 1 pixel at 96 DPI (15 * 1/15), and it is never thinner than 1
            // pixel. Each line gets its own pen, which is deleted after drawing.
            HPEN pen = CreatePen(PS_SOLID, std::max(1, view::to_px(15, ppt)), colour);
            HGDIOBJ old = SelectObject(dc, pen);
            const Rect r = view_.control(i).rect();  // one end at left/top, the other at width/height
            MoveToEx(dc, view::to_px(r.left, ppt), view::to_px(r.top, ppt), nullptr);
            LineTo(dc, view::to_px(r.width, ppt), view::to_px(r.height, ppt));
            SelectObject(dc, old);
            DeleteObject(pen);
        }
    }

    // --- Messages ---


    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) {
        HWND self = hwnd_;
        switch (message) {
            // WM_COMMAND with a zero lparam comes from a menu or an accelerator, not from a
            // control.
            case WM_COMMAND:
                if (lparam) command(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
                return 0;
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORBTN:
                return control_colours(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam),
                                       message == WM_CTLCOLOREDIT);
            case WM_DRAWITEM:
                // A zero wparam means the item is a menu, not a control.
                if (wparam) paint_canvas(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
                return TRUE;
            case WM_PAINT: {
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(self, &ps);
                paint_strip_band(dc);
                paint_lines(dc);
                EndPaint(self, &ps);
                return 0;
            }
            // DefWindowProc is not called, because it would destroy the form. The core decides
            // whether to close, and window_gone does the destroying.
            case WM_CLOSE:
                view_.close_requested();
                driver_.drive();
                return 0;
            case WM_ENDSESSION:
                // Logging off ends the process once this returns: the close runs
                // now, so the position and options are stored. While a handler
                // waits the close can only be queued behind it, and the session
                // may end first; then nothing is stored.
                if (wparam) {
                    view_.session_ends();
                    driver_.drive();
                }
                return 0;
            // Remembers the focused child when the form is deactivated and gives the focus back
            // when it is activated again. Returning 0 stops DefWindowProc from moving the focus to
            // the form itself.
            case WM_ACTIVATE:
                if (LOWORD(wparam) == WA_INACTIVE) {
                    HWND focus = GetFocus();
                    if (focus && IsChild(self, focus)) last_focus_ = focus;
                } else if (last_focus_ && IsWindow(last_focus_) && IsWindowEnabled(last_focus_)) {
                    SetFocus(last_focus_);
                    return 0;
                }
                break;
            case WM_WINDOWPOSCHANGED:
                // Only real moves are reported, never those of a minimised window, whose rectangle
                // is not its place.
                if (!(reinterpret_cast<const WINDOWPOS*>(lparam)->flags & SWP_NOMOVE) && !IsIconic(self)) {
                    RECT r{};
                    GetWindowRect(self, &r);
                    view_.moved(PixelPoint{r.left, r.top});
                }
                break;
            case WM_DPICHANGED: {
                // HIWORD is the new vertical DPI. The core gets the new pixels per twip (for
                // example, 144 / 1440 = 0.1) and the suggested top-left corner, and it decides the
                // new size itself.
                dpi_ = HIWORD(wparam);
                apply_fonts();
                const auto* suggested = reinterpret_cast<const RECT*>(lparam);
                view_.density_changed(dpi_ / 1440.0, PixelPoint{suggested->left, suggested->top});
                return 0;
            }
            case WM_SYSCOLORCHANGE:
                // Repaints the lines and the strip band in the new system colours.
                InvalidateRect(self, nullptr, TRUE);
                break;
            case WM_SIZE:
                // Any other kind of resize, such as restoring or maximising, counts as not
                // minimised.
                view_.minimized(wparam == SIZE_MINIMIZED);
                break;
            case WM_CONTEXTMENU: {
                // From the keyboard (-1, -1): as if at the client area's corner.
                POINT screen{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
                if (screen.x == -1 && screen.y == -1) {
                    screen = {0, 0};
                    ClientToScreen(self, &screen);
                }
                POINT client = screen;
                ScreenToClient(self, &client);
                // If the core does not take the click, DefWindowProc handles it.
                if (view_.context_click(PixelPoint{client.x, client.y}, PixelPoint{screen.x, screen.y})) return 0;
                break;
            }
            case WM_DESTROY:
                // The tooltip has no owner, so it is destroyed here together with the form.
                if (tooltip_) DestroyWindow(tooltip_);
                tooltip_ = nullptr;
                break;
            case WM_NCDESTROY:
                // WM_NCDESTROY is the last message the form receives. Nulling hwnd_ keeps the
                // destructor and frame() away from a dead handle, and clearing the user data sends
                // any stray later message to DefWindowProc.
                hwnd_ = nullptr;
                SetWindowLongPtrW(self, GWLP_USERDATA, 0);
                break;
            default:
                break;
        }
        return DefWindowProcW(self, message, wparam, lparam);
    }

    struct Item {
        HWND hwnd = nullptr;
        HWND name_holder = nullptr;  // text boxes: the hidden static a screen reader takes their name from
        std::optional<Colour> back, fore;
        bool visible = true;  // lines, which the form paints
        Drawing drawing;      // canvases
    };

    WindowView& view_;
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

// --- The view ---

WindowView::WindowView(Window& model, HWND owner, view::Driver& driver, FontCache& fonts)
    : WindowView(model, owner, driver, fonts, dpi_where(model)) {}

// The core gets pixels per twip from the DPI and `later` for deferring releases. The class must be
// registered before Native creates the form, and start() then lets the core create the controls
// through Native.
WindowView::WindowView(Window& model, HWND owner, view::Driver& driver, FontCache& fonts, UINT dpi)
    : view::WindowCore(model, dpi / 1440.0, later) {
    register_form_class();
    native_ = std::make_unique<Native>(*this, model, owner, driver, fonts, dpi);
    start(*native_);
    // After the controls, as a screen reader walks them.
    SetWindowPos(native_->status_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

WindowView::~WindowView() {
    // The core stops first, while the Native still exists; then the Native destroys the form, the
    // tooltip and the brushes.
    stop();
    native_.reset();
}

HWND WindowView::hwnd() const { return native_->hwnd_; }
UINT WindowView::dpi() const { return native_->dpi_; }
HWND WindowView::status_window() const { return native_->status_; }
HWND WindowView::tooltip_window() const { return native_->tooltip_; }

// Returns nullptr for an unknown name and for a control that has no window.
HWND WindowView::control_window(std::string_view name) const {
    const Control* c = model().find(name);
    const int index = c ? index_of(c) : -1;
    return index < 0 ? nullptr : native_->items_[static_cast<std::size_t>(index)].hwnd;
}

LRESULT CALLBACK WindowView::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE is the first message that carries the create parameters, so the Native is
    // attached here. Any message before it, such as WM_GETMINMAXINFO, goes to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* native = static_cast<Native*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        native->hwnd_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(native));
    }
    auto* native = reinterpret_cast<Native*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return native ? native->handle(message, wparam, lparam) : DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace vqd::win32ui
