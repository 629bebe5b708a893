/*
 * Builds each tray state's picture as a list of lines and rectangles in twips, scaled from a
 * 16-pixel square. Picture collects items in drawing order, so later ones paint over earlier;
 * stroke() lays dark, wider copies of every path first and the coloured ones over them.
 */
#include "platform/tray_pictures.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>
#include <vector>

namespace vqd {

namespace {

using Point = std::pair<double, double>;  // pixels of the 16-pixel square

constexpr Colour kOutline = Colour::rgb(0x1A1A1A);
// The outline is 1.5 px wider than its stroke, so 0.75 px shows on each side.
constexpr double kOutlineExtra = 1.5;

// One pixel is 15 twips; 1.5 px gives 22.5, which lround takes to 23.
int twips(double px) { return static_cast<int>(std::lround(px * kTrayPictureTwips / 16.0)); }

class Picture {
public:
    // Strokes over their outlines, all outlines first so that none crosses a stroke.
    Picture& stroke(std::initializer_list<std::vector<Point>> paths, Colour colour, double width) {
        for (const auto& points : paths) path(points, kOutline, width + kOutlineExtra);
        for (const auto& points : paths) path(points, colour, width);
        return *this;
    }
    // A path of n points adds n - 1 segments; fewer than two points add nothing.
    Picture& path(const std::vector<Point>& points, Colour colour, double width) {
        for (std::size_t i = 1; i < points.size(); ++i)
            d_.items.push_back(DrawLine{twips(points[i - 1].first), twips(points[i - 1].second), twips(points[i].first),
                                        twips(points[i].second), colour, twips(width)});
        return *this;
    }
    Picture& rect(double left, double top, double width, double height, Colour fill) {
        d_.items.push_back(DrawRect{twips(left), twips(top), twips(width), twips(height), fill});
        return *this;
    }
    // Moves the items out; the Picture is left empty and is not used again.
    Drawing done() { return std::move(d_); }

private:
    Drawing d_;
};

std::vector<Point> ring(double cx, double cy, double radius) {
    std::vector<Point> points;
    constexpr int kSides = 24;
    // Runs to i == kSides so the last point returns to the first and the ring closes.
    for (int i = 0; i <= kSides; ++i) {
        const double a = 2 * std::numbers::pi * i / kSides;
        points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return points;
}

Drawing warning_triangle() {
    Picture p;
    const Point apex{8, 1.5};
    // Ends on the apex again so the last segment closes the triangle.
    const std::vector<Point> outline{apex, {14.5, 14}, {1.5, 14}, apex};
    p.path(outline, kOutline, 2.5);
    // Filled by strokes from the apex to the base, closer than their width.
    for (double x = 2; x <= 14; x += 1) p.path({apex, {x, 13.5}}, Colour::rgb(0xFFC400), 1.5);
    p.path(outline, Colour::rgb(0xC00000), 1.25);
    p.path({{8, 5.5}, {8, 9.5}}, kOutline, 2);
    // The square dot under the bar makes the exclamation mark.
    return p.rect(7, 11, 2, 2, kOutline).done();
}

}  // namespace

Drawing tray_picture_drawing(TrayPicture picture) {
    switch (picture) {
        case TrayPicture::Plain:
            return {};
        case TrayPicture::Cue:
            return warning_triangle();
        case TrayPicture::Synced:
            // One stroke of two segments, a check mark.
            return Picture().stroke({{{3, 8.5}, {6.5, 12}, {13, 4}}}, Colour::rgb(0x2EB82E), 2.5).done();
        case TrayPicture::Syncing:
            // A progress bar, two thirds along.
            return Picture()
                .rect(0.5, 4, 15, 8, kOutline)
                .rect(1.5, 5, 13, 6, Colour::rgb(0xFFFFFF))
                .rect(1.5, 5, 8.5, 6, Colour::rgb(0x3A7BEA))
                .done();
        case TrayPicture::Starting:
            // An hourglass with its sand run mostly through.
            return Picture()
                .rect(3, 0.5, 10, 2.5, kOutline)
                .rect(3, 13, 10, 2.5, kOutline)
                .stroke({{{4.5, 3}, {7.2, 8}, {4.5, 13}}, {{11.5, 3}, {8.8, 8}, {11.5, 13}}}, Colour::rgb(0xF0A020), 1.5)
                .rect(6, 10.5, 4, 2.5, Colour::rgb(0xF0A020))
                .done();
        case TrayPicture::Unreachable:
            return Picture()
                .stroke({{{3.5, 3.5}, {12.5, 12.5}}, {{12.5, 3.5}, {3.5, 12.5}}}, Colour::rgb(0xE03030), 3)
                .done();
        case TrayPicture::ClientNotRunning:
            return Picture().stroke({ring(8, 8, 5.5)}, Colour::rgb(0xA8A8A8), 2).done();
    }
    // Reached only for a value outside the listed states, which draws nothing.
    return {};
}

}  // namespace vqd
