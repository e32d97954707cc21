/*
 * Checks that font substitutions registered late still reach widgets and menus built earlier, and
 * that a caption is narrowed no more than its width demands. The first test depends on its order
 * of calls: windows come first, then registerFontSubstitutions(), then the checks. The second is
 * driven by a table and has no expected stretch in it. It measures the fitted font with
 * QFontMetrics and tries the wider stretches itself.
 */
#include "ui/fonts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <algorithm>

using namespace loftbar;

namespace {

// Qt keeps substitutes in lower case; fontconfig matches either.
QString family(const QWidget& widget)
{
    // value(0) gives an empty string when a font names no family, so a check then fails with an
    // empty name.
    return widget.font().families().value(0).toLower();
}

} // namespace

class FontsTest : public QObject
{
    Q_OBJECT

private slots:
    void windowsBuiltBeforeTheSubstitutionsGetTheStandIns();
    void captionsNarrowToTheWidestStretchThatFits_data();
    void captionsNarrowToTheWidestStretchThatFits();
};

void FontsTest::windowsBuiltBeforeTheSubstitutionsGetTheStandIns()
{
    // Built as the bar builds its windows: before the faces are looked up.
    QWidget window;
    window.setFont(systemFont(13));
    // Sets no font of its own, so it must follow the window when that font changes.
    auto* inherits = new QWidget(&window);
    auto* sansSerif = new QWidget(&window);
    sansSerif->setFont(msSansSerif(11));
    auto* realFamily = new QWidget(&window);
    // A family that is not being replaced: its name and size must come through untouched.
    QFont chosen(QStringLiteral("Chosen Family"));
    chosen.setPixelSize(9);
    realFamily->setFont(chosen);
    QMenu menu;

    registerFontSubstitutions({QStringLiteral("Stand-in Sans"), QStringLiteral("Stand-in Mono"),
                               QStringLiteral("Stand-in Serif")});

    QCOMPARE(family(window), QStringLiteral("stand-in sans"));
    QCOMPARE(window.font().pixelSize(), 13);
    QVERIFY(window.font().bold());
    QCOMPARE(family(*inherits), QStringLiteral("stand-in sans"));
    QCOMPARE(family(*sansSerif), QStringLiteral("stand-in sans"));
    QCOMPARE(sansSerif->font().pixelSize(), 11);
    QVERIFY(!sansSerif->font().bold());
    QCOMPARE(realFamily->font().families(), chosen.families());
    QCOMPARE(realFamily->font().pixelSize(), 9);
    // Windows without a font of their own take the application's.
    QCOMPARE(family(menu), QStringLiteral("stand-in sans"));
    // Fonts made afterwards name the stand-ins outright.
    QCOMPARE(fixedsys(13).families().value(0).toLower(), QStringLiteral("stand-in mono"));
    QCOMPARE(msSerif(13).families().value(0).toLower(), QStringLiteral("stand-in serif"));
}

void FontsTest::captionsNarrowToTheWidestStretchThatFits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("width");
    QTest::newRow("fits as it is") << QStringLiteral("12:00:00") << 13 << false << 76;
    QTest::newRow("memory read-out") << QStringLiteral("65843212 kB") << 13 << false << 76;
    QTest::newRow("position read-out") << QStringLiteral("-32768,-32768") << 26 << false << 152;
    QTest::newRow("bold sign") << QStringLiteral("\u00a9") << 13 << true << 13;
    // With 38 pixels of room, a text wider than 76 gets a proportional stretch below 50, so the
    // floor applies.
    QTest::newRow("wider than half again")
        << QStringLiteral("QUILMARK QUILMARK") << 13 << false << 40;
}

void FontsTest::captionsNarrowToTheWidestStretchThatFits()
{
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(int, width);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    const auto advance = [&text](const QFont& measured) {
        return QFontMetrics(measured).horizontalAdvance(text);
    };

    const QFont fitted = fittingFont(font, text, width);

    const int natural = advance(font);
    if (natural <= width) {
        // A text that just fills its width counts as fitting and gets no spare pixels.
        QCOMPARE(fitted, font);
        return;
    }
    // A pixel to spare on either side, at the widest stretch up to the
    // proportional one; never narrower than half.
    const int room = width - 2;
    // A natural width of 100 in 76 pixels leaves 74 of room and gives 74; the division rounds
    // down.
    const int proportional = std::max(50, 100 * room / natural);
    QVERIFY(fitted.stretch() <= proportional);
    // At the floor the text may still overflow, so its width is not checked.
    if (fitted.stretch() == 50)
        return;
    QVERIFY(advance(fitted) <= room);
    // Glyph widths need not shrink in step with the stretch. If 70 was chosen and 74 is
    // proportional, 71 to 74 must each overflow.
    for (int wider = fitted.stretch() + 1; wider <= proportional; ++wider) {
        QFont tried(font);
        tried.setStretch(wider);
        QVERIFY2(advance(tried) > room, qPrintable(QString::number(wider)));
    }
}

QTEST_MAIN(FontsTest)
#include "fonts_test.moc"
