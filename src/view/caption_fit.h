// What a button's or tick box's caption does when its box cannot hold it on
// one line, decided once for the toolkits whose buttons draw '\n' but never
// wrap by themselves (Qt's). The toolkit only measures.
#pragma once

#include <functional>
#include <string>

namespace vqd::view {

// The smallest size a caption shrinks to, of the size it was designed in.
inline constexpr double kSmallestFit = 0.8;

// How the toolkit measures a caption's font at a size in points: the advance
// of one line of text, and the distance from one line to the next.
struct CaptionMetrics {
    std::function<int(const std::string& line, double points)> advance;
    std::function<int(double points)> line_spacing;
};

// Greedy word wrap at spaces to `width`, '\n' between lines. A caption stays
// on one line where `height` has room for one line only.
std::string wrap_caption(const std::string& text, int width, int height, double points, const CaptionMetrics& metrics);

struct FittedCaption {
    std::string lines;  // the caption, wrapped
    double points;      // the size it fits in
};
// A caption the font it was designed in cannot hold (a substitute family
// drawn wider than the designed one): the largest size, in quarter points
// down to kSmallestFit of the designed one, in which the caption wrapped as
// above fits width x height; with no size fitting, the smallest.
FittedCaption fit_caption(const std::string& text, int width, int height, double points,
                          const CaptionMetrics& metrics);

}  // namespace vqd::view
