// The Node window's controls, one row each.
#include "windows/node_window.h"

namespace vqd {

namespace {
using K = ControlKind;
// Labels are bold (weight 700) and values normal (400) at the same size, so each row reads as a
// bold caption followed by a plain value.
constexpr Font kLabelFont{"MS Sans Serif", 8.25, 700};
constexpr Font kValueFont{"MS Sans Serif", 8.25, 400};
// The status line uses the largest font and has its own 480-high band above the rows.
constexpr Font kStatusFont{"Arial", 14.25, 700};
// A 1500-wide label starting at kLeft ends at 1740, leaving 60 before its value begins at
// kValueLeft.
constexpr int kLeft = 240, kValueLeft = 1800, kValueWidth = 5160, kRow = 300;

// Row n sits at 780 + 300·n. Row 5 (Read) is at 2280 and ends at 2535, above the chart at 2700.
constexpr Rect label_at(int row) { return {kLeft, 780 + row * kRow, 1500, 255}; }
constexpr Rect value_at(int row) { return {kValueLeft, 780 + row * kRow, kValueWidth, 255}; }

// These names are the keys NodeWindow looks up and wires. The texts are the captions before the
// first refresh, and "Week" on the span button matches week_ starting false. The Close button's
// right edge, 5745+1215 = 6960, lines up with the right edge of the status and chart, 240+6720.
constexpr ControlDesign kNodeInventory[] = {
    {.name = "STATUS_VALUE", .kind = K::Label, .text = "Not read yet", .rect = {kLeft, 180, 6720, 480},
     .font = kStatusFont},
    {.name = "BLOCKS_LABEL", .kind = K::Label, .text = "Blocks:", .rect = label_at(0), .font = kLabelFont},
    {.name = "BLOCKS_VALUE", .kind = K::Label, .text = "", .rect = value_at(0), .font = kValueFont},
    {.name = "PROGRESS_LABEL", .kind = K::Label, .text = "Progress:", .rect = label_at(1), .font = kLabelFont},
    {.name = "PROGRESS_VALUE", .kind = K::Label, .text = "", .rect = value_at(1), .font = kValueFont},
    {.name = "TIME_LEFT_LABEL", .kind = K::Label, .text = "Time left:", .rect = label_at(2), .font = kLabelFont},
    {.name = "TIME_LEFT_VALUE", .kind = K::Label, .text = "", .rect = value_at(2), .font = kValueFont},
    {.name = "TIP_AGE_LABEL", .kind = K::Label, .text = "Tip age:", .rect = label_at(3), .font = kLabelFont},
    {.name = "TIP_AGE_VALUE", .kind = K::Label, .text = "", .rect = value_at(3), .font = kValueFont},
    {.name = "PEERS_LABEL", .kind = K::Label, .text = "Peers:", .rect = label_at(4), .font = kLabelFont},
    {.name = "PEERS_VALUE", .kind = K::Label, .text = "", .rect = value_at(4), .font = kValueFont},
    {.name = "READ_LABEL", .kind = K::Label, .text = "Read:", .rect = label_at(5), .font = kLabelFont},
    {.name = "READ_VALUE", .kind = K::Label, .text = "", .rect = value_at(5), .font = kValueFont},
    {.name = "CHART_CANVAS", .kind = K::Canvas, .text = "Peers and minutes between blocks, last 24 hours",
     .rect = {kLeft, 2700, 6720, 3600}, .back = Colour::rgb(0xFFFFFF)},
    {.name = "SPAN_BUTTON", .kind = K::Button, .text = "Week", .rect = {4440, 6480, 1215, 435}, .tab_index = 0},
    {.name = "CLOSE_BUTTON", .kind = K::Button, .text = "Close", .rect = {5745, 6480, 1215, 435}, .tab_index = 1},
};
}  // namespace

// The array has static storage, so the returned span never dangles.
std::span<const ControlDesign> NodeWindow::inventory() { return kNodeInventory; }

}  // namespace vqd
