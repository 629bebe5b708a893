/*
 * Replays a drawing's items in order, sending each run of adjacent lines of one colour and width
 * to the painter in one call and each rectangle or text on its own, twips scaled by ppt. The
 * painter's state is saved and restored around it, and texts resize a copy of the caller's font.
 */
#include "frontend/qt/drawing_painter.h"

#include "frontend/qt/window_view.h"

#include <QFontMetricsF>
#include <QVarLengthArray>

#include <cmath>
#include <span>

namespace vqd::qt {

namespace {

// A run of lines in one colour and width goes to the painter at once: a
// chart's step line is hundreds of them.
void paint_lines(QPainter& p, std::span<const DrawItem> run, double ppt) {
    const DrawLine& first = std::get<DrawLine>(run.front());
    // At least one pixel wide, so a thin line at a small scale still shows.
    const double width = std::max(1.0, first.width_twips * ppt);
    // A line of an odd number of pixels through pixel centres stays crisp.
    const double centre = std::lround(width) % 2 ? 0.5 : 0.0;
    // With ppt 1/15 and width 1, x = 150 lands on 10 + 0.5 = 10.5, a pixel centre.
    const auto at = [&](int x, int y) { return QPointF(std::round(x * ppt) + centre, std::round(y * ppt) + centre); };
    QVarLengthArray<QLineF, 64> lines;
    for (const DrawItem& item : run) {
        const DrawLine& l = std::get<DrawLine>(item);
        lines.append(QLineF(at(l.x1, l.y1), at(l.x2, l.y2)));
    }
    p.setPen(QPen(to_qcolor(first.colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLines(lines.constData(), static_cast<int>(lines.size()));
}

// Rectangles on whole pixels: crisp edges, and the painter's fast fill.
void paint(QPainter& p, const DrawRect& r, double ppt) {
    const auto px = [ppt](int twips) { return static_cast<int>(std::lround(twips * ppt)); };
    // The corners are inclusive, hence the -1: left 0 and width 150 at ppt 1/15 fill pixels 0 to
    // 9, and a rectangle starting at 150 begins at pixel 10 without overlap.
    p.fillRect(QRect(QPoint(px(r.left), px(r.top)), QPoint(px(r.left + r.width) - 1, px(r.top + r.height) - 1)),
               to_qcolor(r.fill));
}

void paint(QPainter& p, const DrawText& t, double ppt, QFont& font) {
    font.setPointSizeF(t.points);
    p.setFont(font);
    const QFontMetricsF metrics(font, p.device());
    const QString text = QString::fromStdString(t.text);
    const double advance = metrics.horizontalAdvance(text);
    double x = t.x * ppt;
    if (t.align == DrawText::Align::Centre) x -= advance / 2;
    if (t.align == DrawText::Align::Right) x -= advance;
    // y is the text's vertical centre: ascent 12 and descent 3 put the baseline 4.5 pixels below
    // it.
    const double baseline = t.y * ppt + (metrics.ascent() - metrics.descent()) / 2;
    p.setPen(to_qcolor(t.colour));
    p.drawText(QPointF(x, baseline), text);
}

}  // namespace

void paint_drawing(QPainter& painter, const Drawing& drawing, double ppt, const QFont& font) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont sized = font;
    const std::span<const DrawItem> items(drawing.items);
    for (std::size_t i = 0; i < items.size();) {
        if (const auto* line = std::get_if<DrawLine>(&items[i])) {
            std::size_t end = i + 1;
            while (end < items.size()) {
                const auto* next = std::get_if<DrawLine>(&items[end]);
                // A rectangle or text in between ends the run, so paint order is kept.
                if (!next || next->colour != line->colour || next->width_twips != line->width_twips) break;
                ++end;
            }
            paint_lines(painter, items.subspan(i, end - i), ppt);
            i = end;
            continue;
        }
        if (const auto* rect = std::get_if<DrawRect>(&items[i])) paint(painter, *rect, ppt);
        else paint(painter, std::get<DrawText>(items[i]), ppt, sized);
        ++i;
    }
    painter.restore();
}

}  // namespace vqd::qt
