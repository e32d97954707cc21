#include "ui/fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <algorithm>

namespace loftbar {

namespace {

QString familyOf(QFontDatabase::SystemFont which, const char* fallback)
{
    const QString family = QFontDatabase::systemFont(which).family();
    return family.isEmpty() ? QString::fromLatin1(fallback) : family;
}

} // namespace

void registerFontSubstitutions()
{
    const QString sans = familyOf(QFontDatabase::GeneralFont, "Sans Serif");
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), sans);
    QFont::insertSubstitution(QStringLiteral("System"), sans);
    QFont::insertSubstitution(QStringLiteral("Fixedsys"),
                              familyOf(QFontDatabase::FixedFont, "Monospace"));
    QFont::insertSubstitution(QStringLiteral("MS Serif"), QStringLiteral("Serif"));
}

QFont msSansSerif(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont systemFont(int pixelSize)
{
    // The old System face was a bold one.
    QFont font(QStringLiteral("System"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

QFont fittingFont(const QFont& font, const QString& text, int width)
{
    const int natural = QFontMetrics(font).horizontalAdvance(text);
    if (natural <= width || natural <= 0)
        return font;
    // Condensed faces and Qt's own stretching both narrow in proportion;
    // rounding and hinting may still need a step or two.
    const int room = width - 2;
    QFont narrow(font);
    int stretch = std::max<int>(QFont::UltraCondensed, 100 * room / natural);
    for (;; --stretch) {
        narrow.setStretch(stretch);
        if (stretch <= QFont::UltraCondensed ||
            QFontMetrics(narrow).horizontalAdvance(text) <= room)
            return narrow;
    }
}

} // namespace loftbar
