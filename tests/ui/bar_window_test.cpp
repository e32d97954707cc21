/*
 * Tests the bar window as a user, a window manager or a screen reader meets it: panels, hints,
 * menus, keys, dragging, session prompts and help. A test usually builds a BarFixture, sends Qt
 * events or triggers actions, and then reads the widgets and the recording fakes. Modal boxes
 * block the code that opens them, so a test arms an answerer before the input that brings one up.
 * Keyboard tests call showActive() first, since their keys go to the focused widget or need an
 * active window. The application object is shared by the tests, so its help file, cursor and event
 * loops carry over from one to the next.
 */
#include "bar_fakes.h"
#include "core/launcher.h"
#include "core/session_control.h"
#include "core/settings.h"
#include "fakes.h"
#include "support/box_answerer.h"
#include "support/temp_folder.h"
#include "ui/application.h"
#include "ui/bar_window.h"
#include "ui/panel.h"
#include "ui/window_scale.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolTip>
#include <map>
#include <memory>

using namespace loftbar;
using testing_support::answerNextBox;
using testing_support::SeenBox;

namespace {

// A bar with recording fakes behind it.
struct BarFixture
{
    // Builds the bar at `scale` times its basic 110 by 17 pixels, so scale 2 gives 220 by 34. The
    // dialog and companion windows are plain widgets, enough to see whether the bar shows or hides
    // them.
    explicit BarFixture(TBarSettings s = {}, int scale = 1) : settings(std::move(s))
    {
        bar.setRunDialog(&runDialog);
        bar.setCompanions(&fontPreview, &calendar);
        // As the program's start sizes it.
        bar.setScale(WindowScale(scale));
        bar.setFixedSize(QSize(110, 17) * scale);
    }

    void showActive()
    {
        bar.show();
        QApplication::setActiveWindow(&bar);
        // A failure here returns only from this helper, not from the test that called it.
        QVERIFY(QTest::qWaitForWindowActive(&bar));
        // Puts the focus where the keys are handled. Tests send them to
        // QApplication::focusWidget(), which must not be null.
        bar.findChild<Panel*>(QStringLiteral("bpanel"))->setFocus();
    }

    Panel* panel(const char* name) { return bar.findChild<Panel*>(QLatin1String(name)); }
    QMenu* menu() { return bar.findChild<QMenu*>(QStringLiteral("pmenu1")); }
    QAction* action(const char* name) { return bar.findChild<QAction*>(QLatin1String(name)); }

    // The bar works on this very object: after a drag, the test reads the new Left and Top from
    // here.
    TBarSettings settings;
    Collaborators with;
    // A short name for a fake inside `with`, which has to be declared above it so that the
    // reference binds to a finished object.
    testing_support::RecordingStarter& starter = with.starter;
    RecordingSession& session = with.session;
    QWidget runDialog;
    QWidget fontPreview;
    QWidget calendar;
    // Last on purpose: the bar is built after what it refers to and destroyed before it.
    Tsmalf bar{settings, with.system, with.clock, with.barActions(), nullptr};
};

// What the menu draws: Qt keeps a separator it collapsed visible, but gives it
// no place.
QStringList drawnCaptions(QMenu* menu)
{
    // Gives one string for each drawn entry: "---" for a separator, an empty string for an entry
    // marked as having no caption, otherwise the action's text. The mark is needed because such an
    // action can still carry a text for screen readers.
    QStringList captions;
    for (QAction* a : menu->actions()) {
        if (a->isVisible() && !menu->actionGeometry(a).isEmpty())
            captions << (a->isSeparator()                              ? QStringLiteral("---")
                         : a->property("loftbarEmptyCaption").toBool() ? QString()
                                                                       : a->text());
    }
    return captions;
}

// The pixels of a widget dark enough to be its text, within `area`.
QRect inkIn(const QImage& image, const QRect& area)
{
    // Grows from an empty rectangle to the bounding box of the dark pixels; it stays empty if
    // there are none. Dark means a grey value below 128, so text counts and the light panel
    // colours do not.
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

} // namespace

// QTest runs the private slots in the order they are declared, and a slot ending in _data supplies
// the rows for the slot of the same name. The order matters for the last one.
class SmallbTest : public QObject
{
    Q_OBJECT

private slots:
    void panels_data();
    void panels();
    void screenReadersMeetTheBarAndItsMenusByName();
    void anEntryWithAnEmptyCaptionShowsNoneAndIsNamedByItsCommand();
    void hintsShowBelowTheBar_data();
    void hintsShowBelowTheBar();
    void scaledPanelsTakeClicksInTheirOwnArea_data();
    void scaledPanelsTakeClicksInTheirOwnArea();
    void scaledBarFollowsThePointerWhenDragged();
    void panelsAreButtonsForScreenReaders_data();
    void panelsAreButtonsForScreenReaders();
    void readOutsChangeWithoutAnnouncement();
    void pressActionClicksThePanel();
    void enteringAPanelShowsItsReadOut_data();
    void enteringAPanelShowsItsReadOut();
    void readOutsShowWholeInThePanel_data();
    void readOutsShowWholeInThePanel();
    void userMenu_data();
    void userMenu();
    void userEntryStartsItsCommand();
    void specialMenu();
    void shortcutsRunTheirEntries_data();
    void shortcutsRunTheirEntries();
    void spaceOpensTheMenuBelowTheBar_data();
    void spaceOpensTheMenuBelowTheBar();
    void enterShowsTheRunDialogEvenInMoveMode();
    void heldKeyIsOnePress_data();
    void heldKeyIsOnePress();
    void repeatArrivingAsReleaseAndPressIsHeld();
    void keysOnTheBar_data();
    void keysOnTheBar();
    void sessionPrompts_data();
    void sessionPrompts();
    void closeRequestIsRefused();
    void inputWhileWindowsAreAskedToCloseIsDropped();
    void doubleClickArmsMovingAndHidesTheDialog();
    void helpShowsItsContentsOrNamesTheMissingFile();
    void binaryHelpFileIsNamedInABox();
    void helpMarksNothingAsStillToCome();
    // Last: once exit() has run, every later nested event loop returns at once.
    void exitEndsTheLoopWithoutSessionPrompt();
};

void SmallbTest::panels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("scale");
    const QString spanelHint = QStringLiteral("click to close windows [Ctrl Enter], [space] popup "
                                              "menu, [Enter] run dialog, [<-] CD menu");
    // The panels lie side by side without gaps: 80 + 15 + 15 makes the bar's 110 pixels. The rows
    // for scale 2 double each position and size, so cdpan goes from x 80, width 15, to x 160,
    // width 30.
    QTest::newRow("bpanel") << "bpanel" << QRect(0, 0, 80, 17) << QColor(192, 220, 192)
                            << "QUILMARK"
                            << "click to enter, right click to popup menu" << false << 1;
    QTest::newRow("cdpan") << "cdpan" << QRect(80, 0, 15, 17) << QColor(255, 255, 128) << ">"
                           << "play CD [p]" << true << 1;
    QTest::newRow("spanel") << "spanel" << QRect(95, 0, 15, 17) << QColor(128, 255, 255)
                            << QStringLiteral("\u00A9") << spanelHint << true << 1;
    QTest::newRow("bpanel at scale 2")
        << "bpanel" << QRect(0, 0, 160, 34) << QColor(192, 220, 192) << "QUILMARK"
        << "click to enter, right click to popup menu" << false << 2;
    QTest::newRow("cdpan at scale 2")
        << "cdpan" << QRect(160, 0, 30, 34) << QColor(255, 255, 128) << ">"
        << "play CD [p]" << true << 2;
    QTest::newRow("spanel at scale 2") << "spanel" << QRect(190, 0, 30, 34) << QColor(128, 255, 255)
                                       << QStringLiteral("\u00A9") << spanelHint << true << 2;
}

void SmallbTest::panels()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QColor, colour);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(bool, bold);
    QFETCH(int, scale);
    BarFixture f({}, scale);
    // The converted name is a temporary that lives to the end of this statement, long enough for
    // the lookup.
    Panel* panel = f.panel(name.toLatin1().constData());
    QVERIFY(panel);
    QCOMPARE(panel->geometry(), geometry);
    QCOMPARE(panel->palette().color(QPalette::Window), colour);
    QCOMPARE(panel->text(), caption);
    QCOMPARE(panel->toolTip(), hint);
    QCOMPARE(panel->font().bold(), bold);
    // Font and bevel grow with the bar: 13 pixels and a line of 1 at scale 1, 26 and 2 at scale 2.
    QCOMPARE(panel->font().pixelSize(), 13 * scale);
    QCOMPARE(panel->frameShadow(), QFrame::Raised);
    QCOMPARE(panel->lineWidth(), scale);
    // The panel is painted in its colour, not in the bar's black.
    f.showActive();
    const QImage image = panel->grab().toImage();
    // The sample point moves with the scale to stay inside the bevel: (2, 2) is past a line of 1,
    // and (4, 4) past a line of 2.
    QCOMPARE(QColor(image.pixel(2 * scale, 2 * scale)), colour);
}

void SmallbTest::screenReadersMeetTheBarAndItsMenusByName()
{
    BarFixture f;
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&f.bar);
    QVERIFY(bar);
    // The application's window, in words; the X title stays for scripts.
    QCOMPARE(bar->role(), QAccessible::Window);
    QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Loftbar"));
    QCOMPARE(f.bar.windowTitle(), QStringLiteral("stay buttons"));
    // Object name of each menu, and the words a screen reader is to say for it.
    const std::pair<const char*, const char*> menus[] = {
        {"pmenu1", "User menu"}, {"specialMenu", "Special"}, {"pmediam", "CD menu"}};
    for (const auto& [name, words] : menus) {
        auto* menu = f.bar.findChild<QMenu*>(QLatin1String(name));
        QVERIFY2(menu, name);
        QCOMPARE(QAccessible::queryAccessibleInterface(menu)->text(QAccessible::Name),
                 QLatin1String(words));
    }
}

void SmallbTest::hintsShowBelowTheBar_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("scale 1") << 1;
    QTest::newRow("scale 2") << 2;
    QTest::newRow("scale 4") << 4;
}

void SmallbTest::hintsShowBelowTheBar()
{
    QFETCH(int, scale);
    loftbarApp()->showHints();
    BarFixture f({}, scale);
    // Gives the bar a known place with room below it, where the hint has to appear.
    f.bar.move(100, 100);
    f.showActive();
    for (const char* name : {"bpanel", "cdpan", "spanel"}) {
        Panel* panel = f.panel(name);
        // The pointer at the panel's upper edge: a hint 16 pixels below it
        // would lie on a bar higher than that.
        const QPoint local(panel->width() / 2, 0);
        // Asks for the hint directly, without the delay that hovering would need.
        QHelpEvent help(QEvent::ToolTip, local, panel->mapToGlobal(local));
        QApplication::sendEvent(panel, &help);
        QWidget* tip = nullptr;
        QTRY_VERIFY((tip = [] {
            // Finds the hint by the object name Qt gives its tool tip label. The search runs anew
            // on each try, because the label may appear only after the event.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
                    return w;
            return static_cast<QWidget*>(nullptr);
        }()));
        QCOMPARE(tip->property("text").toString(), panel->toolTip());
        // bottom() is the last row that belongs to the bar. At scale 1 the bar covers rows 100 to
        // 116, so the hint may start at 117; at scale 4 it is 68 high, ends at 167, and the hint
        // may start at 168.
        QVERIFY2(tip->geometry().top() > f.bar.geometry().bottom(),
                 qPrintable(QStringLiteral("%1: hint at %2, bar ends at %3")
                                .arg(QLatin1String(name))
                                .arg(tip->geometry().top())
                                .arg(f.bar.geometry().bottom())));
        // Hidden, the hint's label deletes itself.
        const QPointer<QWidget> shown(tip);
        QToolTip::hideText();
        // Waits for the hint to go, so that the search for the next panel's hint cannot find this
        // one. The guarded pointer turns null if the label is deleted meanwhile.
        QTRY_VERIFY(!shown || !shown->isVisible());
    }
}

void SmallbTest::scaledPanelsTakeClicksInTheirOwnArea_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("panel");
    // The points sit on both sides of each border at scale 2: bpanel covers x 0 to 159, cdpan 160
    // to 189 and spanel 190 to 219, in rows 0 to 33.
    QTest::newRow("last column of bpanel") << QPoint(159, 17) << "bpanel";
    QTest::newRow("first column of cdpan") << QPoint(160, 17) << "cdpan";
    QTest::newRow("last column of cdpan") << QPoint(189, 33) << "cdpan";
    QTest::newRow("first column of spanel") << QPoint(190, 0) << "spanel";
    QTest::newRow("far corner of spanel") << QPoint(219, 33) << "spanel";
}

void SmallbTest::scaledPanelsTakeClicksInTheirOwnArea()
{
    QFETCH(QPoint, at);
    QFETCH(QString, panel);
    BarFixture f({}, 2);
    f.showActive();
    // One spy for each panel, so the test sees both that the right one was clicked and that its
    // neighbours were not.
    std::map<QString, std::unique_ptr<QSignalSpy>> clicks;
    for (const char* name : {"bpanel", "cdpan", "spanel"})
        clicks[QLatin1String(name)] =
            std::make_unique<QSignalSpy>(static_cast<Panel*>(f.panel(name)), &Panel::clicked);
    // The session panel asks before it ends anything.
    const testing_support::BoxAnswerer no(QMessageBox::No);
    // Through the window, which finds the panel under the pointer.
    QTest::mouseClick(f.bar.windowHandle(), Qt::LeftButton, {}, at);
    for (const auto& [name, spy] : clicks)
        QCOMPARE(spy->count(), name == panel ? 1 : 0);
    // Only the session panel may bring up a box; a click that reached it by mistake would show
    // here too.
    QCOMPARE(no.answered(), panel == QLatin1String("spanel") ? 1 : 0);
}

void SmallbTest::scaledBarFollowsThePointerWhenDragged()
{
    TBarSettings settings;
    settings.Moveable = true;
    settings.Left = 300;
    settings.Top = 200;
    BarFixture f(settings, 2);
    f.showActive();
    Panel* bpanel = f.panel("bpanel");
    const QPoint grip(100, 20);
    QTest::mouseClick(bpanel, Qt::LeftButton, {}, grip);
    // No release follows the double-click until the end of the test, so the button counts as held
    // and the drag is on.
    QTest::mouseDClick(bpanel, Qt::LeftButton, {}, grip);
    QVERIFY(f.bar.model().Dragging());
    // The pointer moves 30 right and 10 down on the screen; the bar goes
    // with it, pixel for pixel.
    const QPoint pointer = bpanel->mapToGlobal(grip) + QPoint(30, 10);
    // With the bar at (300, 200), the grip (100, 20) is at (400, 220) on the screen and the
    // pointer goes to (430, 230). The event wants the panel's own coordinates, here (130, 30).
    QTest::mouseMove(bpanel, bpanel->mapFromGlobal(pointer));
    // The new place is in the settings as well as on the screen: 300 + 30 and 200 + 10.
    QCOMPARE(QPoint(f.settings.Left, f.settings.Top), QPoint(330, 210));
    QCOMPARE(f.bar.pos(), QPoint(330, 210));
    QCOMPARE(bpanel->text(), QStringLiteral("330,210"));
    // Mapped again because the bar has moved: the same point on the screen is now the grip's (100,
    // 20) in the panel.
    QTest::mouseRelease(bpanel, Qt::LeftButton, {}, bpanel->mapFromGlobal(pointer));
}

void SmallbTest::panelsAreButtonsForScreenReaders_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("bpanel") << "bpanel"
                            << "Status"
                            << "QUILMARK, click to enter, right click to popup menu";
    QTest::newRow("cdpan") << "cdpan"
                           << "CD"
                           << ">, play CD [p]";
    QTest::newRow("spanel") << "spanel"
                            << "Session"
                            << "click to close windows [Ctrl Enter], [space] popup menu, "
                               "[Enter] run dialog, [<-] CD menu";
}

void SmallbTest::panelsAreButtonsForScreenReaders()
{
    QFETCH(QString, panel);
    QFETCH(QString, name);
    QFETCH(QString, description);
    BarFixture f;
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(f.panel(panel.toLatin1().constData()));
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), description);
    // Checked before use: the next line would otherwise go through a null pointer.
    QVERIFY(accessible->actionInterface());
    QVERIFY(accessible->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
}

namespace {
// Kept outside the test because Qt takes the update handler as a plain function pointer, so the
// lambda cannot capture anything.
QObject* announcedFor = nullptr;
QList<QAccessible::Event> announced;
} // namespace

void SmallbTest::readOutsChangeWithoutAnnouncement()
{
    BarFixture f;
    f.showActive();
    Panel* bpanel = f.panel("bpanel");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bpanel);
    announcedFor = bpanel;
    // Starts the log empty, and before the handler is installed, so that it holds only what the
    // read-outs below cause.
    announced.clear();
    QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        if (event->object() == announcedFor)
            announced << event->type();
    });

    // Hovering the session panel shows free memory at once, also as the title.
    QTest::mouseMove(f.panel("spanel"), QPoint(5, 5));
    // The fake reports 4,194,303 free bytes, one short of 4096 kB, so the expected 4095 shows that
    // the figure is cut and not rounded up.
    QTRY_COMPARE(bpanel->text(), QStringLiteral("4095 kB"));
    QCOMPARE(loftbarApp()->title(), QStringLiteral("4095 kB free"));
    QTest::mouseMove(bpanel, QPoint(5, 5));
    QTRY_COMPARE(bpanel->text(), QStringLiteral("12/22/26"));
    // Taken out again so that events of later tests do not reach the log.
    QAccessible::installUpdateHandler(nullptr);

    // The read-out is there to read, under a name that stays.
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Status"));
    QCOMPARE(accessible->text(QAccessible::Description),
             QStringLiteral("12/22/26, click to enter, right click to popup menu"));
    QVERIFY2(!announced.contains(QAccessible::NameChanged), "the name changed");
    QVERIFY2(!announced.contains(QAccessible::DescriptionChanged), "the description changed");
}

void SmallbTest::pressActionClicksThePanel()
{
    BarFixture f;
    f.showActive();
    // Presses a panel the way a screen reader does, through its accessible action and without a
    // mouse event.
    const auto press = [&f](const char* panel) {
        QAccessible::queryAccessibleInterface(f.panel(panel))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
    };
    press("bpanel");
    QTRY_VERIFY(f.runDialog.isVisible());

    // Armed before the press, since the session panel's box is modal. The answer No keeps the
    // session request from being made.
    const auto seen = answerNextBox(QMessageBox::No);
    press("spanel");
    QTRY_VERIFY(seen->shown);
    QCOMPARE(seen->text, QStringLiteral("Want you close Windows sesion?"));
}

void SmallbTest::enteringAPanelShowsItsReadOut_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("readOut");
    QTest::newRow("bpanel: the date") << "bpanel"
                                      << "12/22/26";
    QTest::newRow("cdpan: free pages") << "cdpan"
                                       << "1234 RAM";
    QTest::newRow("spanel: free memory") << "spanel"
                                         << "4095 kB";
}

void SmallbTest::enteringAPanelShowsItsReadOut()
{
    QFETCH(QString, panel);
    QFETCH(QString, readOut);
    BarFixture f;
    f.showActive();
    Panel* target = f.panel(panel.toLatin1().constData());
    // One pointer event brings the pointer in, and no move follows.
    const QPointF at(5, 5);
    // Takes the position in the panel, in the window and on the screen. The first two may be the
    // same simple point here, as the test is about the arrival and not the place.
    QEnterEvent enter(at, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &enter);
    // Compared at once, without waiting: the read-out has to change while the event is handled.
    QCOMPARE(f.panel("bpanel")->text(), readOut);
}

void SmallbTest::readOutsShowWholeInThePanel_data()
{
    QTest::addColumn<QString>("readOut");
    QTest::addColumn<bool>("fits");
    // `fits` says whether the text has room at the normal font. The rows with false are too wide
    // for the panel, which has to draw them differently from a plain label.
    QTest::newRow("23 GB free") << "24108212 kB" << false;
    QTest::newRow("5.7 million free pages") << "5690860 RAM" << false;
    QTest::newRow("12-hour time") << "04:13:50 AM" << false;
    QTest::newRow("24-hour time fits") << "15:04:05" << true;
}

void SmallbTest::readOutsShowWholeInThePanel()
{
    QFETCH(QString, readOut);
    QFETCH(bool, fits);
    BarFixture f;
    f.showActive();
    Panel* bpanel = f.panel("bpanel");
    // Set on the panel directly, so any text can be tried whatever the fixed clock and figures
    // say.
    bpanel->setText(readOut);
    const QImage image = bpanel->grab().toImage();

    // Inside the bevel and the panel's own border, clear of where a cut text
    // ends, with as much room on either side.
    const QRect inside(3, 2, 74, 13);
    // Searched over a wider area than `inside` allows, x 1 to 78 against 3 to 76, so that text
    // running too far is seen and not cut out of the search.
    const QRect ink = inkIn(image, QRect(1, 1, 78, 15));
    QVERIFY(!ink.isEmpty());
    QVERIFY2(inside.contains(ink),
             qPrintable(QStringLiteral("text from x %1 to %2").arg(ink.left()).arg(ink.right())));
    // The room on the left and on the right may differ by 2 pixels at most. Ink from x 10 to 67
    // leaves 7 and 9 and passes; ink from 10 to 65 leaves 7 and 11 and fails.
    QVERIFY2(qAbs((ink.left() - inside.left()) - (inside.right() - ink.right())) <= 2,
             qPrintable(QStringLiteral("text from x %1 to %2").arg(ink.left()).arg(ink.right())));

    // A text that fits is drawn as Qt's own label draws it.
    QLabel plain(readOut);
    // The label takes over everything that affects its drawing from the panel, so a difference
    // between the images comes from how the text is drawn.
    plain.setFrameStyle(bpanel->frameStyle());
    plain.setLineWidth(bpanel->lineWidth());
    plain.setMargin(bpanel->margin());
    plain.setAlignment(bpanel->alignment());
    plain.setFont(bpanel->font());
    plain.setPalette(bpanel->palette());
    plain.setAutoFillBackground(true);
    plain.resize(bpanel->size());
    // Works both ways: a text that fits must match pixel for pixel, and one that does not must
    // differ, which shows that the panel did adapt it.
    QCOMPARE(plain.grab().toImage() == image, fits);
}

void SmallbTest::userMenu_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("captions");
    QString all = QStringLiteral("[Usermenu]\n");
    QStringList allCaptions;
    for (int k = 1; k <= 16; ++k) {
        // One arg() call fills every %1, so k = 3 gives command3=prog3 and caption3=Entry 3.
        all += QStringLiteral("command%1=prog%1\ncaption%1=Entry %1\n").arg(k);
        allCaptions << QStringLiteral("Entry %1").arg(k);
    }
    QTest::newRow("sixteen") << all
                             << (allCaptions << QStringLiteral("---") << QStringLiteral("Special"));
    // An entry needs a command: caption7 has none and is left out. command5 has no caption and
    // shows an empty one, "-" makes a separator of command9, and the 40 letters of caption12 are
    // cut to 32.
    QTest::newRow("some") << QStringLiteral("[Usermenu]\ncommand2=a\ncaption2=&Two\ncommand5=b\n"
                                            "caption7=orphan\ncommand9=c\ncaption9=-\n"
                                            "command12=d\ncaption12=") +
                                 QString(40, QLatin1Char('x'))
                          << QStringList{QStringLiteral("&Two"), QString(),
                                         QStringLiteral("---"),  QString(32, QLatin1Char('x')),
                                         QStringLiteral("---"),  QStringLiteral("Special")};
    QTest::newRow("none") << QString()
                          << QStringList{QStringLiteral("---"), QStringLiteral("Special")};
    // Separators at the top and next to each other all have to be drawn. Entry 16 is a line, and
    // the fixed one above Special follows it, hence two in a row.
    QTest::newRow("a line first and next to another")
        << QStringLiteral("[Usermenu]\ncommand1=a\ncaption1=-\ncommand2=b\ncaption2=Two\n"
                          "command16=c\ncaption16=-\n")
        << QStringList{QStringLiteral("---"), QStringLiteral("Two"), QStringLiteral("---"),
                       QStringLiteral("---"), QStringLiteral("Special")};
}

void SmallbTest::userMenu()
{
    QFETCH(QString, file);
    QFETCH(QStringList, captions);
    const QString path = QDir::tempPath() + QStringLiteral("/loftbar-usermenu-test.ini");
    {
        // The inner block closes the file, and so writes it out, before LoadSettings() reads it.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file.toUtf8());
    }
    BarFixture f(LoadSettings(path.toStdString()));
    // Already read by then, so the file can go before the comparisons, which may leave the test
    // early.
    QFile::remove(path);
    QCOMPARE(drawnCaptions(f.menu()), captions);
    QVERIFY(!f.action("N1")->isEnabled());
}

void SmallbTest::anEntryWithAnEmptyCaptionShowsNoneAndIsNamedByItsCommand()
{
    TBarSettings settings;
    // Has no caption. The & has to reach the screen reader as it is, not be taken as the mark of a
    // shortcut letter.
    settings.UserCommand[1] = "xterm -e a&b";
    settings.UserCommand[2] = "mousepad";
    settings.UserCaption[2] = "Editor";
    BarFixture f(settings);
    // Entry 1 of the settings is the action m21, and entry 2 is m31.
    QAction* empty = f.action("m21");
    // The menu's accessible children follow its actions, so the action's index finds the entry.
    QCOMPARE(QAccessible::queryAccessibleInterface(f.menu())
                 ->child(f.menu()->actions().indexOf(empty))
                 ->text(QAccessible::Name),
             QStringLiteral("xterm -e a&b"));
    // Drawn without a caption beside the other entry's.
    f.menu()->popup(QPoint(100, 100));
    QTRY_VERIFY(f.menu()->isVisible());
    const QImage image = f.menu()->grab().toImage();
    // Leaves out 4 pixels at the sides and 2 above and below, so that the entry's edges do not
    // count as text.
    QVERIFY(inkIn(image, f.menu()->actionGeometry(empty).adjusted(4, 2, -4, -2)).isEmpty());
    // The counterpart: the same measurement finds the caption "Editor", so finding none above does
    // mean an empty entry.
    QVERIFY(
        !inkIn(image, f.menu()->actionGeometry(f.action("m31")).adjusted(4, 2, -4, -2)).isEmpty());
    f.menu()->hide();
}

void SmallbTest::userEntryStartsItsCommand()
{
    TBarSettings settings;
    settings.UserCommand[2] = "xterm -e top";
    settings.UserCaption[2] = "Top";
    BarFixture f(settings);
    QVERIFY(f.action("m31"));
    f.action("m31")->trigger();
    // A user entry is started directly with its whole command line, unlike the fixed tools, whose
    // starts appear in shellCalls.
    QCOMPARE(f.starter.directStarts, std::vector<std::string>{"xterm -e top"});
    QVERIFY(f.starter.shellCalls.empty());
}

void SmallbTest::specialMenu()
{
    BarFixture f;
    auto* special = f.bar.findChild<QMenu*>(QStringLiteral("specialMenu"));
    QVERIFY(special);
    QStringList captions;
    QStringList keys;
    for (QAction* a : special->actions()) {
        captions << a->text();
        keys << a->shortcut().toString();
    }
    // The exit entry writes its key into the caption after a tab, which Qt menus draw in the
    // shortcut column. The caption says Shift+Ctrl+F1, while Qt spells the same shortcut
    // Ctrl+Shift+F1 in the list below.
    QCOMPARE(captions, (QStringList{QStringLiteral("&Help"), QStringLiteral("&Fonts"),
                                    QStringLiteral("&Control"), QStringLiteral("Ca&lendar"),
                                    QStringLiteral("C&alculator"), QStringLiteral("&Dos prompt"),
                                    QStringLiteral("&Exit program\tShift+Ctrl+F1"),
                                    QStringLiteral("&Reboot computer")}));
    QCOMPARE(keys, (QStringList{QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"),
                                QStringLiteral("F4"), QStringLiteral("F5"), QStringLiteral("F6"),
                                QStringLiteral("Ctrl+Shift+F1"), QString()}));
    QCOMPARE(f.action("Control1")->toolTip(), QStringLiteral("Control panel"));
    QCOMPARE(f.action("Calc1")->toolTip(), QStringLiteral("Calculator"));
    QVERIFY(special->toolTipsVisible());
}

void SmallbTest::shortcutsRunTheirEntries_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("startedFile");
    QTest::addColumn<QString>("startedParams");
    QTest::addColumn<QString>("shownWindow");
    QTest::newRow("F2 fonts") << int(Qt::Key_F2) << QString() << QString() << "fonts";
    QTest::newRow("F3 control") << int(Qt::Key_F3) << "settings-app" << QString() << QString();
    QTest::newRow("F4 calendar") << int(Qt::Key_F4) << QString() << QString() << "calendar";
    QTest::newRow("F5 calculator") << int(Qt::Key_F5) << "calc-app" << QString() << QString();
    // The fixture names this tool "term-app -e"; the launcher has to split it into the program and
    // its parameters.
    QTest::newRow("F6 terminal") << int(Qt::Key_F6) << "term-app"
                                 << "-e" << QString();
}

void SmallbTest::shortcutsRunTheirEntries()
{
    QFETCH(int, key);
    QFETCH(QString, startedFile);
    QFETCH(QString, startedParams);
    QFETCH(QString, shownWindow);
    BarFixture f;
    f.showActive();
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    // An empty startedFile marks a row that shows a window, where no program may be started.
    if (startedFile.isEmpty()) {
        QVERIFY(f.starter.shellCalls.empty());
    } else {
        QCOMPARE(f.starter.shellCalls.size(), 1u);
        QCOMPARE(QString::fromStdString(f.starter.shellCalls[0].file), startedFile);
        QCOMPARE(QString::fromStdString(f.starter.shellCalls[0].params), startedParams);
    }
    // Both windows are checked in each row, so a key that opens the wrong one, or one beside a
    // program, fails.
    QCOMPARE(f.fontPreview.isVisible(), shownWindow == QLatin1String("fonts"));
    QCOMPARE(f.calendar.isVisible(), shownWindow == QLatin1String("calendar"));
}

void SmallbTest::spaceOpensTheMenuBelowTheBar_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<QPoint>("menuAt");
    QTest::newRow("bar at scale 1") << 1 << QPoint(100, 220);
    // The menu's distance grows with the bar: 20 pixels below Top at scale 1, where the bar is 17
    // high, and 40 at scale 2, where it is 34.
    QTest::newRow("bar at scale 2, 34 high") << 2 << QPoint(100, 240);
}

void SmallbTest::spaceOpensTheMenuBelowTheBar()
{
    QFETCH(int, scale);
    QFETCH(QPoint, menuAt);
    TBarSettings settings;
    settings.Left = 100;
    settings.Top = 200;
    BarFixture f(settings, scale);
    f.showActive();
    QSignalSpy opened(f.menu(), &QMenu::aboutToShow);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_VERIFY(f.menu()->isVisible());
    // Exactly one opening for one key press; the spy was set up before the key.
    QCOMPARE(opened.count(), 1);
    QCOMPARE(f.menu()->pos(), menuAt);
    // Opening the menu shows the system version.
    QCOMPARE(f.panel("bpanel")->text(), QStringLiteral("6:1"));
    f.menu()->hide();
}

void SmallbTest::enterShowsTheRunDialogEvenInMoveMode()
{
    TBarSettings settings;
    settings.Moveable = true;
    BarFixture f(settings);
    f.showActive();
    // With Moveable set, a double-click starts move mode, and here the dialog stays closed, so
    // only the key below can be what opens it.
    QTest::mouseDClick(f.panel("bpanel"), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(f.bar.model().MoveMode());
    QVERIFY(!f.runDialog.isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(f.runDialog.isVisible());
}

void SmallbTest::heldKeyIsOnePress_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("effect");
    QTest::newRow("Enter, run dialog") << int(Qt::Key_Return) << int(Qt::NoModifier) << "\r"
                                       << "run dialog";
    QTest::newRow("space, user menu") << int(Qt::Key_Space) << int(Qt::NoModifier) << " "
                                      << "menu";
    QTest::newRow("Ctrl+Enter, session prompt")
        << int(Qt::Key_Return) << int(Qt::ControlModifier) << "\n"
        << "box";
    QTest::newRow("F2, font preview") << int(Qt::Key_F2) << int(Qt::NoModifier) << ""
                                      << "fonts";
    QTest::newRow("F3, settings program") << int(Qt::Key_F3) << int(Qt::NoModifier) << ""
                                          << "start";
    QTest::newRow("Shift+Ctrl+F1, exit prompt")
        << int(Qt::Key_F1) << int(Qt::ShiftModifier | Qt::ControlModifier) << ""
        << "box";
}

void SmallbTest::heldKeyIsOnePress()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, effect);
    BarFixture f;
    f.showActive();

    const testing_support::BoxAnswerer boxes(QMessageBox::No);

    // How often the key did its thing since last asked; undoes it, so that
    // another press could do it again.
    std::size_t starts = 0;
    int boxesSeen = 0;
    // Gives the number of effects since the last call and closes whatever was opened. Windows and
    // menus count as 0 or 1 by whether they are visible; starts and boxes are the growth of a
    // running total.
    const auto happened = [&]() -> int {
        int count = 0;
        if (effect == QLatin1String("run dialog")) {
            count = f.runDialog.isVisible();
            f.runDialog.hide();
        } else if (effect == QLatin1String("menu")) {
            count = f.menu()->isVisible();
            f.menu()->hide();
        } else if (effect == QLatin1String("fonts")) {
            count = f.fontPreview.isVisible();
            f.fontPreview.hide();
        } else if (effect == QLatin1String("start")) {
            // The list of starts keeps growing, so only what came after the last count is new.
            count = static_cast<int>(f.starter.shellCalls.size() - starts);
            starts = f.starter.shellCalls.size();
        } else {
            count = boxes.answered() - boxesSeen;
            boxesSeen = boxes.answered();
        }
        // A dialog or menu may have taken the focus; the next event has to reach the bar again.
        f.showActive();
        return count;
    };
    // Sends only one half of a key stroke, so that a key can be held down across several repeats.
    const auto send = [&](bool press, bool repeat) {
        QTest::simulateEvent(QApplication::focusWidget(), press, key,
                             Qt::KeyboardModifiers(modifiers), text, repeat);
    };

    QList<int> effects;
    send(true, false);
    effects << happened();
    for (int repeat = 0; repeat < 3; ++repeat) {
        // A repeat is a press without a release before it, marked as auto-repeat.
        send(true, true);
        effects << happened();
    }
    send(false, false);
    // Pressed again, the key works again.
    send(true, false);
    effects << happened();
    send(false, false);
    // The first press acts, the three repeats do nothing, and the press after the release acts
    // again.
    QCOMPARE(effects, (QList<int>{1, 0, 0, 0, 1}));
}

void SmallbTest::repeatArrivingAsReleaseAndPressIsHeld()
{
    BarFixture f;
    f.showActive();
    // X11 sends a repeat as a release and a press at the same time; Qt does
    // not always see the pair and then calls neither a repeat.
    const quint32 enterScanCode = 36;
    const auto send = [](QEvent::Type type, quint64 time) {
        // Not marked as auto-repeat, which leaves the time stamps as the sign that the key is
        // still held.
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, enterScanCode, 0, 0,
                      QStringLiteral("\r"));
        key.setTimestamp(time);
        QApplication::sendEvent(QApplication::focusWidget(), &key);
    };
    send(QEvent::KeyPress, 1000);
    QVERIFY(f.runDialog.isVisible());
    f.runDialog.hide();
    f.showActive();
    // Release and press both at 1250: no time passed between them, so the pair counts as a held
    // key and the dialog stays hidden.
    send(QEvent::KeyRelease, 1250);
    send(QEvent::KeyPress, 1250);
    QVERIFY(!f.runDialog.isVisible());
    send(QEvent::KeyRelease, 1290);
    // A press of its own, later than the release, is one.
    send(QEvent::KeyPress, 1400);
    QVERIFY(f.runDialog.isVisible());
}

void SmallbTest::keysOnTheBar_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("effects");
    QTest::newRow("Ctrl+Enter asks to end the session")
        << int(Qt::Key_Return) << int(Qt::ControlModifier) << "\n"
        << QStringList{QStringLiteral("box: Want you close Windows sesion?")};
    QTest::newRow("Backspace opens the CD menu") << int(Qt::Key_Backspace) << int(Qt::NoModifier)
                                                 << "\b" << QStringList{QStringLiteral("CD menu")};
    QTest::newRow("q does nothing")
        << int(Qt::Key_Q) << int(Qt::NoModifier) << "q" << QStringList{};
    QTest::newRow("Escape does nothing")
        << int(Qt::Key_Escape) << int(Qt::NoModifier) << "\x1b" << QStringList{};
    QTest::newRow("a umlaut does nothing") << int(Qt::Key_Adiaeresis) << int(Qt::NoModifier)
                                           << QStringLiteral("\u00E4") << QStringList{};
}

void SmallbTest::keysOnTheBar()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QStringList, effects);
    BarFixture f;
    f.showActive();
    // The probe has already left calls in the list; only those after this point come from the key.
    const std::size_t cdCalls = f.with.cd.calls.size();
    const testing_support::BoxAnswerer boxes(QMessageBox::No);

    // Remembered because the press may open a menu or a box that takes the focus; the release
    // still has to go to the widget that got the press.
    QWidget* focused = QApplication::focusWidget();
    QTest::simulateEvent(focused, true, key, Qt::KeyboardModifiers(modifiers), text, false);
    QTest::simulateEvent(focused, false, key, Qt::KeyboardModifiers(modifiers), text, false);

    // Everything a key on the bar can do, as the fakes and windows show it;
    // the bar acts on the key before the event returns.
    QStringList seen;
    if (boxes.answered() > 0)
        seen << QStringLiteral("box: ") + boxes.seen().text;
    if (auto* cdMenu = f.bar.findChild<QMenu*>(QStringLiteral("pmediam")); cdMenu->isVisible())
        seen << QStringLiteral("CD menu");
    if (f.menu()->isVisible())
        seen << QStringLiteral("user menu");
    if (f.runDialog.isVisible())
        seen << QStringLiteral("run dialog");
    if (f.fontPreview.isVisible() || f.calendar.isVisible())
        seen << QStringLiteral("companion window");
    for (auto call = f.with.cd.calls.begin() + static_cast<std::ptrdiff_t>(cdCalls);
         call != f.with.cd.calls.end(); ++call)
        seen << QStringLiteral("CD: ") + QString::fromStdString(*call);
    for (const auto& call : f.starter.shellCalls)
        seen << QStringLiteral("start: ") + QString::fromStdString(call.file);
    for (const auto& line : f.starter.directStarts)
        seen << QStringLiteral("start: ") + QString::fromStdString(line);
    if (!f.session.requests.empty())
        seen << QStringLiteral("session request");
    // Compares the whole list, so an extra effect fails as much as a missing one. An empty list
    // means that the key did nothing.
    QCOMPARE(seen, effects);
    // Closes the menu that the Backspace row opened; in the other rows it is already hidden.
    f.bar.findChild<QMenu*>(QStringLiteral("pmediam"))->hide();
}

void SmallbTest::sessionPrompts_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ownedByBar");
    QTest::addColumn<int>("request"); // -1: none
    const QString endSession = QStringLiteral("Want you close Windows sesion?");
    const int logout = int(SessionRequest::Logout);
    // Each trigger is tried with both answers: No must leave the session alone, and Yes must make
    // exactly the one request in the last column.
    QTest::newRow("session panel, No")
        << "spanel" << int(QMessageBox::No) << endSession << true << -1;
    QTest::newRow("session panel, Yes")
        << "spanel" << int(QMessageBox::Yes) << endSession << true << logout;
    QTest::newRow("ctrl+enter, No")
        << "ctrl+enter" << int(QMessageBox::No) << endSession << true << -1;
    QTest::newRow("ctrl+enter, Yes")
        << "ctrl+enter" << int(QMessageBox::Yes) << endSession << true << logout;
    QTest::newRow("reboot, No") << "Reboot1" << int(QMessageBox::No) << "Want you reboot?" << true
                                << -1;
    QTest::newRow("reboot, Yes") << "Reboot1" << int(QMessageBox::Yes) << "Want you reboot?" << true
                                 << int(SessionRequest::Reboot);
}

void SmallbTest::sessionPrompts()
{
    QFETCH(QString, trigger);
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(bool, ownedByBar);
    QFETCH(int, request);
    BarFixture f;
    f.showActive();
    // Has to come before the trigger, because the prompt keeps control until it is answered.
    const auto seen = answerNextBox(static_cast<QMessageBox::StandardButton>(answer));
    if (trigger == QLatin1String("spanel"))
        QTest::mouseClick(f.panel("spanel"), Qt::LeftButton, {}, QPoint(5, 5));
    else if (trigger == QLatin1String("ctrl+enter"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    else
        f.action("Reboot1")->trigger();
    QVERIFY(seen->shown);
    QCOMPARE(seen->title, QStringLiteral("Loftbar"));
    QCOMPARE(seen->text, text);
    QCOMPARE(seen->icon, QMessageBox::Question);
    QCOMPARE(seen->buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so an Enter pressed without thinking does not end the session.
    QCOMPARE(seen->defaultButton, QMessageBox::No);
    // The active window is the bar here.
    QCOMPARE(seen->owner == &f.bar, ownedByBar);
    if (request < 0)
        QVERIFY(f.session.requests.empty());
    else
        QCOMPARE(f.session.requests,
                 std::vector<SessionRequest>{static_cast<SessionRequest>(request)});
}

void SmallbTest::closeRequestIsRefused()
{
    BarFixture f;
    f.showActive();
    // The bar stays open whatever the answer: Yes asks for a logout, but the window itself does
    // not close.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        const auto seen = answerNextBox(answer);
        QVERIFY(!f.bar.close());
        QVERIFY(seen->shown);
        QCOMPARE(seen->text, QStringLiteral("Want you close Windows sesion?"));
        QCOMPARE(seen->owner, &f.bar);
        QVERIFY(f.bar.isVisible());
    }
    // Two close attempts leave a single request, the one from the round answered with Yes.
    QCOMPARE(f.session.requests, std::vector<SessionRequest>{SessionRequest::Logout});
}

void SmallbTest::inputWhileWindowsAreAskedToCloseIsDropped()
{
    BarFixture f;
    // Keeps the session's report with the fake, so the test itself decides when the wait begins
    // and ends.
    f.session.holdReports = true;
    f.showActive();
    const auto prompt = answerNextBox(QMessageBox::Yes);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(prompt->shown);
    QCOMPARE(f.session.requests, std::vector<SessionRequest>{SessionRequest::Logout});
    // The request alone does not start the wait; the cursor changes only when the report says that
    // windows are being waited for.
    QVERIFY(!QGuiApplication::overrideCursor());
    f.showActive();

    f.session.held.waitingForWindows(true);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Each would do something once the wait is over, were it kept.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(&f.bar, Qt::Key_F3);
    QTest::mouseClick(f.panel("bpanel"), Qt::LeftButton, {}, QPoint(5, 5));
    f.session.held.waitingForWindows(false);
    QVERIFY(!QGuiApplication::overrideCursor());
    bool boxShown = false;
    QTimer boxWatch;
    QObject::connect(&boxWatch, &QTimer::timeout, &boxWatch, [&boxShown] {
        // Notes a message box and closes it. Without that, a box opened by the report below would
        // block and the test would hang instead of failing.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxShown = true;
            box->accept();
        }
    });
    boxWatch.start(10);
    // A window stayed: silent. A box would have shown before this returns.
    f.session.held.finished({SessionResult::Refused, "1 window did not close: \"Editor\""});
    QVERIFY(!boxShown);

    // Delivers whatever is still queued, so input that was only put off would show its effect
    // before the checks.
    QCoreApplication::processEvents();
    QVERIFY(!f.menu()->isVisible());
    QVERIFY(!f.runDialog.isVisible());
    QVERIFY(f.starter.shellCalls.empty());
    // The sentinel: a key after the wait works.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(f.runDialog.isVisible());
}

void SmallbTest::exitEndsTheLoopWithoutSessionPrompt()
{
    BarFixture f;
    f.showActive();
    // No first: nothing happens.
    auto seen = answerNextBox(QMessageBox::No);
    QTest::keyClick(&f.bar, Qt::Key_F1, Qt::ShiftModifier | Qt::ControlModifier);
    QVERIFY(seen->shown);
    QCOMPARE(seen->text, QStringLiteral("Want you close?"));
    // This prompt has no owner and blocks the whole application, while the session prompts belong
    // to the bar.
    QCOMPARE(seen->owner, nullptr);
    QCOMPARE(seen->modality, Qt::ApplicationModal);

    QEventLoop loop;
    seen = answerNextBox(QMessageBox::Yes);
    f.showActive();
    // Queued to run once the loop below is running, since exit() ends only loops that have been
    // entered.
    QTimer::singleShot(0, &f.bar, [&f] {
        QTest::keyClick(&f.bar, Qt::Key_F1, Qt::ShiftModifier | Qt::ControlModifier);
    });
    // Returns only because the confirmed exit ends the event loop; 0 is the code it passes on.
    QCOMPARE(loop.exec(), 0);
    QVERIFY(seen->shown);
    // Leaving the program must not touch the session, so no request is made.
    QVERIFY(f.session.requests.empty());
    QVERIFY(f.bar.isVisible());
}

void SmallbTest::doubleClickArmsMovingAndHidesTheDialog()
{
    TBarSettings settings;
    settings.Moveable = true;
    BarFixture f(settings);
    f.showActive();
    Panel* bpanel = f.panel("bpanel");
    // The tick that shows the time also ends move mode: start right after
    // one, two seconds before the next.
    QTRY_COMPARE_WITH_TIMEOUT(bpanel->text(), QStringLiteral("15:04:05"), 3000);
    // Qt's event order for a double-click: press, release, double-click, release.
    QTest::mousePress(bpanel, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(bpanel, Qt::LeftButton, {}, QPoint(5, 5));
    // The first release is already a click, and the bar cannot know that a second will follow, so
    // the dialog opens and the double-click has to hide it again.
    QVERIFY(f.runDialog.isVisible());
    QTest::mouseDClick(bpanel, Qt::LeftButton, {}, QPoint(5, 5));
    // Hidden once the window system has mapped it, so that it stays hidden.
    QTRY_VERIFY(!f.runDialog.isVisible());
    QVERIFY(f.bar.model().MoveMode());
    QVERIFY(f.bar.model().Dragging());
    QCOMPARE(bpanel->cursor().shape(), Qt::DragMoveCursor);
    // The release after the double-click is no click: the dialog stays hidden.
    QTest::mouseRelease(bpanel, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!f.runDialog.isVisible());
    // The release ends the drag that the double-click began.
    QVERIFY(!f.bar.model().Dragging());
}

void SmallbTest::helpShowsItsContentsOrNamesTheMissingFile()
{
    BarFixture f;
    f.showActive();
    const QString missing = QDir::tempPath() + QStringLiteral("/no-such-loftbar-help.html");
    // The path stays set in the application after the test, so a test that opens the help has to
    // choose its own file.
    loftbarApp()->setHelpFile(missing);
    auto seen = answerNextBox(QMessageBox::Ok);
    QTest::keyClick(&f.bar, Qt::Key_F1);
    QVERIFY(seen->shown);
    QCOMPARE(seen->text, QStringLiteral("The help file cannot be found."));
    QCOMPARE(seen->informativeText, QStringLiteral("Tried the file ") + missing);

    loftbarApp()->setHelpFile(QStringLiteral(LOFTBAR_HELP_FILE));
    f.action("Help1")->trigger();
    auto* help = f.bar.findChild<QWidget*>(QStringLiteral("helpWindow"));
    // The second half is reached only when the window exists, and a failure ends the test before
    // the pointer is used.
    QVERIFY(help && help->isVisible());
    auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    QCOMPARE(browser->source().fragment(), QStringLiteral("contents"));
    // Ties the help to the program: the text has to quote the session prompt word for word.
    QVERIFY(browser->toPlainText().contains(QLatin1String("Want you close Windows sesion?")));

    // Escape closes it, as it closes other help viewers.
    QApplication::setActiveWindow(help);
    QVERIFY(QTest::qWaitForWindowActive(help));
    QTest::keyClick(browser, Qt::Key_Escape);
    QVERIFY(!help->isVisible());
}

void SmallbTest::binaryHelpFileIsNamedInABox()
{
    BarFixture f;
    f.showActive();
    const testing_support::TempFolder folder;
    QByteArray bytes(300'000, 'a');
    // The zero byte lies 200,000 bytes into the file, so a check of only its beginning would take
    // it for text.
    bytes[200'000] = '\0';
    // The length is passed along because the data holds a zero byte; as a plain C string it would
    // end there.
    const QString binary = QString::fromStdString(
        folder.write("loftbar.html", std::string_view(bytes.constData(), bytes.size())).string());
    loftbarApp()->setHelpFile(binary);
    auto seen = answerNextBox(QMessageBox::Ok);
    QTest::keyClick(&f.bar, Qt::Key_F1);
    QVERIFY(seen->shown);
    QCOMPARE(seen->informativeText, QStringLiteral("Tried the file ") + binary);
    auto* help = f.bar.findChild<QWidget*>(QStringLiteral("helpWindow"));
    // Either is right: no help window was made, or one exists but was not shown.
    QVERIFY(!help || !help->isVisible());
}

void SmallbTest::helpMarksNothingAsStillToCome()
{
    // Every feature works, so no passage of the help may say it is to come.
    QFile file(QStringLiteral(LOFTBAR_HELP_FILE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextDocument help;
    // Read as a document and not as raw HTML, so tags or line breaks inside the phrase cannot hide
    // it from the search.
    help.setHtml(QString::fromUtf8(file.readAll()));
    for (QTextBlock block = help.begin(); block.isValid(); block = block.next())
        QVERIFY2(!block.text().contains(QLatin1String("still to come"), Qt::CaseInsensitive),
                 qPrintable(block.text()));
    // Shows that the help was really loaded; an empty document would pass the loop above.
    QVERIFY(help.toPlainText().contains(QLatin1String("Opens the month calendar")));
}

int main(int argc, char** argv)
{
    // Created first because the fixtures' widgets and loftbarApp() depend on it. QTest's result
    // becomes the exit code, which is 0 only if no test failed.
    LoftbarApplication app(argc, argv);
    SmallbTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "bar_window_test.moc"
