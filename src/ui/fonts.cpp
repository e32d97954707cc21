#include "ui/fonts.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <memory>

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

// Widgets keep the families their fonts were given; Qt would find the old
// names through the substitution too, but only after the slow fallback list.
// Windows without a font of their own take the application's anew: Qt tells
// them of a new one only once its loop runs.
void pointOldFacesAtSubstitutes()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->testAttribute(Qt::WA_SetFont)) {
            if (widget->isWindow()) {
                QEvent changed(QEvent::ApplicationFontChange);
                QApplication::sendEvent(widget, &changed);
            }
            continue;
        }
        QFont font = widget->font();
        const QStringList families = font.families();
        if (families.isEmpty())
            continue;
        const QString substitute = QFont::substitute(families.first());
        if (substitute.compare(families.first(), Qt::CaseInsensitive) == 0)
            continue;
        font.setFamilies({substitute});
        widget->setFont(font);
    }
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
        QFont application = QApplication::font();
        application.setFamilies({sans});
        QApplication::setFont(application);
    }
    QFont::insertSubstitution(QStringLiteral("System"), sans);
    QFont::insertSubstitution(QStringLiteral("Fixedsys"),
                              !families.monospace.isEmpty()
                                  ? families.monospace
                                  : familyOf(QFontDatabase::FixedFont, "Monospace"));
    QFont::insertSubstitution(QStringLiteral("MS Serif"),
                              !families.serif.isEmpty() ? families.serif : QStringLiteral("Serif"));
    pointOldFacesAtSubstitutes();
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
    // rounding and hinting may still need a step or two. Each step makes a
    // font engine that Qt keeps for the thread's life: the steps run on a
    // thread of their own, whose engines go with it, and only the one chosen
    // is made here. This thread waits for nothing but that measuring.
    const int room = width - 2;
    int stretch = std::max<int>(QFont::UltraCondensed, 100 * room / natural);
    std::unique_ptr<QThread> measuring(QThread::create([&font, &text, room, &stretch] {
        for (;; --stretch) {
            QFont narrow(font);
            narrow.setStretch(stretch);
            if (stretch <= QFont::UltraCondensed ||
                QFontMetrics(narrow).horizontalAdvance(text) <= room)
                return;
        }
    }));
    measuring->start();
    measuring->wait();
    QFont narrow(font);
    narrow.setStretch(stretch);
    return narrow;
}

} // namespace loftbar
