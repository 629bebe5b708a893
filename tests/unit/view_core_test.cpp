// The view core's rules on the virtual clock, through a native window that
// only records what it was told: the front ends' own tests (Qt, Wine) check
// that each toolkit carries the calls out.
#include "virtual_time.h"
#include "view/caption_fit.h"
#include "view/driver.h"
#include "view/window_core.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace vqd {
namespace {

constexpr ControlDesign kPanel[] = {
    {.name = "FOLDER_LABEL", .text = "Folder:", .rect = {120, 120, 900, 285}},
    {.name = "FOLDER", .kind = ControlKind::TextBox, .text = "C:\\VQ", .rect = {1080, 120, 3000, 285}, .tab_index = 1},
    {.name = "SAVE", .kind = ControlKind::Button, .text = "Save", .rect = {1080, 600, 1200, 400}, .tab_index = 0},
    {.name = "TICK", .kind = ControlKind::Timer, .enabled = false, .interval = 1000},
};

// A window whose Save waits four seconds (as a poll does) and may write the
// box itself; its failures and notes go to the strip.
class Panel final : public Window {
public:
    explicit Panel(Scheduler& scheduler) : Window("Panel", scheduler, kPanel, Rect{0, 0, 4500, 1500}) {
        set_width(4500);
        set_height(1500);
        on_click("SAVE", [this] {
            this->scheduler().wait(4000);
            if (!rewrite.empty()) (*this)["FOLDER"].set_text(rewrite);
        });
    }
    void report(std::string text) { set_status(std::move(text)); }
    void open_child(Window& child) { open_modal_child(child); }
    std::string rewrite;
};

// What a toolkit was told, and screens of 1000 x 800 pixels.
class Recorder final : public view::WindowCore, private view::NativeWindow {
public:
    explicit Recorder(Window& model, Recorder* owner = nullptr)
        : WindowCore(model, 1.0 / 15, [this](int ms, std::function<void()> fn) { pending.push_back({ms, std::move(fn)}); }),
          owner_(owner) {
        start(*this);
    }
    ~Recorder() override { stop(); }

    std::map<std::string, std::vector<std::string>> texts;  // every text set, per control
    std::map<std::string, std::vector<view::ControlState>> states;
    std::vector<std::string> created;
    std::vector<std::pair<int, std::function<void()>>> pending;  // the toolkit's timers
    std::map<std::string, std::string> names;
    std::string strip, strip_tip;
    PixelRect strip_box;
    PixelPoint at;
    int outer_height = 0, moves = 0;
    bool takes_input = true, gone = false;
    view::Margins margins;
    std::vector<PixelRect> screen_areas{{0, 0, 1000, 800}};
    Recorder* owner_;

    Recorder* child() const { return static_cast<Recorder*>(modal_child_core()); }
    std::size_t at_index(const char* name) const { return static_cast<std::size_t>(index_of(model().find(name))); }

private:
    std::string name_at(std::size_t i) const { return control(i).name(); }
    void create_control(std::size_t, const Control& c) override { created.push_back(c.name()); }
    void set_box(std::size_t, const PixelRect&) override {}
    void set_text(std::size_t i, const std::string& text) override { texts[name_at(i)].push_back(text); }
    void set_state(std::size_t i, const view::ControlState& state) override { states[name_at(i)].push_back(state); }
    void set_drawing(std::size_t, const Drawing&) override {}
    void set_accessible_name(std::size_t i, const std::string& name) override { names[name_at(i)] = name; }
    void focus(std::size_t) override {}
    void set_caption(const std::string&) override {}
    view::Margins frame() const override { return margins; }
    std::vector<PixelRect> screens() const override { return screen_areas; }
    // Ten pixels a line, a line per 100 pixels of text at 10 pixels a character.
    std::pair<int, int> strip_text_height(const std::string& text, int width) override {
        const int lines = static_cast<int>((text.size() * 10 + width - 1) / width);
        return {10 * lines, 10};
    }
    void set_strip(const std::string& text, const std::string& tip, StripColours, const PixelRect& box) override {
        strip_tip = tip;
        strip = text;
        strip_box = box;
    }
    void resize_window(int, int height, int, int) override { outer_height = height; }
    void move_window(PixelPoint outer) override {
        at = outer;
        ++moves;
        moved(outer);  // a window system reports the program's own move at once
    }
    void set_showing(view::Showing) override {}
    void set_takes_input(bool yes) override { takes_input = yes; }
    std::unique_ptr<WindowCore> open_child(Window& child) override { return std::make_unique<Recorder>(child, this); }
    void window_gone() override { gone = true; }
};

class ViewCoreTest : public ::testing::Test {
protected:
    VirtualClock clock;
    Scheduler scheduler{clock};
    VirtualTime time{clock, scheduler};
    Panel panel{scheduler};

    void type(Recorder& view, const char* text) {
        view.edited(view.at_index("FOLDER"), text);
        time.advance(0);
    }
};

// Typing that spans a handler's wait: the box is never set back to what the
// model holds while the edits wait their turn, so no character moves; once
// they are through, only a text the model wrote itself is shown.
TEST_F(ViewCoreTest, TypingDuringAWaitIsNeverSetBackAndAHandlersOwnTextWins) {
    Recorder view(panel);
    view.texts.clear();
    scheduler.run_handler(panel, &panel["SAVE"], "Click", [&] {
        type(view, "C:\\VQ\\n");
        type(view, "C:\\VQ\\no");
        scheduler.wait(100);
        type(view, "C:\\VQ\\nod");
    });
    time.advance(5000);
    EXPECT_EQ(panel["FOLDER"].text(), "C:\\VQ\\nod");
    // The last echo may show what the box already shows; nothing older.
    for (const std::string& shown : view.texts["FOLDER"]) EXPECT_EQ(shown, "C:\\VQ\\nod");

    panel.rewrite = "D:\\node";
    panel.post_click(panel["SAVE"]);
    time.advance(5000);
    ASSERT_FALSE(view.texts["FOLDER"].empty());
    EXPECT_EQ(view.texts["FOLDER"].back(), "D:\\node");
}

// A front end builds its Tab order from the order controls come in, and is
// told a control's state whole, only when what it shows changed.
TEST_F(ViewCoreTest, ControlsComeInTheTabOrderAndTheirStateOnlyWhenItChanges) {
    Recorder view(panel);
    EXPECT_EQ(view.created, (std::vector<std::string>{"SAVE", "FOLDER", "FOLDER_LABEL"}));
    panel["FOLDER"].set_locked(true);
    panel["FOLDER"].set_visible(false);
    panel["SAVE"].set_locked(true);  // only a text box shows it
    const std::vector<view::ControlState> folder{{true, false, true}, {true, true, true}, {true, true, false}};
    EXPECT_EQ(view.states["FOLDER"], folder);
    EXPECT_EQ(view.states["SAVE"].size(), 1u);
}

// The strip: one line at least, kStripMostLines at most, a pad around it,
// under the controls; the window grows by its height. Its tip holds the whole
// report and the hint. A modal child with no failure of its own shows its
// owner's, and its owner's hint.
TEST_F(ViewCoreTest, TheStripGrowsWithItsReportUpToItsMostLinesAndTheChildShowsTheOwners) {
    Panel settings(scheduler);  // outlives the views, as a window model outlives its view
    Recorder view(panel);
    view.set_status_hint("Every failure is also written to /log");
    const int height = view.outer_height, pad = view::to_px(view::kStripPadTwips, 1.0 / 15);
    struct Case {
        std::size_t characters;
        int lines;
    } cases[] = {{1, 1}, {50, 2}, {300, 7}};  // 294 pixels of text: 29 characters a line
    for (const Case& c : cases) {
        panel.report(std::string(c.characters, 'x'));
        EXPECT_EQ(view.strip_box.height, 10 * c.lines + 2 * pad) << c.characters << " characters";
        EXPECT_EQ(view.strip_box.y, height);
        EXPECT_EQ(view.outer_height, height + view.strip_box.height);
    }
    panel.open_child(settings);
    ASSERT_NE(view.child(), nullptr);
    EXPECT_EQ(view.child()->strip, std::string(300, 'x'));
    EXPECT_EQ(view.child()->strip_tip, std::string(300, 'x') + "\n\nEvery failure is also written to /log");
    panel.report("");
    EXPECT_EQ(view.child()->strip, "");
    EXPECT_EQ(view.outer_height, height);
}

// Placement: a window stored where no screen is opens on the nearest one, the
// model keeping its own position; the program's own moves are no user's move.
TEST_F(ViewCoreTest, AWindowOffEveryScreenOpensOnTheNearestAndKeepsItsStoredPosition) {
    panel.set_position(30000, 1500);  // 2000 pixels to the right
    Recorder view(panel);
    view.show();
    EXPECT_EQ(view.at, (PixelPoint{1000 - 300, 100}));
    EXPECT_EQ(panel.left(), 30000);
    view.moved(PixelPoint{400, 200});  // the window manager still placing it
    EXPECT_EQ(panel.left(), 30000);
    clock.set(clock.now_ms() + MoveJudge::kPlacementMs + 1);
    view.moved(PixelPoint{450, 250});
    EXPECT_EQ(panel.left(), 450 * 15);
}

// The modal child: its owner takes no input while it is open and takes it
// again when it closes; the child's view is released only once no handler
// runs, never inside its own close.
TEST_F(ViewCoreTest, AClosedChildIsReleasedOnlyWhenNoHandlerRuns) {
    Panel settings(scheduler);
    Recorder view(panel);
    panel.open_child(settings);
    EXPECT_FALSE(view.takes_input);
    scheduler.run_handler(panel, nullptr, "Test", [&] {
        settings.close();
        EXPECT_TRUE(view.takes_input);
        ASSERT_EQ(view.pending.size(), 1u);
        auto first = std::move(view.pending.front().second);
        view.pending.clear();
        first();  // the toolkit's timer fires inside the handler's wait
        ASSERT_EQ(view.pending.size(), 1u) << "released inside a handler";
        EXPECT_EQ(view.pending.front().first, view::Retirer::kRetryMs);
    });
    auto again = std::move(view.pending.front().second);
    view.pending.clear();
    again();
    EXPECT_TRUE(view.pending.empty());
}

// The driver: a timer is set for the next due time; one that rings inside a
// handler's wait runs nothing and looks again a little later, never at once.
// A toolkit's timer cannot be taken back: one set sooner stands in for a later
// setting, one whose setting went away rings for nothing, and so does one that
// outlives the driver.
TEST_F(ViewCoreTest, TheDriverSetsTimersForTheNextDueTimeAndOnlyTheLatestRuns) {
    std::vector<std::pair<int, std::function<void()>>> timers;
    auto later = [&](int ms, std::function<void()> fn) { timers.push_back({ms, std::move(fn)}); };
    auto ring = [&](std::size_t i) {
        auto fn = std::move(timers.at(i).second);
        fn();
    };
    auto driver = std::make_unique<view::Driver>(scheduler, later);
    EXPECT_TRUE(timers.empty()) << "nothing is due";
    int ticks = 0;
    panel["TICK"].on_timer = [&] { ++ticks; };
    auto restart_tick = [&](int interval) {
        panel["TICK"].set_enabled(false);
        panel["TICK"].set_interval(interval);
        panel["TICK"].set_enabled(true);
    };
    panel["TICK"].set_enabled(true);
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers.back().first, 1000);
    driver->arm();
    EXPECT_EQ(timers.size(), 1u) << "the timer set for the same time stands";
    scheduler.run_handler(panel, nullptr, "Test", [&] {
        scheduler.wait(1500);
        ring(0);
        EXPECT_EQ(ticks, 0);
        ASSERT_EQ(timers.size(), 2u);
        EXPECT_EQ(timers.back().first, view::Driver::kBusyRetryMs);
    });
    ring(1);
    EXPECT_EQ(ticks, 1);
    ASSERT_EQ(timers.size(), 3u);
    EXPECT_EQ(timers.back().first, 500);

    // The due time moves later: the sooner timer stands, rings for nothing
    // and sets one for the rest. Then it moves sooner: the timer set for the
    // rest is superseded and, ringing, sets nothing.
    restart_tick(3000);
    EXPECT_EQ(timers.size(), 3u);
    clock.set(2000);
    ring(2);
    ASSERT_EQ(timers.size(), 4u);
    EXPECT_EQ(timers.back().first, 2500);
    restart_tick(100);
    ASSERT_EQ(timers.size(), 5u);
    clock.set(2100);
    ring(4);
    EXPECT_EQ(ticks, 2);
    ASSERT_EQ(timers.size(), 6u);
    ring(3);
    EXPECT_EQ(timers.size(), 6u) << "a superseded timer set another";

    // One lost by the toolkit is not waited for for ever.
    clock.set(2200 + view::Driver::kLostMs + 1);
    driver->arm();
    ASSERT_EQ(timers.size(), 7u);
    EXPECT_EQ(timers.back().first, 0);

    driver.reset();
    ring(6);
    EXPECT_EQ(ticks, 2) << "a timer rang for a driver that is gone";
}

// A caption wraps only where its box has room for a second line, and shrinks
// to the largest quarter-point size it fits in, wrapped again at that size,
// never below kSmallestFit. Glyphs here are `points` pixels wide, lines two
// glyphs apart.
TEST(CaptionFit, WrapsWhereThereIsRoomAndTakesTheLargestSizeThatFits) {
    const view::CaptionMetrics metrics{
        [](const std::string& line, double points) { return static_cast<int>(line.size() * points); },
        [](double points) { return static_cast<int>(2 * points); }};
    const struct {
        int width, height;
        std::string text, lines;
        double points;
    } cases[] = {
        {200, 40, "Get Block Count", "Get Block Count", 8},
        {80, 40, "Get Block Count", "Get Block\nCount", 8},
        {80, 20, "Get Block Count", "Get Block Count", 6.5},  // one line's room: shrinks, never wraps
        {70, 40, "Get Block Count", "Get Block\nCount", 7.75},
        {60, 40, "Connections", "Connections", 6.5},  // a word is never split
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const view::FittedCaption fitted = view::fit_caption(c.text, c.width, c.height, 8, metrics);
        EXPECT_EQ(fitted.lines, c.lines);
        EXPECT_DOUBLE_EQ(fitted.points, c.points);
    }
}

}  // namespace
}  // namespace vqd
