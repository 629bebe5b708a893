#include "platform/win32/win32_tray.h"

#include "platform/win32/win32_drawing.h"
#include "platform/win32/win32_text.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace vqd {

namespace {
constexpr wchar_t kTrayClassName[] = L"VQD_TRAY";
constexpr UINT kIconId = 1;
constexpr UINT kFirstMenuId = 100;

template <std::size_t N>
void copy_text(wchar_t (&to)[N], const std::wstring& from) {
    // The shell's fields are fixed arrays; a longer text is cut, never overrun.
    const std::size_t n = std::min(from.size(), N - 1);
    std::copy_n(from.begin(), n, to);
    to[n] = L'\0';
}
// GDI leaves a bitmap's alpha alone: the picture is painted on a colour
// none of them uses, and every pixel that kept it is made transparent.
constexpr COLORREF kGround = RGB(0xFF, 0x00, 0xFF);
}  // namespace

HICON win32::tray_picture_icon(TrayPicture picture, int size) {
    if (picture == TrayPicture::Plain) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP colour = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!colour) {
        DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, colour);
    HBRUSH ground = CreateSolidBrush(kGround);
    const RECT all{0, 0, size, size};
    FillRect(dc, &all, ground);
    DeleteObject(ground);
    win32::paint_drawing(dc, tray_picture_drawing(picture), static_cast<UINT>(size * 1440 / kTrayPictureTwips), {});
    GdiFlush();
    SelectObject(dc, old);
    DeleteDC(dc);

    // The mask's rows are whole 16-bit words; a set bit is transparent.
    const int row = (size + 15) / 16 * 2;
    std::vector<BYTE> mask(static_cast<std::size_t>(row * size), 0);
    auto* pixel = static_cast<std::uint32_t*>(bits);
    const std::uint32_t key = (GetRValue(kGround) << 16) | (GetGValue(kGround) << 8) | GetBValue(kGround);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::uint32_t& p = pixel[y * size + x];
            if ((p & 0xFFFFFF) == key) {
                p = 0;
                mask[static_cast<std::size_t>(y * row + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
            } else {
                p |= 0xFF000000u;
            }
        }
    HBITMAP mask_bitmap = CreateBitmap(size, size, 1, 1, mask.data());
    ICONINFO parts{TRUE, 0, 0, mask_bitmap, colour};
    HICON icon = CreateIconIndirect(&parts);
    DeleteObject(mask_bitmap);
    DeleteObject(colour);
    return icon;
}

Win32TrayIcon::Win32TrayIcon() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Win32TrayIcon::procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kTrayClassName;
    RegisterClassExW(&wc);  // fails harmlessly when already registered
    hwnd_ = CreateWindowExW(0, kTrayClassName, L"VQ-DAZ-ER tray", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
    HICON plain = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    if (!plain) plain = LoadIconW(nullptr, IDI_APPLICATION);
    const int size = GetSystemMetrics(SM_CXSMICON);
    for (TrayPicture picture : kTrayPictures) {
        HICON& icon = icons_[static_cast<std::size_t>(picture)];
        icon = win32::tray_picture_icon(picture, size);
        if (!icon) icon = plain;
    }
    // Explorer restarting forgets every icon; it announces itself with this.
    taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
}

Win32TrayIcon::~Win32TrayIcon() {
    hide();
    if (hwnd_) DestroyWindow(hwnd_);
    // The program's own icon is the system's to keep; the drawn ones are ours.
    const HICON plain = icons_[static_cast<std::size_t>(TrayPicture::Plain)];
    for (HICON icon : icons_)
        if (icon != plain) DestroyIcon(icon);
}

NOTIFYICONDATAW Win32TrayIcon::data(UINT flags) const {
    NOTIFYICONDATAW d{};
    d.cbSize = sizeof d;
    d.hWnd = hwnd_;
    d.uID = kIconId;
    d.uFlags = flags;
    return d;
}

bool Win32TrayIcon::show(TrayPicture picture, const std::string& tooltip) {
    wanted_ = true;
    std::wstring tip = win32::widen(tooltip);
    tip = tip.substr(0, std::size(NOTIFYICONDATAW{}.szTip) - 1);
    if (shown_ && picture == picture_ && tip == tooltip_) return true;
    picture_ = picture;
    tooltip_ = tip;
    return add_or_modify();
}

bool Win32TrayIcon::add_or_modify() {
    NOTIFYICONDATAW d = data(NIF_ICON | NIF_TIP | NIF_MESSAGE);
    d.uCallbackMessage = kIconMessage;
    d.hIcon = icons_[static_cast<std::size_t>(picture_)];
    copy_text(d.szTip, tooltip_);
    // Where there is no notification area the shell refuses the icon; the
    // next call tries again, so a shell that starts later still gets it. A
    // shell may also hold the icon when we think it gone (TaskbarCreated
    // comes on other occasions than a restart), or have lost it: the other
    // command then does.
    const DWORD first = shown_ ? NIM_MODIFY : NIM_ADD, second = shown_ ? NIM_ADD : NIM_MODIFY;
    shown_ = Shell_NotifyIconW(first, &d) != FALSE || Shell_NotifyIconW(second, &d) != FALSE;
    return shown_;
}

void Win32TrayIcon::hide() {
    wanted_ = false;
    if (!shown_) return;
    NOTIFYICONDATAW d = data(0);
    Shell_NotifyIconW(NIM_DELETE, &d);
    shown_ = false;
}

bool Win32TrayIcon::balloon(const std::string& title, const std::string& text) {
    if (!shown_) return false;
    NOTIFYICONDATAW d = data(NIF_INFO);
    copy_text(d.szInfoTitle, win32::widen(title));
    copy_text(d.szInfo, win32::widen(text));
    d.dwInfoFlags = NIIF_WARNING;
    return Shell_NotifyIconW(NIM_MODIFY, &d) != FALSE;
}

void Win32TrayIcon::popup_menu(int x, int y) {
    std::vector<MenuEntry> entries = menu ? menu() : std::vector<MenuEntry>{};
    HMENU popup = CreatePopupMenu();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].caption.empty()) AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(popup, MF_STRING | (entries[i].enabled ? 0 : MF_GRAYED), kFirstMenuId + i,
                        win32::widen(entries[i].caption).c_str());
    }
    // The menu closes when the user clicks elsewhere only if our window is in front.
    SetForegroundWindow(hwnd_);
    const UINT chosen =
        TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0, hwnd_, nullptr);
    PostMessageW(hwnd_, WM_NULL, 0, 0);
    DestroyMenu(popup);
    if (chosen >= kFirstMenuId && chosen < kFirstMenuId + entries.size() && entries[chosen - kFirstMenuId].chosen)
        entries[chosen - kFirstMenuId].chosen();
}

LRESULT CALLBACK Win32TrayIcon::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32TrayIcon*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32TrayIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && self->hwnd_ == window) return self->handle(message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32TrayIcon::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kIconMessage) {
        switch (LOWORD(lparam)) {
            // A double click comes as down, up, double click, up: its first
            // click is a click, its second only the double click, as Qt says it.
            case WM_LBUTTONUP:
                if (!std::exchange(in_double_click_, false) && on_click) on_click(TrayClick::Primary);
                break;
            case WM_LBUTTONDBLCLK:
                in_double_click_ = true;
                if (on_click) on_click(TrayClick::Double);
                break;
            case WM_RBUTTONUP:
            case WM_CONTEXTMENU: {
                POINT at{};
                GetCursorPos(&at);
                popup_menu(at.x, at.y);
                break;
            }
        }
        return 0;
    }
    if (taskbar_created_ && message == taskbar_created_) {
        // A new shell holds no icon of ours: add it again at once, as it was.
        shown_ = false;
        if (wanted_) add_or_modify();
        return 0;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace vqd
