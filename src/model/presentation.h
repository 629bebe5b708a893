// What a front end shows of a window model beyond each control's own
// properties, decided here once so that every toolkit shows the same: the
// text of a one-line box, the status strip's text, and the name a screen
// reader announces for a control.
#pragma once

#include "model/colour.h"
#include "model/control.h"

#include <deque>
#include <string>
#include <string_view>

namespace vqd {

class Window;

// A one-line box's text. A value read whole from a log brings its line end
// along: line ends at the end are dropped, and each one inside (CR LF, LF or
// a lone CR) shows as one blank, so nothing of the value is hidden.
std::string one_line(std::string_view text);

// The failures the window's status strip shows: its own, or, for a modal child
// with none of its own, its owner's (the owner lies disabled behind it, and
// the child's own handlers report through the owner's error path).
const std::string& shown_status(const Window& window);
// Whether what shown_status gives is a failure or a note.
bool shown_status_is_note(const Window& window);

// The strip's colours, the same on every front end: white on dark red for a
// failure, white on dark green for a note (contrast 10:1 and 8:1).
struct StripColours {
    Colour back;
    Colour fore;
};
StripColours strip_colours(bool note);
// The strip grows with its report, wrapped at the window's width, up to this
// many lines; a longer one keeps its headline in view.
constexpr int kStripMostLines = 7;

// A text box's typing and the model's echo of it. The user types ahead of
// the model: each edit is posted and comes back in its turn, later while a
// handler waits. Until the last one is back the box already shows more than
// the model and must not be set back; setting it would move the caret and put
// what is typed next in the wrong place. A text the model announces that was
// never typed (a handler wrote the box, an edit was refused) wins.
class TypedText {
public:
    // The user's edit: true when it is to be posted, false when the box holds
    // what the model already has or is about to get.
    bool typed(const std::string& text, const std::string& model_text);
    // The model announced its text: true when the box is to show it now.
    bool echoed(const std::string& model_text);

private:
    std::deque<std::string> pending_;  // posted, not yet seen back
};

// The name a screen reader announces for a control. Labels, buttons and tick
// boxes: their caption. A text box: the caption beside it, that is the
// nearest visible label or tick box on its row ending at (or just over) its
// left edge, else one right above it starting near its left edge; a box with
// none is named by what it shows (the countdown by its value). Timers and
// lines: none.
std::string accessible_name(const Window& window, const Control& control);

}  // namespace vqd
