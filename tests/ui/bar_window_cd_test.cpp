/*
 * Drives the bar's CD panel, its menu and its keys against a fake drive, and compares caption,
 * hint and the calls the drive received. A test builds a CdBar, which prepares the fake and then
 * creates the bar; input goes in as Qt events or triggered actions. The fake's call list is shared
 * with the bar's own probe, which writes to it first, so the tests compare only what follows.
 * Typed characters go to the widget with the focus, which is why showActive() has to come before
 * them.
 */
#include "bar_fakes.h"
#include "core/settings.h"
#include "support/box_answerer.h"
#include "ui/application.h"
#include "ui/bar_window.h"
#include "ui/panel.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <functional>
#include <memory>

using namespace loftbar;
using testing_support::answerNextBox;
using Calls = std::vector<std::string>;

namespace {

// A bar over a fake drive, set up before the bar probes it.
struct CdBar
{
    explicit CdBar(const std::function<void(testing_support::FakeCdPlayer&)>& setUp = {},
                   TBarSettings s = {})
        : settings(std::move(s))
    {
        // Has to run before the bar is built: the bar probes the drive as it is created, so a mode
        // or error set later would miss the first caption and hint.
        if (setUp)
            setUp(with.cd);
        bar =
            std::make_unique<Tsmalf>(settings, with.system, with.clock, with.barActions(), nullptr);
        bar->setFixedSize(110, 17);
    }

    void showActive()
    {
        bar->show();
        QApplication::setActiveWindow(bar.get());
        // In a helper, a failing QVERIFY records the failure but returns only from the helper; the
        // calling test goes on.
        QVERIFY(QTest::qWaitForWindowActive(bar.get()));
        bar->findChild<Panel*>(QStringLiteral("bpanel"))->setFocus();
    }
    Panel* cdpan() { return bar->findChild<Panel*>(QStringLiteral("cdpan")); }
    QMenu* pmediam() { return bar->findChild<QMenu*>(QStringLiteral("pmediam")); }
    QAction* action(const char* name) { return bar->findChild<QAction*>(QLatin1String(name)); }
    void click() { QTest::mouseClick(cdpan(), Qt::LeftButton, {}, QPoint(5, 5)); }
    // Sends a press whose key code is 0, so only the character tells the bar what was typed.
    // `repeated` marks the event as an auto-repeat.
    void type(QChar c, bool repeated = false)
    {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c), repeated);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    // Calls after the probe's open and close.
    Calls calls() const { return Calls(with.cd.calls.begin() + 2, with.cd.calls.end()); }

    TBarSettings settings;
    Collaborators with;
    // Declared last, so it goes first: the bar is destroyed before the settings and fakes it was
    // given.
    std::unique_ptr<Tsmalf> bar;
};

} // namespace

class SmallbCdTest : public QObject
{
    Q_OBJECT

private slots:
    void probeSetsTheFirstState_data();
    void probeSetsTheFirstState();
    void clickPlaysPausesAndPlaysOn();
    void cdMenu();
    void keys_data();
    void keys();
    void heldKeyIsOnePress();
    void backspaceOpensTheCdMenuBelowTheBar();
    void deviceErrorBox();
};

void SmallbCdTest::probeSetsTheFirstState_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::newRow("stopped") << int(CdMode::Stopped) << true << ">"
                             << "play CD [p]";
    QTest::newRow("playing") << int(CdMode::Playing) << true << "="
                             << "pause CD [p]";
    QTest::newRow("no device") << int(CdMode::Stopped) << false << QStringLiteral("\u00D7")
                               << "insert audio CD";
}

void SmallbCdTest::probeSetsTheFirstState()
{
    QFETCH(int, mode);
    QFETCH(bool, opens);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    CdBar f([&](testing_support::FakeCdPlayer& cd) {
        cd.current = static_cast<CdMode>(mode);
        // A text in openError makes the probe's open fail; an empty one lets it succeed.
        cd.openError = opens ? "" : "no drive";
    });
    QCOMPARE(f.cdpan()->text(), caption);
    QCOMPARE(f.cdpan()->toolTip(), hint);
    // The probe closes the drive again after reading its mode, so it is closed even when the disc
    // was found playing.
    QVERIFY(!f.bar->cd().CdOpened());
    QVERIFY(!f.with.cd.isOpen);
}

void SmallbCdTest::clickPlaysPausesAndPlaysOn()
{
    CdBar f;
    f.showActive();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(f.cdpan());
    f.click();
    QCOMPARE(f.cdpan()->text(), QStringLiteral("="));
    // A click leaves the hint without its key, while the menu's play in cdMenu() gives "pause CD
    // [p]".
    QCOMPARE(f.cdpan()->toolTip(), QStringLiteral("pause CD"));
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("CD"));
    QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("=, pause CD"));
    f.click();
    QCOMPARE(f.cdpan()->text(), QStringLiteral(">"));
    QCOMPARE(f.cdpan()->toolTip(), QStringLiteral("play CD"));
    f.click();
    QCOMPARE(f.cdpan()->text(), QStringLiteral("="));
    // Only the first click opens the drive. A pause leaves it open, so the third click plays
    // without a second "open".
    QCOMPARE(f.calls(), (Calls{"open", "play", "pause", "play"}));
}

void SmallbCdTest::cdMenu()
{
    TBarSettings settings;
    CdBar f({}, settings);
    f.showActive();
    QMenu* menu = f.pmediam();
    QVERIFY(menu);
    QVERIFY(menu->toolTipsVisible());
    QStringList rows;
    for (QAction* a : menu->actions())
        rows << a->objectName() + QLatin1Char('|') + a->text() + QLatin1Char('|') + a->toolTip();
    QCOMPARE(rows, (QStringList{QStringLiteral("play1|&Play|play CD"),
                                QStringLiteral("Stop1|&Stop|stop CD"),
                                QStringLiteral("Next1|&Next|next track"),
                                QStringLiteral("Prev1|P&rev|previous track"),
                                QStringLiteral("Eject1|&Eject|eject CD")}));

    // A right click opens it at the pointer.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5),
                                 f.cdpan()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(f.cdpan(), &rightClick);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->pos(), f.cdpan()->mapToGlobal(QPoint(5, 5)));
    menu->hide();

    f.action("play1")->trigger();
    QCOMPARE(f.cdpan()->toolTip(), QStringLiteral("pause CD [p]"));
    f.action("Next1")->trigger();
    f.action("Prev1")->trigger();
    f.action("Stop1")->trigger();
    QCOMPARE(f.cdpan()->text(), QStringLiteral(">"));
    QCOMPARE(f.cdpan()->toolTip(), QStringLiteral("play CD [p]"));
    f.action("Eject1")->trigger();
    QCOMPARE(f.cdpan()->text(), QStringLiteral(":"));
    QCOMPARE(f.cdpan()->toolTip(), QStringLiteral("insert audio CD "));
    // Play gives "open" and "play", next "play 13500", previous two times "play 0", and stop
    // "stop" and "close". Because stop closed the drive, eject has to open it again before "eject"
    // and "close".
    QCOMPARE(f.calls(), (Calls{"open", "play", "play 13500", "play 0", "play 0", "stop", "close",
                               "open", "eject", "close"}));
}

void SmallbCdTest::keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<Calls>("calls");
    QTest::newRow("* ejects, hint kept") << "*"
                                         << ":"
                                         << "play CD [p]" << Calls{"open", "eject", "close"};
    QTest::newRow("+ plays") << "+"
                             << "="
                             << "pause CD [p]" << Calls{"open", "play"};
    QTest::newRow("- stops") << "-"
                             << ">"
                             << "play CD [p]" << Calls{"open", "stop", "close"};
    // On a disc that is not playing, the key only seeks and the caption stays ">". In
    // heldKeyIsOnePress() the disc is playing, and the same key gives "play 13500".
    QTest::newRow("> next") << ">"
                            << ">"
                            << "play CD [p]" << Calls{"open", "seek 13500"};
    QTest::newRow("< previous") << "<"
                                << ">"
                                << "play CD [p]" << Calls{"open", "seek 0", "seek 0"};
    QTest::newRow("p toggles") << "p"
                               << "="
                               << "pause CD" << Calls{"open", "play"};
    QTest::newRow("P toggles") << "P"
                               << "="
                               << "pause CD" << Calls{"open", "play"};
}

void SmallbCdTest::keys()
{
    QFETCH(QString, key);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(Calls, calls);
    CdBar f;
    f.showActive();
    f.type(key.front());
    QCOMPARE(f.cdpan()->text(), caption);
    QCOMPARE(f.cdpan()->toolTip(), hint);
    QCOMPARE(f.calls(), calls);
}

void SmallbCdTest::heldKeyIsOnePress()
{
    CdBar f;
    f.showActive();
    f.type(QLatin1Char('p'));
    for (int i = 0; i < 3; ++i)
        f.type(QLatin1Char('p'), true);
    // The sentinel: a fresh press acts.
    f.type(QLatin1Char('>'));
    // Had the three repeats counted, "pause", "play" and "pause" would stand between the first
    // play and the sentinel's "play 13500".
    QCOMPARE(f.calls(), (Calls{"open", "play", "play 13500"}));
}

void SmallbCdTest::backspaceOpensTheCdMenuBelowTheBar()
{
    TBarSettings settings;
    settings.Left = 100;
    settings.Top = 200;
    CdBar f({}, settings);
    f.showActive();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTRY_VERIFY(f.pmediam()->isVisible());
    // The bar is 17 high and starts at 200, so its last row is 216; the menu opens just below, at
    // 220.
    QCOMPARE(f.pmediam()->pos(), QPoint(100, 220));
    f.pmediam()->hide();
}

void SmallbCdTest::deviceErrorBox()
{
    CdBar f;
    f.showActive();
    // Set after the bar was built, so the probe succeeded and only the click meets the error.
    f.with.cd.openError = "cannot open CD device /dev/sr0: No medium found";
    // Armed before the click: the box is modal and would otherwise hold the test inside click().
    auto seen = answerNextBox(QMessageBox::Ok);
    f.click();
    QVERIFY(seen->shown);
    QCOMPARE(seen->text, QStringLiteral("Error in MCI"));
    QCOMPARE(seen->detailedText, QStringLiteral("cannot open CD device /dev/sr0: No medium found"));
    QCOMPARE(seen->title, QStringLiteral("Warning"));
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(seen->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen->modality, Qt::ApplicationModal);
    QCOMPARE(f.cdpan()->text(), QStringLiteral(">"));
    QVERIFY(!f.bar->cd().CdOpened());
    // The bar has to be active again before the next box is provoked.
    QTRY_COMPARE(QApplication::activeWindow(), f.bar.get());

    // The menu's eject still leaves its hint after the box.
    seen = answerNextBox(QMessageBox::Ok);
    f.action("Eject1")->trigger();
    QVERIFY(seen->shown);
    QCOMPARE(f.cdpan()->text(), QStringLiteral(">"));
    // The failed eject keeps the caption but still changes the hint, here with a space at its end,
    // which the probe's hint lacks.
    QCOMPARE(f.cdpan()->toolTip(), QStringLiteral("insert audio CD "));
}

int main(int argc, char** argv)
{
    // The application object has to exist before the tests create widgets, and it outlives them.
    LoftbarApplication app(argc, argv);
    SmallbCdTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "bar_window_cd_test.moc"
