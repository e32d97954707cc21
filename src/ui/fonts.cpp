#include "ui/fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QStringList>
#include <algorithm>

namespace loftbar {

namespace {

QString familyOf(QFontDatabase::SystemFont which, const char* fallback)
{
    const QString family = QFontDatabase::systemFont(which).family();
    return family.isEmpty() ? QString::fromLatin1(fallback) : family;
}

// A font of an old face by the family it stands for. Qt finds that family
// through the substitution as well, but only after asking fontconfig for a
// sorted list of every installed font as fallbacks for the unknown old name:
// tens of milliseconds for each old face with thousands of fonts installed.
QFont oldFace(const QString& name, int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({QFont::substitute(name)});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

void registerFontSubstitutions(const SystemFamilies& families)
{
    const QString sans = !families.sansSerif.isEmpty()
                             ? families.sansSerif
                             : familyOf(QFontDatabase::GeneralFont, "Sans Serif");
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), sans);
    if (!families.sansSerif.isEmpty()) {
        // Menus, boxes and hints use the application's font; the theme names a
        // generic family, as slow to resolve as the old names.
        QFont application = QGuiApplication::font();
        application.setFamilies({sans});
        QGuiApplication::setFont(application);
    }
    QFont::insertSubstitution(QStringLiteral("System"), sans);
    QFont::insertSubstitution(QStringLiteral("Fixedsys"),
                              !families.monospace.isEmpty()
                                  ? families.monospace
                                  : familyOf(QFontDatabase::FixedFont, "Monospace"));
    QFont::insertSubstitution(QStringLiteral("MS Serif"),
                              !families.serif.isEmpty() ? families.serif : QStringLiteral("Serif"));
}

QFont msSansSerif(int pixelSize, bool bold)
{
    return oldFace(QStringLiteral("MS Sans Serif"), pixelSize, bold);
}

QFont systemFont(int pixelSize)
{
    // The old System face was a bold one.
    return oldFace(QStringLiteral("System"), pixelSize, true);
}

QFont fixedsys(int pixelSize)
{
    return oldFace(QStringLiteral("Fixedsys"), pixelSize, false);
}

QFont msSerif(int pixelSize)
{
    return oldFace(QStringLiteral("MS Serif"), pixelSize, false);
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
