#include "frontend/qt/fonts.h"

#include <QFontDatabase>
#include <QHash>

namespace vqd::qt {

QStringList family_candidates(std::string_view designed) {
    QStringList list;
    for (std::string_view family : font_candidates(designed))
        list.append(QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size())));
    return list;
}

QString nearest_family(std::string_view designed) {
    static QHash<QString, QString> cache;
    const QString key = QString::fromUtf8(designed.data(), static_cast<qsizetype>(designed.size()));
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    const QStringList installed = QFontDatabase::families();
    QString found;
    for (const QString& candidate : family_candidates(designed)) {
        if (installed.contains(candidate, Qt::CaseInsensitive)) {
            found = candidate;
            break;
        }
    }
    cache.insert(key, found);
    return found;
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
