// Fonts for the window models on whatever families the machine has: the
// first installed of the candidates model/fonts.h gives for a designed family.
#pragma once

#include "model/control.h"
#include "model/fonts.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace vqd::qt {

// font_candidates as Qt strings.
QStringList family_candidates(std::string_view designed);
// The first candidate that is installed, or an empty string when none is.
QString nearest_family(std::string_view designed);
// The font a control is drawn with: nearest family, size and weight as designed.
QFont control_font(const std::optional<Font>& designed);

}  // namespace vqd::qt
