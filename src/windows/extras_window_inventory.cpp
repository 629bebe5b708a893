// The Extras window's controls, one row each.
#include "windows/extras_window.h"

namespace vqd {

namespace {
using K = ControlKind;
// This is a bold (weight 700), 8.25-point face, used only by the three label rows.
constexpr Font kLabelFont{"MS Sans Serif", 8.25, 700};

// The window's load and Save handlers look up controls by these names, so a renamed row no longer
// matches them. Rects give left, top, width and height in the client area's twips. For example,
// CLOSE_BUTTON ends at 3960 + 1215 = 5175, leaving 240 to the 5415 width, the same as the 240 left
// margin of the tick boxes. Tab order runs 0 to 9 over the ten focusable controls, and the labels
// take none. STALE_MINUTES_TEXTBOX's "30" and the empty text boxes are design values that load
// overwrites.
constexpr ControlDesign kExtrasInventory[] = {
    {.name = "TRAY_ICON_OFF_TICKBOX", .kind = K::TickBox, .text = "No tray icon", .rect = {240, 240, 2415, 255},
     .tooltip = "Hide the icon in the notification area", .tab_index = 0},
    {.name = "START_AT_LOGIN_TICKBOX", .kind = K::TickBox, .text = "Start at login", .rect = {2880, 240, 2295, 255},
     .tooltip = "Start this program (under this name) when you log in", .tab_index = 1},
    {.name = "HEALTH_CUES_TICKBOX", .kind = K::TickBox, .text = "Health cues: stale tip, no peers, silent client",
     .rect = {240, 600, 4935, 255}, .tab_index = 2},
    {.name = "STALE_MINUTES_LABEL", .kind = K::Label, .text = "Stale tip after (minutes):",
     .rect = {480, 990, 2415, 255}, .font = kLabelFont},
    {.name = "STALE_MINUTES_TEXTBOX", .kind = K::TextBox, .text = "30", .rect = {2940, 930, 855, 375},
     .tab_index = 3},
    {.name = "METRICS_FILE_TICKBOX", .kind = K::TickBox, .text = "Write a metrics file after each change",
     .rect = {240, 1500, 4935, 255}, .tooltip = "Prometheus text format, for the node exporter's textfile collector",
     .tab_index = 4},
    {.name = "METRICS_PATH_LABEL", .kind = K::Label, .text = "Full path of the file (ending in .prom):",
     .rect = {480, 1860, 4695, 255}, .font = kLabelFont},
    {.name = "METRICS_PATH_TEXTBOX", .kind = K::TextBox, .text = "", .rect = {480, 2130, 4695, 375}, .tab_index = 5},
    {.name = "NODE_STATUS_TICKBOX", .kind = K::TickBox, .text = "Node status: synced, syncing, starting, reachable",
     .rect = {240, 2700, 4935, 255},
     .tooltip = "Each block count poll also asks the node's client for getblockchaininfo", .tab_index = 6},
    {.name = "NODE_STATUS_COMMAND_LABEL", .kind = K::Label, .text = "Its command line (DAZ-ER-NODE.BAT):",
     .rect = {480, 3060, 4695, 255}, .font = kLabelFont},
    {.name = "NODE_STATUS_COMMAND_TEXTBOX", .kind = K::TextBox, .text = "", .rect = {480, 3330, 4695, 855},
     .back = colours::light_grey, .locked = true, .multiline = true, .tab_index = 7},
    {.name = "SAVE_BUTTON", .kind = K::Button, .text = "Save", .rect = {2640, 4380, 1215, 435}, .tab_index = 8},
    {.name = "CLOSE_BUTTON", .kind = K::Button, .text = "Close", .rect = {3960, 4380, 1215, 435}, .tab_index = 9},
};
}  // namespace

// The span views a namespace-scope constant array, so it stays valid for every window built from
// it.
std::span<const ControlDesign> ExtrasWindow::inventory() { return kExtrasInventory; }

}  // namespace vqd
