// A picture as a short list of lines, rectangles and texts, in twips from the
// top left of the control that shows it. The windows layer builds it; each
// front end only replays it with its own painter, so what is drawn, where and
// in which colour is decided once for both.
#pragma once

#include "model/colour.h"

#include <string>
#include <variant>
#include <vector>

// <windows.h> makes DrawText a macro for its own function: a file that read
// it first would name this struct differently from every other one.
#ifdef DrawText
#undef DrawText
#endif

namespace vqd {

struct DrawLine {
    int x1, y1, x2, y2;
    Colour colour;
    int width_twips = 15;  // one pixel at 96 dpi
    friend bool operator==(const DrawLine&, const DrawLine&) = default;
};

struct DrawRect {
    int left, top, width, height;
    Colour fill;
    friend bool operator==(const DrawRect&, const DrawRect&) = default;
};

// A text whose anchor point is (x, y): its left, centre or right at x, its
// middle (vertically) at y.
struct DrawText {
    enum class Align { Left, Centre, Right };
    int x, y;
    std::string text;  // UTF-8, one line
    Colour colour;
    Align align = Align::Left;
    double points = 7.5;
    friend bool operator==(const DrawText&, const DrawText&) = default;
};

using DrawItem = std::variant<DrawLine, DrawRect, DrawText>;

struct Drawing {
    std::vector<DrawItem> items;
    friend bool operator==(const Drawing&, const Drawing&) = default;
};

}  // namespace vqd
