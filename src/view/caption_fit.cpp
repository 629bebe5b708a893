/*
 * Wraps a caption at spaces and shrinks its size in quarter-point steps until the wrapped text
 * fits its box; fit_caption rewraps at each size and measures the result.
 */
#include "view/caption_fit.h"

#include <algorithm>
#include <sstream>

namespace vqd::view {

std::string wrap_caption(const std::string& text, int width, int height, double points, const CaptionMetrics& metrics) {
    // The text stays as it is when the width is not positive, the box holds fewer than two lines,
    // or the whole text already fits on one line.
    if (width <= 0 || height < 2 * metrics.line_spacing(points) || metrics.advance(text, points) <= width) return text;
    std::istringstream words(text);
    std::string out, line, word;
    while (std::getline(words, word, ' ')) {
        const std::string candidate = line.empty() ? word : line + ' ' + word;
        // A line's first word is never carried over, so a word wider than the box gets a line to
        // itself.
        if (!line.empty() && metrics.advance(candidate, points) > width) {
            out += line + '\n';
            line = word;
        } else {
            line = candidate;
        }
    }
    return out + line;
}

FittedCaption fit_caption(const std::string& text, int width, int height, double points,
                          const CaptionMetrics& metrics) {
    const double smallest = points * kSmallestFit;
    for (;;) {
        std::string lines = wrap_caption(text, width, height, points, metrics);
        int widest = 0, count = 0;
        std::istringstream each(lines);
        for (std::string line; std::getline(each, line); ++count) widest = std::max(widest, metrics.advance(line, points));
        // Empty text gives no lines but is still counted as one.
        const bool fits = widest <= width && std::max(count, 1) * metrics.line_spacing(points) <= height;
        // From 10 points the smallest is 8: the loop tries 10, 9.75, down to 8, then returns 8
        // whether or not it fits.
        if (fits || points - 0.25 < smallest) return {std::move(lines), points};
        points -= 0.25;
    }
}

}  // namespace vqd::view
