#include "ui/fonts.h"

#include <QFontDatabase>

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

} // namespace loftbar
