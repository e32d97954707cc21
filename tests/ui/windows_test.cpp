#include "bar_fakes.h"
#include "core/settings.h"
#include "recording_identity.h"
#include "ui/application.h"
#include "ui/bar_window.h"
#include "ui/calendar_window.h"
#include "ui/font_preview_window.h"
#include "ui/help_window.h"
#include "ui/run_dialog.h"
#include "ui/window_hiding.h"
#include "ui/window_scale.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace loftbar;

class WindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void windowsHaveTheirIdentity_data();
    void windowsHaveTheirIdentity();
    void barIsFramelessOnTopAtItsPlace();
    void barShowsTheApplicationTitleAsIconName();
    void aHideBeforeTheMapWaitsForIt();
    void everyWindowFollowsScaleAndFitsItsScreen_data();
    void everyWindowFollowsScaleAndFitsItsScreen();
};

void WindowsTest::windowsHaveTheirIdentity_data()
{
    // Columns are looked up by name and type at run time, so these must match the QFETCH lines
    // exactly.
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::newRow("bar") << "Tsmalf"
                         << "smalf"
                         << "stay buttons" << QSize(110, 17);
    QTest::newRow("run dialog") << "Tbigf"
                                << "bigf"
                                << "Quilmark Loftbar" << QSize(309, 64);
    QTest::newRow("font preview") << "Tfform"
                                  << "fform"
                                  << "Quilmark font preview" << QSize(431, 436);
    QTest::newRow("calendar") << "Tcalfrm"
                              << "calfrm"
                              << "Calendar" << QSize(257, 193);
}

void WindowsTest::windowsHaveTheirIdentity()
{
    QFETCH(QString, className);
    QFETCH(QString, objectName);
    QFETCH(QString, title);
    QFETCH(QSize, size);

    TBarSettings settings;
    Collaborators with;
    RecordingIdentity identity;
    std::unique_ptr<QWidget> window;
    if (className == QLatin1String("Tsmalf")) {
        window = std::make_unique<Tsmalf>(settings, with.system, with.clock, with.barActions(),
                                          &identity);
    } else if (className == QLatin1String("Tbigf")) {
        window = std::make_unique<Tbigf>(with.launcher, with.session, &identity);
    } else if (className == QLatin1String("Tfform")) {
        window = std::make_unique<Tfform>(
            settings, [] { return QStringList(); }, &identity);
    } else {
        window = std::make_unique<Tcalfrm>(with.clock, &identity);
    }

    QCOMPARE(window->objectName(), objectName);
    QCOMPARE(window->windowTitle(), title);
    // The font preview and the calendar grow with the desktop's font resolution.
    const bool scaled =
        className == QLatin1String("Tfform") || className == QLatin1String("Tcalfrm");
    QCOMPARE(window->size(), scaled ? WindowScale::ofScreenOf(window.get())(size) : size);
    // Created hidden; the class is given before the first map.
    QVERIFY(!window->isVisible());
    QCOMPARE(QString::fromStdString(identity.classes.at(window->winId())), className);
}

void WindowsTest::barIsFramelessOnTopAtItsPlace()
{
    TBarSettings settings;
    settings.Left = 31;
    settings.Top = 5;
    Collaborators with;
    Tsmalf bar(settings, with.system, with.clock, with.barActions(), nullptr);
    QVERIFY(bar.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(bar.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The bar is never shown, so this is the position its constructor took from Left and Top,
    // untouched by a window manager.
    QCOMPARE(bar.pos(), QPoint(31, 5));
    QCOMPARE(bar.palette().color(QPalette::Window), QColor(Qt::black));
}

void WindowsTest::barShowsTheApplicationTitleAsIconName()
{
    TBarSettings settings;
    Collaborators with;
    RecordingIdentity identity;
    Tsmalf bar(settings, with.system, with.clock, with.barActions(), &identity);
    bar.showTitleAsIconName(QStringLiteral("Quilmark Loftbar"));
    QCOMPARE(bar.windowIconText(), QStringLiteral("Quilmark Loftbar"));
    QCOMPARE(identity.iconNames.at(bar.winId()), std::string("Quilmark Loftbar"));
    // The window title stays what identifies the bar.
    QCOMPARE(bar.windowTitle(), QStringLiteral("stay buttons"));
}

void WindowsTest::everyWindowFollowsScaleAndFitsItsScreen_data()
{
    QTest::addColumn<int>("setting");
    QTest::newRow("Scale=1") << 1;
    QTest::newRow("Scale=2") << 2;
    QTest::newRow("Scale=4") << 4;
}

void WindowsTest::everyWindowFollowsScaleAndFitsItsScreen()
{
    QFETCH(int, setting);
    const QFont applicationFont = QApplication::font();
    WindowScale::setSetting(setting);
    WindowScale::scaleApplicationFonts();
    // Menus, hints and boxes draw in the application's font.
    const qreal dpiScale = WindowScale::fontDpi() / 96.0;
    QCOMPARE(QApplication::font().pointSizeF(),
             applicationFont.pointSizeF() * std::max<qreal>(1, setting / dpiScale));

    TBarSettings settings;
    Collaborators with;
    Tcalfrm calendar(with.clock, nullptr);
    Tfform preview(
        settings, [] { return QStringList(); }, nullptr);
    Tbigf runDialog(with.launcher, with.session, nullptr);
    runDialog.setScale(WindowScale(setting));
    HelpWindow help(nullptr);
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    const struct
    {
        QWidget* window;
        QSize base;
    } windows[] = {{&calendar, {257, 193}},
                   {&preview, {431, 436}},
                   {&runDialog, {309, 64}},
                   {&help, {560, 600}}};
    for (const auto& w : windows) {
        const QSize size = w.window->size();
        const QString name = w.window->objectName();
        // As large as asked where the screen has room, and never past it.
        const QSize asked = w.base * std::max<qreal>(setting, dpiScale);
        if (asked.width() <= room.width() - 16 && asked.height() <= room.height() - 48)
            QCOMPARE(size, asked);
        else
            QVERIFY2(size.width() <= room.width() && size.height() <= room.height(),
                     qPrintable(name));
        QVERIFY2(size.width() >= w.base.width() && size.height() >= w.base.height(),
                 qPrintable(name));
    }
    WindowScale::setSetting(1);
    QApplication::setFont(applicationFont);
}

int main(int argc, char** argv)
{
    LoftbarApplication app(argc, argv);
    WindowsTest test;
    // qExec returns zero only when no test failed, which makes it the exit code.
    return QTest::qExec(&test, argc, argv);
}

void WindowsTest::aHideBeforeTheMapWaitsForIt()
{
    // Shown, not yet mapped: an unmap now would be lost on the way.
    QWidget shown;
    shown.show();
    // The expose arrives through the event loop, which has not run since show(). Skipping here
    // leaves out the later cases too.
    if (shown.windowHandle()->isExposed())
        QSKIP("this platform maps windows at once");
    WindowHiding hiding;
    hiding.hide(&shown);
    QVERIFY(hiding.pending());
    QVERIFY(shown.isVisible());
    // Spins the event loop until the expose arrives and the waiting hide is carried out.
    QTRY_VERIFY(!shown.isVisible());
    QVERIFY(!hiding.pending());

    // Shown again before it was hidden: the hide is dropped.
    QWidget again;
    again.show();
    hiding.hide(&again);
    hiding.cancel();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    // Posted after the expose: a hide the expose had asked for came first.
    bool after = false;
    // Without this marker the visibility check could pass merely because a leftover hide had not
    // run yet.
    QTimer::singleShot(0, &again, [&after] { after = true; });
    QTRY_VERIFY(after);
    QVERIFY(again.isVisible());

    // Mapped already: hidden at once.
    hiding.hide(&again);
    // No events are processed in between, so the hide must have taken effect within the call.
    QVERIFY(!again.isVisible());
    QVERIFY(!hiding.pending());
}

#include "windows_test.moc"
