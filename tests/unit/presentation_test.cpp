// What every front end shows the same way: a one-line box's text, the status
// strip's text, and the names screen readers announce.
#include "main_window_fixture.h"
#include "model/fonts.h"
#include "model/presentation.h"
#include "windows/settings_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace vqd::test {
namespace {

// Each family falls back to one every machine has (Tahoma on Windows, DejaVu
// Sans with Qt on Linux), the wide DejaVu Sans only when nothing else is there.
TEST(FontCandidates, EveryDesignedFamilyTriesItselfAndEndsInAFamilyEveryMachineHas) {
    for (std::string_view family : {kDefaultControlFont.family, std::string_view("Arial"),
                                    std::string_view("Arial Black"), std::string_view("Courier")}) {
        SCOPED_TRACE(std::string(family));
        const auto list = font_candidates(family);
        EXPECT_NE(std::find(list.begin(), list.end(), family), list.end());
        EXPECT_NE(std::find(list.begin(), list.end(), "Tahoma"), list.end());
        EXPECT_EQ(list.back(), "DejaVu Sans");
    }
    EXPECT_EQ(font_candidates("MS Sans Serif").front(), "Microsoft Sans Serif");  // scalable at every DPI
}

// The nearest installed family follows the candidates' order, not the
// machine's list, and finds a family named in another case.
TEST(FontCandidates, TheNearestInstalledIsTheFirstCandidateInAnyCase) {
    const struct {
        std::vector<std::string> installed;
        std::string_view designed, nearest;
    } cases[] = {
        {{"DejaVu Sans", "Tahoma", "liberation sans"}, "MS Sans Serif", "Liberation Sans"},
        {{"DejaVu Sans", "MICROSOFT SANS SERIF"}, "MS Sans Serif", "Microsoft Sans Serif"},
        {{"Arial", "Arial Black"}, "Arial Black", "Arial Black"},
        {{"DEJAVU SANS"}, "Courier", "DejaVu Sans"},
        {{"Courier New", "Symbol"}, "Courier", ""},  // none: the system's mapper chooses
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.designed));
        EXPECT_EQ(InstalledFamilies(c.installed).nearest(c.designed), c.nearest);
    }
}

TEST(OneLine, LineEndsAtTheEndGoAndThoseInsideShowAsOneBlankEach) {
    const struct {
        std::string in, shown;
    } cases[] = {
        {"812345\r\n", "812345"},
        {"812345\n", "812345"},
        {"812345\r", "812345"},
        {"8\r\n\r\n", "8"},
        {"a\r\nb", "a b"},
        {"a\nb\rc", "a b c"},
        {"a\n\nb\n", "a  b"},
        {"\r\n", ""},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(one_line(c.in), c.shown) << c.in;
}

using Presentation = MainWindowTest;

TEST_F(Presentation, TheStripShowsTheWindowsOwnFailuresElseItsModalOwnersWhileOpen) {
    start();
    EXPECT_EQ(shown_status(*main), "");
    SettingsWindow& settings = open_settings();
    main->report_failure("poll", {"the owner's failure"});
    EXPECT_EQ(shown_status(settings), "the owner's failure");
    EXPECT_EQ(shown_status(*main), "the owner's failure");
    main->clear_failure("poll");
    EXPECT_EQ(shown_status(settings), "");
}

TEST_F(Presentation, EveryFieldIsNamedByTheCaptionBesideItAndEveryOtherControlByItsCaptionOrValue) {
    start();
    main->operator[]("CURRENT_BLOCK_TEXTBOX").set_text("812345\r\n");
    main->operator[]("AUTORUN_TIMER_TEXTBOX").set_text("11");
    SettingsWindow& settings = open_settings();
    const struct {
        const Window* window;
        std::string_view control, name;
    } cases[] = {
        // Displays with a label on their row (which reaches a little into them).
        {main.get(), "CURRENT_BLOCK_TEXTBOX", "Current Block:"},
        {main.get(), "CONNECTIONS_TEXTBOX", "Connections:"},
        // No caption beside it (the watcher label above starts far to the left).
        {main.get(), "AUTORUN_TIMER_TEXTBOX", "11"},
        {main.get(), "PROCESS_ACTIVE_LABEL", "!!! NOT MONITORING !!!"},
        {main.get(), "SETTINGS_BUTTON", "Settings"},
        {main.get(), "AUTOSTART_TICKBOX", "Auto Start"},
        {main.get(), "COUNTDOWN_TIMER", ""},
        // Fields under their captions, the caption's box overlapping theirs a little.
        {&settings, "VQ_CLI_UI_LOCATION_TEXTBOX", "VQ-DAZ-ER  FOLDER - eg C:\\TARNWICK\\VQ-DAZ-ER\\BTC"},
        {&settings, "CLI_LOCATION_TEXTBOX", "CLI Folder- eg C:\\Program Files\\Bitcoin\\Daemon"},
        {&settings, "CONF_LOCATION_TEXTBOX", "WALLET.CONF - File Location - eg C:\\BC-CONF\\BTC\\bitcoin.conf"},
        {&settings, "CLI_NAME_TEXTBOX", "CLI Filename - eg bitcoin-cli.exe"},
        // The tick box that switches the box below it on.
        {&settings, "UPDATE_EXTERNAL_FILE_TEXTBOX", "Also Update External File When BlockCount Changes"},
        {&settings, "RUN_COMMAND_TEXTBOX", "Also Run Command When BlockCount Changes"},
        {&settings, "VQCLI_STOP_COMMAND_TEXTBOX", "!!! GENERATED RUN COMMAND -  DAZ-ER-STOP.BAT  !!!"},
        {&settings, "VQCLI_GBC_COMMAND_TEXTBOX", "!!! GENERATED RUN COMMAND -  DAZ-ER-GBC.BAT !!!"},
        {&settings, "VQCLI_GCC_COMMAND_TEXTBOX", "!!! GENERATED RUN COMMAND - DAZ-ER-GCC.BAT !!!"},
        {&settings, "CLOSE_BUTTON", "Cancel"},
    };
    for (const auto& c : cases) EXPECT_EQ(accessible_name(*c.window, (*c.window)[c.control]), c.name) << c.control;

    // A caption that is hidden names nothing; the box is then named by what it shows.
    settings["DAEMOND_NAME_LABEL"].set_visible(false);
    settings["CLI_NAME_TEXTBOX"].set_text("litecoin-cli\n");
    EXPECT_EQ(accessible_name(settings, settings["CLI_NAME_TEXTBOX"]), "litecoin-cli");
}

TEST_F(Presentation, EveryControlOnScreenButLinesHasAName) {
    start();
    SettingsWindow& settings = open_settings();
    for (const Window* w : {static_cast<const Window*>(main.get()), static_cast<const Window*>(&settings)})
        for (const auto& c : w->controls()) {
            if (c->visible() && c->rect().top < w->height() && c->kind() != ControlKind::Line &&
                c->kind() != ControlKind::Timer) {
                EXPECT_FALSE(accessible_name(*w, *c).empty()) << w->name() << " " << c->name();
            }
        }
}

// A text box as a native one holds it: its own text and caret, fed by the
// user's keys and by the model's announcements through TypedText. Setting its
// text puts the caret at the start, as a Win32 EDIT does.
struct FakeBox {
    Window& window;
    Control& control;
    TypedText typed;
    std::string text;
    size_t caret = 0;

    FakeBox(Window& w, Control& c) : window(w), control(c) {
        w.observe([this](const Change& ch) {
            if (ch.control != &control || ch.prop != Prop::Text || !typed.echoed(control.text())) return;
            if (text != control.text()) text = control.text(), caret = 0;
        });
    }
    void edited() {
        if (typed.typed(text, control.text())) window.post_edit(control, text);
    }
    void type(std::string_view keys) {
        for (char k : keys) {
            if (k == '\b') {
                if (caret > 0) text.erase(--caret, 1);
            } else {
                text.insert(caret++, 1, k);
            }
            edited();
        }
    }
};

// The user's keys reach the box during the next wait of a handler, as a
// front end's event loop hands them over there.
struct TypingClock final : Clock {
    std::int64_t now_ms() const override { return inner.now_ms(); }
    void wait_ms(int ms) override {
        inner.wait_ms(ms);
        if (auto keys = std::exchange(during_next_wait, nullptr)) keys();
    }
    VirtualClock inner;
    std::function<void()> during_next_wait;
};

constexpr ControlDesign kTypingInventory[] = {
    {.name = "POLL_TIMER", .kind = ControlKind::Timer, .enabled = false},
    {.name = "FIELD_TEXTBOX", .kind = ControlKind::TextBox},
};

TEST(TypedText, KeysTypedBeforeDuringAndAfterAHandlersWaitAllArriveInOrderAndTheCaretStays) {
    const struct {
        std::string_view before, during, after, shown;
        bool lock_during_wait;
    } cases[] = {
        {"ab", "cdef", "gh", "abcdefgh", false},
        // Rubbed out while the model lags: the empty box is posted too.
        {"", "ab\b\b", "", "", false},
        {"x", "y\by", "", "xy", false},
        // The box was locked while the keys waited: the edits are refused and
        // the box shows the model's text again.
        {"", "abc", "", "", true},
    };
    for (const auto& c : cases) {
        TypingClock clock;
        Scheduler scheduler{clock};
        Window window{"W", scheduler, kTypingInventory, Rect{}};
        Control& field = window["FIELD_TEXTBOX"];
        FakeBox box{window, field};
        window["POLL_TIMER"].on_timer = [&] {
            clock.during_next_wait = [&] {
                box.type(c.during);
                if (c.lock_during_wait) field.set_locked(true);
            };
            scheduler.wait(5000);
            window["POLL_TIMER"].set_enabled(false);
        };
        window["POLL_TIMER"].set_interval(1000);
        window["POLL_TIMER"].set_enabled(true);
        box.type(c.before);
        clock.inner.set(1000);
        scheduler.run_due();
        box.type(c.after);
        scheduler.run_due();
        EXPECT_EQ(box.text, c.shown) << c.during;
        EXPECT_EQ(field.text(), c.shown) << c.during;
        if (!c.lock_during_wait) {
            EXPECT_EQ(box.caret, c.shown.size()) << c.during;
        }
    }
}

}  // namespace
}  // namespace vqd::test
