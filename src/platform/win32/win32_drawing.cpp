/*
 * Replays a model drawing onto a GDI device context, turning twips into pixels at the given DPI.
 * Lines use cached pens, rectangles use cached brushes, and texts use the font the caller's
 * callback returns. The GdiObjects cache lasts for one paint_drawing call and deletes its objects
 * when that call ends.
 */
#include "platform/win32/win32_drawing.h"

#include "platform/win32/win32_text.h"

#include <map>
#include <utility>

// <windows.h> names DrawTextW so; here it is the model's text.
#undef DrawText

namespace vqd::win32 {

COLORREF to_colorref(Colour c) {
    // For a system colour, only the low byte is passed to GetSysColor, because that byte holds the
    // index. Any other colour's value is already in GDI's order and is used unchanged.
    return c.is_system() ? GetSysColor(static_cast<int>(c.bgr() & 0xFF)) : static_cast<COLORREF>(c.bgr());
}

namespace {

// The pens and brushes of one replay: a chart repeats a few colours many times.
class GdiObjects {
public:
    // This runs when paint_drawing returns, after RestoreDC has put back the context's own
    // selections, so none of these objects is still selected when it is deleted.
    ~GdiObjects() {
        for (auto& [key, pen] : pens_) DeleteObject(pen);
        for (auto& [colour, brush] : brushes_) DeleteObject(brush);
    }
    HPEN pen(COLORREF colour, int width) {
        // operator[] adds a null handle for a colour and width not seen before, so each pair gets
        // one pen, created on first use and reused for the rest of the replay.
        HPEN& pen = pens_[{colour, width}];
        if (!pen) pen = CreatePen(PS_SOLID, width, colour);  // round ends and joins
        return pen;
    }
    HBRUSH brush(COLORREF colour) {
        HBRUSH& brush = brushes_[colour];
        if (!brush) brush = CreateSolidBrush(colour);
        return brush;
    }

private:
    std::map<std::pair<COLORREF, int>, HPEN> pens_;
    std::map<COLORREF, HBRUSH> brushes_;
};

}  // namespace

void paint_drawing(HDC dc, const Drawing& drawing, UINT dpi, const std::function<HFONT(double points)>& font_for) {
    // Saving the context lets the pens, brushes, fonts, text colour and alignment chosen below be
    // undone together at the end.
    const int saved = SaveDC(dc);
    GdiObjects objects;
    SetBkMode(dc, TRANSPARENT);
    const auto px = [dpi](int twips) { return twips_to_px(twips, dpi); };
    for (const DrawItem& item : drawing.items) {
        if (const auto* l = std::get_if<DrawLine>(&item)) {
            // A thin line never gets a zero-width pen. For example, 10 twips at 96 DPI is 0.67 px,
            // which rounds to 1.
            SelectObject(dc, objects.pen(to_colorref(l->colour), std::max(1, px(l->width_twips))));
            MoveToEx(dc, px(l->x1), px(l->y1), nullptr);
            LineTo(dc, px(l->x2), px(l->y2));
            // LineTo leaves the last pixel of a thin line out.
            if (px(l->width_twips) <= 1) SetPixelV(dc, px(l->x2), px(l->y2), to_colorref(l->colour));
        } else if (const auto* r = std::get_if<DrawRect>(&item)) {
            const RECT box{px(r->left), px(r->top), px(r->left + r->width), px(r->top + r->height)};
            FillRect(dc, &box, objects.brush(to_colorref(r->fill)));
        } else if (const auto* t = std::get_if<DrawText>(&item); t && font_for) {
            SelectObject(dc, font_for(t->points));
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            SetTextColor(dc, to_colorref(t->colour));
            SetTextAlign(dc, TA_BASELINE | (t->align == DrawText::Align::Centre  ? TA_CENTER
                                            : t->align == DrawText::Align::Right ? TA_RIGHT
                                                                                 : TA_LEFT));
            const std::wstring text = widen(t->text);
            // With TA_BASELINE, y sets the baseline. The glyphs run from baseline−ascent to
            // baseline+descent, so adding (ascent−descent)/2 centres them vertically on y.
            TextOutW(dc, px(t->x), px(t->y) + (metrics.tmAscent - metrics.tmDescent) / 2, text.c_str(),
                     static_cast<int>(text.size()));
        }
    }
    RestoreDC(dc, saved);
}

}  // namespace vqd::win32
