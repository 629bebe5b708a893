// Replays a model drawing (model/drawing.h) with QPainter: the canvases of
// the windows, the tray's pictures, and the chart benchmark all paint here.
#pragma once

#include "model/drawing.h"

#include <QFont>
#include <QPainter>

namespace vqd::qt {

// Twips to pixels by `pixels_per_twip`; texts in `font` at their own sizes.
void paint_drawing(QPainter& painter, const Drawing& drawing, double pixels_per_twip, const QFont& font);

}  // namespace vqd::qt
