/*
 * Maps a designed font onto the machine: nearest_family asks InstalledFamilies for the nearest of
 * Qt's installed families, and control_font applies it with the designed size and weight, or
 * kDefaultControlFont's when none is designed.
 */
#include "frontend/qt/fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <string>
#include <vector>

namespace vqd::qt {

QString nearest_family(std::string_view designed) {
    // Read once, on the first call; families installed later are not seen.
    static const InstalledFamilies installed = [] {
        std::vector<std::string> families;
        for (const QString& family : QFontDatabase::families()) families.push_back(family.toStdString());
        return InstalledFamilies(families);
    }();
    const std::string_view found = installed.nearest(designed);
    return QString::fromUtf8(found.data(), static_cast<qsizetype>(found.size()));
}

QFont control_font(const std::optional<Font>& designed) {
    const Font f = designed.value_or(kDefaultControlFont);
    QFont font;
    const QString family = nearest_family(f.family);
    // With none of the candidates installed, fontconfig's own choice is the best left.
    if (!family.isEmpty()) font.setFamily(family);
    font.setPointSizeF(f.points);
    font.setWeight(static_cast<QFont::Weight>(f.weight));
    return font;
}

}  // namespace vqd::qt
