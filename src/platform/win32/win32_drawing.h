// Replays a model drawing (model/drawing.h) with GDI: the canvases of the
// windows and the tray's pictures both paint here.
#pragma once

#include "model/drawing.h"

#include <windows.h>

#include <functional>

namespace vqd::win32 {

// Twips are 1/1440 inch: 15 to a pixel at 96 DPI.
inline int twips_to_px(double twips, UINT dpi) {
    const double px = twips * dpi / 1440.0;
    return static_cast<int>(px < 0 ? px - 0.5 : px + 0.5);
}
inline float px_to_twips(int px, UINT dpi) { return static_cast<float>(px * 1440.0 / dpi); }

// A model colour as GDI takes it; the system colour carries its GetSysColor
// index in the low byte.
COLORREF to_colorref(Colour colour);

// Twips to pixels at `dpi`; a text in the font `font_for` gives for its size
// (a drawing without texts may pass none).
void paint_drawing(HDC dc, const Drawing& drawing, UINT dpi, const std::function<HFONT(double points)>& font_for);

}  // namespace vqd::win32
