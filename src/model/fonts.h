// Which font a control is drawn with, decided once for every front end: the
// default of controls the tables give no font, and the families tried for a
// designed one on a machine that lacks it, and which of them is installed.
// Each toolkit only lists its families and makes its own font object.
#pragma once

#include "model/control.h"
#include "model/plain_text.h"

#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vqd {

// The font of controls the tables give none: the classic default of forms.
inline constexpr Font kDefaultControlFont{"MS Sans Serif", 8.25, 400};

// The families tried for `designed`, best first. "MS Sans Serif" tries its
// scalable successor first (the bitmap original has only a few sizes, which
// look wrong at any DPI but 96); "Arial Black" tries Arial, drawn at the same
// heavy weight. Then plain sans-serif faces, metric-compatible ones first, and
// DejaVu Sans last: it is a good deal wider than the fonts the layout was
// measured with and would clip captions.
inline std::vector<std::string_view> font_candidates(std::string_view designed) {
    static constexpr std::string_view kSans[] = {"Liberation Sans", "Arimo",  "Nimbus Sans", "Nimbus Sans L",
                                                 "FreeSans",        "Tahoma", "Segoe UI",    "DejaVu Sans"};
    std::vector<std::string_view> list;
    if (designed == "MS Sans Serif")
        list = {"Microsoft Sans Serif", "MS Sans Serif"};
    else if (designed == "Arial Black")
        list = {"Arial Black", "Arial"};
    else
        list = {designed};
    list.insert(list.end(), std::begin(kSans), std::end(kSans));
    return list;
}

// The families a machine has, named in any case (font systems ignore it).
class InstalledFamilies {
public:
    explicit InstalledFamilies(const std::vector<std::string>& families) {
        for (const std::string& family : families) folded_.insert(fold(family));
    }
    // The first of font_candidates(designed) installed, or "" when none is:
    // then the system's own font mapper chooses.
    std::string_view nearest(std::string_view designed) const {
        for (std::string_view candidate : font_candidates(designed))
            if (folded_.count(fold(candidate))) return candidate;
        return {};
    }

private:
    static std::string fold(std::string_view name) {
        std::string out(name);
        for (char& c : out) c = ascii_lower(c);
        return out;
    }
    std::set<std::string> folded_;
};

}  // namespace vqd
