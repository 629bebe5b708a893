// Fonts for the window models on whatever families the machine has: the
// nearest installed family as model/fonts.h picks it, as a Qt font.
#pragma once

#include "model/control.h"
#include "model/fonts.h"

#include <QFont>
#include <QString>

#include <optional>
#include <string_view>

namespace vqd::qt {

// The first candidate that is installed, or an empty string when none is.
QString nearest_family(std::string_view designed);
// The font a control is drawn with: nearest family, size and weight as designed.
QFont control_font(const std::optional<Font>& designed);

}  // namespace vqd::qt
