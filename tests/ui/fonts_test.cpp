#include "ui/fonts.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWidget>

using namespace loftbar;

namespace {

// Qt keeps substitutes in lower case; fontconfig matches either.
QString family(const QWidget& widget)
{
    return widget.font().families().value(0).toLower();
}

} // namespace

class FontsTest : public QObject
{
    Q_OBJECT

private slots:
    void windowsBuiltBeforeTheSubstitutionsGetTheStandIns();
};

void FontsTest::windowsBuiltBeforeTheSubstitutionsGetTheStandIns()
{
    // Built as the bar builds its windows: before the faces are looked up.
    QWidget window;
    window.setFont(systemFont(13));
    auto* inherits = new QWidget(&window);
    auto* sansSerif = new QWidget(&window);
    sansSerif->setFont(msSansSerif(11));
    auto* realFamily = new QWidget(&window);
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

QTEST_MAIN(FontsTest)
#include "fonts_test.moc"
