#include "frontend/qt/drawing_painter.h"

#include "frontend/qt/window_view.h"

#include <QFontMetricsF>

#include <cmath>

namespace vqd::qt {

namespace {

void paint(QPainter& p, const DrawLine& l, double ppt) {
    const double width = std::max(1.0, l.width_twips * ppt);
    // A line of an odd number of pixels through pixel centres stays crisp.
    const double centre = std::lround(width) % 2 ? 0.5 : 0.0;
    p.setPen(QPen(to_qcolor(l.colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(std::round(l.x1 * ppt) + centre, std::round(l.y1 * ppt) + centre),
               QPointF(std::round(l.x2 * ppt) + centre, std::round(l.y2 * ppt) + centre));
}

void paint(QPainter& p, const DrawRect& r, double ppt) {
    p.fillRect(QRectF(r.left * ppt, r.top * ppt, r.width * ppt, r.height * ppt), to_qcolor(r.fill));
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
    for (const DrawItem& item : drawing.items) {
        if (const auto* line = std::get_if<DrawLine>(&item)) paint(painter, *line, ppt);
        else if (const auto* rect = std::get_if<DrawRect>(&item)) paint(painter, *rect, ppt);
        else paint(painter, std::get<DrawText>(item), ppt, sized);
    }
    painter.restore();
}

}  // namespace vqd::qt
