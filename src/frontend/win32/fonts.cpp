/*
 * Hands out GDI fonts for model fonts at a given DPI. The installed families are listed once, at
 * construction, and a designed family is resolved to the nearest of them. Each face, pixel height
 * and weight gets one HFONT, made on first request and shared by every later caller until the
 * cache is destroyed.
 */
#include "frontend/win32/fonts.h"

#include "platform/win32/win32_text.h"

#include <cmath>

namespace vqd::win32ui {

namespace {

// Runs once for each family found and appends its face name; returning nonzero keeps the
// enumeration going.
int CALLBACK collect_family(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM out) {
    reinterpret_cast<std::vector<std::string>*>(out)->push_back(win32::narrow(font->lfFaceName));
    return 1;
}

std::vector<std::string> installed_families() {
    std::vector<std::string> families;
    HDC screen = GetDC(nullptr);
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(screen, &all, collect_family, reinterpret_cast<LPARAM>(&families), 0);
    ReleaseDC(nullptr, screen);
    return families;
}

}  // namespace

FontCache::FontCache() : installed_(installed_families()) {}

FontCache::~FontCache() {
    for (auto& [key, font] : fonts_) DeleteObject(font);
}

std::wstring FontCache::resolve(std::string_view family) const {
    const std::string_view found = installed_.nearest(family);
    // For example, a designed family with no installed match is handed on unchanged.
    return win32::widen(found.empty() ? family : found);  // none: the font mapper chooses
}

HFONT FontCache::get(const Font& font, UINT dpi) {
    const std::wstring face = resolve(font.family);
    // A negative height asks GDI for the character height rather than the cell height. For
    // example, 8.25 points at 96 DPI is 8.25 * 96 / 72 = 11, so the height is -11.
    const int height = -static_cast<int>(std::lround(font.points * dpi / 72.0));
    // The key is built after resolving, so two designed families drawn with the same installed
    // face at the same size and weight get one handle.
    const auto key = std::make_tuple(face, height, font.weight);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = font.weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
    HFONT handle = CreateFontIndirectW(&lf);
    fonts_.emplace(key, handle);
    return handle;
}

}  // namespace vqd::win32ui
