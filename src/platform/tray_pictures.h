// The tray icon's pictures, decided once for every front end: each state a
// shape of its own (a check mark, a partly filled bar, an hourglass, a cross,
// an empty ring, a warning triangle), so they tell apart without colour, each
// drawn over a dark outline that shows on light and dark panels alike. A
// front end rasterizes them at the sizes its notification area asks for.
#pragma once

#include "model/drawing.h"
#include "platform/desktop.h"

#include <array>

namespace vqd {

// The square the pictures are drawn in: 16 pixels at 96 dpi.
inline constexpr int kTrayPictureTwips = 240;

inline constexpr std::array<TrayPicture, 7> kTrayPictures{
    TrayPicture::Plain,    TrayPicture::Cue,         TrayPicture::Synced,          TrayPicture::Syncing,
    TrayPicture::Starting, TrayPicture::Unreachable, TrayPicture::ClientNotRunning};

// On a transparent ground; empty for Plain, which is the program's own icon.
Drawing tray_picture_drawing(TrayPicture picture);

}  // namespace vqd
