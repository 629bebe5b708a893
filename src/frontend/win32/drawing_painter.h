// Replays a model drawing (model/drawing.h) with GDI: the canvases of the
// windows and the tray's pictures both paint here.
#pragma once

#include "model/drawing.h"

#include <windows.h>

#include <functional>

namespace vqd::win32ui {

// A model colour as GDI takes it; the system colour carries its GetSysColor
// index in the low byte.
COLORREF to_colorref(Colour colour);

// Twips to pixels at `dpi`; a text in the font `font_for` gives for its size
// (a drawing without texts may pass none).
void paint_drawing(HDC dc, const Drawing& drawing, UINT dpi, const std::function<HFONT(double points)>& font_for);

}  // namespace vqd::win32ui
