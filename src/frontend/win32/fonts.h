// The fonts of the window tables, at a monitor's DPI: the first installed of
// the candidates model/fonts.h gives for a designed family, at the size and
// weight the tables give.
#pragma once

#include "model/control.h"
#include "model/fonts.h"

#include <windows.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace vqd::win32ui {

class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    HFONT get(const Font& font, UINT dpi);
    // The installed family drawn for `family`.
    std::wstring resolve(std::string_view family) const;

private:
    InstalledFamilies installed_;
    std::map<std::tuple<std::wstring, int, int>, HFONT> fonts_;  // face, pixel height, weight
};

}  // namespace vqd::win32ui
