#include "bar_fakes.h"
#include "core/settings.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "ui/application.h"
#include "ui/bar_window.h"

#include <QScreen>
#include <QTest>

using namespace loftbar;

namespace {

// Two monitors side by side, neither at the desktop's corner, and a gap of
// desktop below the left one.
constexpr const char* TwoScreens = R"({"screens": [
    {"name": "left", "x": 100, "y": 0, "width": 800, "height": 600},
    {"name": "right", "x": 900, "y": 0, "width": 1024, "height": 768}]})";

// Returns null for an unknown name, which the caller must check before using the screen.
QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

TBarSettings placedAt(QPoint corner)
{
    TBarSettings settings;
    settings.Left = corner.x();
    settings.Top = corner.y();
    return settings;
}

// The bar is built from the settings and collaborators, so both are declared ahead of it and
// outlive it.
struct BarWithWindows
{
    explicit BarWithWindows(QPoint corner) : settings(placedAt(corner)) {}

    TBarSettings settings;
    Collaborators with;
    Tsmalf bar{settings, with.system, with.clock, with.barActions(), nullptr};
    QWidget runDialog;
    QWidget fontPreview;
    QWidget calendar;
};

} // namespace

class ScreenFollowerTest : public QObject
{
    Q_OBJECT

private slots:
    void windowsOpenOnTheBarsScreenOnlyWhenOffEveryScreen_data();
    void windowsOpenOnTheBarsScreenOnlyWhenOffEveryScreen();
    void barOnAScreenAwayFromTheCornerStays();
};

// The left screen covers x 100 to 899 and y 0 to 599, the right one x 900 to 1923 and y 0 to 767.
// A window of 200 by 100 at (200, 650) therefore lies wholly in the gap, while one at (850, 580)
// still overlaps both screens and must stay.
void ScreenFollowerTest::windowsOpenOnTheBarsScreenOnlyWhenOffEveryScreen_data()
{
    QTest::addColumn<QPoint>("bar");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QPoint>("leftAt");
    QTest::addColumn<QString>("opensOn"); // empty: where it was left
    QTest::newRow("run dialog far off, bar on the right")
        << QPoint(1000, 10) << "runDialog" << QPoint(5000, 5000) << "right";
    QTest::newRow("font preview in the gap below the left screen, bar on the left")
        << QPoint(150, 10) << "fontPreview" << QPoint(200, 650) << "left";
    QTest::newRow("calendar left of every screen, bar on the right")
        << QPoint(1000, 10) << "calendar" << QPoint(-400, 100) << "right";
    QTest::newRow("partly on the left screen stays")
        << QPoint(1000, 10) << "calendar" << QPoint(850, 580) << "";
    QTest::newRow("on the other screen stays")
        << QPoint(1000, 10) << "runDialog" << QPoint(200, 200) << "";
}

void ScreenFollowerTest::windowsOpenOnTheBarsScreenOnlyWhenOffEveryScreen()
{
    QFETCH(QPoint, bar);
    QFETCH(QString, window);
    QFETCH(QPoint, leftAt);
    QFETCH(QString, opensOn);
    BarWithWindows f(bar);
    f.bar.setRunDialog(&f.runDialog);
    f.bar.setCompanions(&f.fontPreview, &f.calendar);
    f.bar.setFixedSize(110, 17);
    f.bar.show();
    QWidget* shown = window == QLatin1String("runDialog")     ? &f.runDialog
                     : window == QLatin1String("fontPreview") ? &f.fontPreview
                                                              : &f.calendar;
    // Size and place are set while the window is hidden, because the correction is expected when
    // it is shown.
    shown->resize(200, 100);
    shown->move(leftAt);
    shown->show();
    if (opensOn.isEmpty()) {
        QCOMPARE(shown->pos(), leftAt);
        return;
    }
    QScreen* expected = screenNamed(opensOn);
    QVERIFY(expected);
    // The whole frame must fit the available area; merely touching the right screen is not enough.
    QVERIFY2(expected->availableGeometry().contains(shown->frameGeometry()),
             qPrintable(QStringLiteral("opened at %1,%2").arg(shown->x()).arg(shown->y())));
}

void ScreenFollowerTest::barOnAScreenAwayFromTheCornerStays()
{
    // The monitors cover 1824 pixels of a desktop 1924 wide: a corner at
    // 1900 lies on the right one.
    BarWithWindows f(QPoint(1900, 700));
    QCOMPARE(f.bar.pos(), QPoint(1900, 700));
}

int main(int argc, char** argv)
{
    // The offscreen platform reads its screens from a file given with it.
    const testing_support::TempFolder folder("loftbar-screens-");
    const auto config = folder.write("screens.json", TwoScreens);
    // Qt reads this variable when the application object is constructed, so it must be set by
    // then. The folder is declared first and so is removed last, after the application is gone.
    const testing_support::ScopedEnvironment platform("QT_QPA_PLATFORM",
                                                      "offscreen:configfile=" + config.string());
    LoftbarApplication app(argc, argv);
    ScreenFollowerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "screen_follower_test.moc"
