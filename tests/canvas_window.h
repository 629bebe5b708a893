// A window of one canvas for the front ends' tests: its drawing is a red
// rectangle, which a test moves to see the canvas paint again.
#pragma once

#include "model/window.h"

namespace vqd::test {

class CanvasWindow final : public Window {
public:
    static constexpr ControlDesign kInventory[] = {
        {.name = "CHART", .kind = ControlKind::Canvas, .text = "Peers, last 24 hours", .rect = {600, 300, 3000, 1500}}};
    // The rectangle's two places: their centres in the canvas, in twips.
    static constexpr int kFirstX = 600, kSecondX = 2100, kMiddleY = 375;

    explicit CanvasWindow(Scheduler& scheduler) : Window("Chart", scheduler, kInventory, Rect{0, 0, 4200, 2400}) {
        set_width(4200);
        set_height(2400);
        show_red_at(kFirstX);
    }
    void show_red_at(int centre_x) {
        (*this)["CHART"].set_drawing(Drawing{{DrawRect{centre_x - 300, kMiddleY - 225, 600, 450, colours::red}}});
    }
};

}  // namespace vqd::test
