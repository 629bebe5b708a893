// Which font a control is drawn with, decided once for every front end: the
// default of controls the tables give no font, and the families tried for a
// designed one on a machine that lacks it. Each toolkit only turns the first
// installed candidate into its own font object.
#pragma once

#include "model/control.h"

#include <iterator>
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

}  // namespace vqd
