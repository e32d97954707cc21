/*
 * Drives the run dialog with real key and mouse events and checks what it hands to a recording
 * starter and a recording session, so that no program starts and no session ends. A test builds a
 * RunDialog, opens it, acts on its controls and then looks at the recorded calls, the edit line
 * and whether the dialog is still visible. Boxes and file dialogs block the call that opens them,
 * so their answerers must exist before the key or click that leads to them. Tables named with
 * _data supply the rows for the test of the same name.
 */
#include "bar_fakes.h"
#include "core/run_line.h"
#include "core/session_control.h"
#include "fakes.h"
#include "support/box_answerer.h"
#include "support/temp_folder.h"
#include "ui/application.h"
#include "ui/message_boxes.h"
#include "ui/run_dialog.h"
#include "ui/window_scale.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <functional>
#include <iostream>
#include <sstream>
#include <utility>

using namespace loftbar;
using loftbar::testing_support::BoxAnswerer;
using loftbar::testing_support::ModalAnswer;
using loftbar::testing_support::pressInBox;
using loftbar::testing_support::readBox;
using loftbar::testing_support::RecordingStarter;
using loftbar::testing_support::SeenBox;

// Lets a SessionOutcome be a column of test data, which is stored as a QVariant. The macro has to
// stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(loftbar::SessionOutcome)

namespace {

// Diverts std::cerr into a string for as long as the object lives. Output written straight to the
// error descriptor, past std::cerr, is not caught.
class CaptureStderr
{
public:
    // m_text is declared before m_previous, so its buffer already exists when it is handed to
    // std::cerr here.
    CaptureStderr() : m_previous(std::cerr.rdbuf(m_text.rdbuf())) {}
    // Puts the old buffer back while m_text still exists; otherwise std::cerr would keep a pointer
    // to a destroyed buffer.
    ~CaptureStderr() { std::cerr.rdbuf(m_previous); }
    QString text() const { return QString::fromStdString(m_text.str()); }

private:
    std::ostringstream m_text;
    std::streambuf* m_previous;
};

// The run dialog over a recording starter, the real "Execute error" box and
// a recording session.
struct RunDialog
{
    // The launcher is made from the two members above it, and the dialog from the launcher and the
    // session, so the order of declaration matters. Destruction runs the other way and takes the
    // dialog first.
    RecordingStarter starter;
    QtExecuteErrorBox errorBox;
    Launcher launcher{starter, errorBox};
    RecordingSession session;
    Tbigf dialog{launcher, session, nullptr};

    // As the bar does once it has been mapped.
    explicit RunDialog(bool prepared = true)
    {
        // With false the dialog has no controls until it is opened, and edit() and button() return
        // null up to then.
        if (prepared)
            dialog.prepareControls();
    }
    QLineEdit* edit() const { return dialog.findChild<QLineEdit*>(QStringLiteral("Edit1")); }
    QPushButton* button(const QString& name) const { return dialog.findChild<QPushButton*>(name); }
    QWidget* focus() const { return QApplication::focusWidget(); }

    // Focus and key handling need an active window, and activation comes from the window system
    // some time after show(). The result is false if it does not come in time, so callers wrap
    // this in QVERIFY.
    bool open()
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        return QTest::qWaitForWindowActive(&dialog);
    }
};

// Picks the dialog's own controls out of the focus chain, which also holds other widgets, such as
// the dialog itself.
const QStringList ControlNames = {QStringLiteral("Edit1"),  QStringLiteral("brest"),
                                  QStringLiteral("brun"),   QStringLiteral("bbrowse"),
                                  QStringLiteral("bback"),  QStringLiteral("Button1"),
                                  QStringLiteral("Button2")};

} // namespace

class RunDialogTest : public QObject
{
    Q_OBJECT

private slots:

    void controlsFollowTheLayout_data();
    void controlsFollowTheLayout();
    void windowIsAFixedDialog();
    void scaleTwoDoublesTheDialog();
    void openedBeforeItsControlsWereMadeItMakesThem();
    void centredOnceThenLeftWhereItWas();
    void editLineTakesAtMost250Characters();
    void selectionStaysWhenTheFocusLeaves();

    void runStartsOnceAndHidesOnSuccess_data();
    void runStartsOnceAndHidesOnSuccess();
    void aRunThatWaitsRefusesTheNextAndReportsLater_data();
    void aRunThatWaitsRefusesTheNextAndReportsLater();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void pastedTextKeepsNoControlCharacters_data();
    void pastedTextKeepsNoControlCharacters();
    void typingRepeatsInTheLine_data();
    void typingRepeatsInTheLine();
    void heldEnterStartsOnceAndAnswersNoBox();
    void escapeNeverClosesTheDialog_data();
    void escapeNeverClosesTheDialog();
    void hidingKeepsTheLine_data();
    void hidingKeepsTheLine();

    void browseReplacesTheLine_data();
    void browseReplacesTheLine();
    void browseExecutablesShowFilesWithTheExecuteBit();
    void theSignsAccessKeyIsMarkedClearOfIt();

    void restartHidesThenAsks_data();
    void restartHidesThenAsks();
    void backgroundClickShowsTheAboutText_data();
    void backgroundClickShowsTheAboutText();
    void companionButtonsShowTheirWindow_data();
    void companionButtonsShowTheirWindow();

private:
    // An existing file whose full path is `name` within the test folder,
    // padded with "x" up to `length` characters when that is given.
    QString makeFile(const QString& name, int length = 0);

    // Lives as long as the test object, so files made while a table is filled still exist when its
    // rows run.
    testing_support::TempFolder m_files;
};

// The length counts QString units of the whole path, folder included, so the folder's path and the
// name together must be shorter than it. A character outside the basic plane takes two units: a
// path padded to 251 with one such character has 250 characters.
QString RunDialogTest::makeFile(const QString& name, int length)
{
    QString path = QString::fromStdString(m_files.path().string()) + QLatin1Char('/') + name;
    if (length > 0)
        path += QString(length - path.size(), QLatin1Char('x'));
    QFile file(path);
    // QVERIFY cannot be used here, because on failure it returns without a value and this function
    // has to return a path.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
    return path;
}

void RunDialogTest::controlsFollowTheLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("accessibleName");
    // The place among the seven named controls when tabbing from the edit line, counted from 0. It
    // differs from the order on screen: bback stands first in the top row but is fifth, at 4.
    QTest::addColumn<int>("tabPosition");
    QTest::newRow("bback") << "bback" << QRect(5, 5, 55, 25) << "<&Back"
                           << "Back" << 4;
    QTest::newRow("Button1") << "Button1" << QRect(65, 5, 55, 25) << "&Fonts"
                             << "Fonts" << 5;
    QTest::newRow("Button2") << "Button2" << QRect(125, 5, 70, 25) << "&Calendar"
                             << "Calendar" << 6;
    QTest::newRow("brest") << "brest" << QRect(200, 5, 55, 25) << "Re&start"
                           << "Restart" << 1;
    QTest::newRow("brun") << "brun" << QRect(265, 5, 40, 25) << "&Run"
                          << "Run" << 2;
    QTest::newRow("Edit1") << "Edit1" << QRect(5, 35, 276, 24) << ""
                           << "Command line" << 0;
    // The edit line starts at 5 and is 276 wide, so its last column is 280, where this button
    // begins: the two share one column.
    QTest::newRow("bbrowse") << "bbrowse" << QRect(280, 35, 24, 24) << "&+"
                             << QStringLiteral("Browse\u2026") << 3;
}

void RunDialogTest::controlsFollowTheLayout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QString, accessibleName);
    QFETCH(int, tabPosition);

    RunDialog f;
    auto* control = f.dialog.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        // Enter in the edit line goes to the default button, so exactly one button, brun, may have
        // that role.
        QCOMPARE(button->isDefault(), name == QLatin1String("brun"));
    } else {
        // Edit1 is the one row that is not a push button, so the cast succeeds for it.
        QVERIFY(qobject_cast<QLineEdit*>(control)->text().isEmpty());
    }
    // What a screen reader is told: the caption without its access mark and arrow, or words where
    // the caption is a bare sign or there is none.
    QCOMPARE(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name),
             accessibleName);

    QStringList tabOrder;
    QWidget* next = f.edit();
    // The focus chain is a ring, so walking it from the edit line until the line comes round again
    // passes each widget once and gives the line position 0.
    do {
        if (ControlNames.contains(next->objectName()))
            tabOrder << next->objectName();
        next = next->nextInFocusChain();
    } while (next != f.edit());
    QCOMPARE(tabOrder.indexOf(name), tabPosition);
}

void RunDialogTest::scaleTwoDoublesTheDialog()
{
    RunDialog f;
    f.dialog.setScale(WindowScale(2));
    QCOMPARE(f.dialog.minimumSize(), QSize(618, 128));
    QCOMPARE(f.dialog.maximumSize(), QSize(618, 128));
    QCOMPARE(f.edit()->font().pixelSize(), 26);
    QCOMPARE(f.button(QStringLiteral("brun"))->font().pixelSize(), 26);
    // These are the rectangles of the layout table with each number doubled: brest at 200, 5 with
    // size 55 by 25 becomes 400, 10 with size 110 by 50.
    const std::pair<const char*, QRect> places[] = {
        {"bback", {10, 10, 110, 50}},    {"Button1", {130, 10, 110, 50}},
        {"Button2", {250, 10, 140, 50}}, {"brest", {400, 10, 110, 50}},
        {"brun", {530, 10, 80, 50}},     {"Edit1", {10, 70, 552, 48}},
        {"bbrowse", {560, 70, 48, 48}}};
    for (const auto& [name, place] : places)
        QCOMPARE(f.dialog.findChild<QWidget*>(QLatin1String(name))->geometry(), place);
}

void RunDialogTest::openedBeforeItsControlsWereMadeItMakesThem()
{
    RunDialog f(false);
    // Shows that the constructor alone makes no controls; without this the checks below would
    // prove nothing about opening.
    QVERIFY(!f.edit());
    // The scale set before the controls exist reaches them.
    f.dialog.setScale(WindowScale(2));
    QVERIFY(f.open());
    QVERIFY(f.edit());
    QCOMPARE(f.edit()->geometry(), QRect(10, 70, 552, 48));
    QCOMPARE(f.focus(), f.edit());
    QCOMPARE(f.edit()->font().pixelSize(), 26);
}

void RunDialogTest::windowIsAFixedDialog()
{
    RunDialog f;
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("Quilmark Loftbar"));
    QCOMPARE(f.dialog.minimumSize(), QSize(309, 64));
    QCOMPARE(f.dialog.maximumSize(), QSize(309, 64));
    const Qt::WindowFlags flags = f.dialog.windowFlags();
    // The window type shares its bits with other flags, so it is cut out with the mask before it
    // is compared.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(f.edit()->font().pixelSize(), 13);
    QCOMPARE(f.edit()->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(f.button(QStringLiteral("brun"))->palette().color(QPalette::ButtonText),
             QColor(Qt::black));
}

void RunDialogTest::centredOnceThenLeftWhereItWas()
{
    RunDialog f;
    QVERIFY(f.open());
    QCOMPARE(f.dialog.frameGeometry().center(), f.dialog.screen()->availableGeometry().center());

    f.dialog.move(10, 20);
    // Hidden and shown again after a move. Centring on each show would undo the move, and the
    // position check would fail.
    f.dialog.hide();
    QVERIFY(f.open());
    QCOMPARE(f.dialog.pos(), QPoint(10, 20));
}

void RunDialogTest::editLineTakesAtMost250Characters()
{
    RunDialog f;
    QVERIFY(f.open());
    // Ten characters more than fit are typed; the line drops them and keeps the first 250.
    QTest::keyClicks(f.edit(), QString(260, QLatin1Char('a')));
    QCOMPARE(f.edit()->text().size(), 250);
}

void RunDialogTest::selectionStaysWhenTheFocusLeaves()
{
    RunDialog f;
    QVERIFY(f.open());
    f.edit()->setText(QStringLiteral("notes readme.txt"));
    // "notes " is six characters long, so six characters from position 6 select "readme".
    f.edit()->setSelection(6, 6);
    // A plain QLineEdit drops its selection when Tab takes the focus away, so the dialog's line
    // has to keep it by its own doing.
    QTest::keyClick(f.edit(), Qt::Key_Tab);
    QCOMPARE(f.focus(), f.button(QStringLiteral("brest")));
    QCOMPARE(f.edit()->selectedText(), QStringLiteral("readme"));
}

void RunDialogTest::runStartsOnceAndHidesOnSuccess_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("byButton");
    // What the recording starter reports back. Values from 32 up count as started and hide the
    // dialog; lower ones are errors and leave it open.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("error");

    QTest::newRow("program alone") << "xterm" << false << 33 << "xterm"
                                   << ""
                                   << "";
    QTest::newRow("program and document") << "mousepad notes.txt" << false << 33 << "mousepad"
                                          << "notes.txt"
                                          << "";
    // One blank separates the program from its parameters. The line has two blanks after "echo",
    // so the second begins the parameters, and the one at the end stays as well.
    QTest::newRow("later blanks stay in the parameters") << "echo  a b " << false << 42 << "echo"
                                                         << " a b "
                                                         << "";
    // The quotes keep the blank inside the path and are themselves removed from the program's
    // name.
    QTest::newRow("quoted path with blanks")
        << "\"/opt/My Tools/run\" -v" << false << 33 << "/opt/My Tools/run"
        << "-v"
        << "";
    QTest::newRow("Run button") << "xterm -e top" << true << 33 << "xterm"
                                << "-e top"
                                << "";
    QTest::newRow("not found stays open") << "nothere now" << false << 2 << "nothere"
                                          << "now"
                                          << "File was not found.";
    // An empty line is not stopped early: it reaches the starter with an empty file name, and the
    // starter's result brings up the box.
    QTest::newRow("empty line") << "" << true << 2 << ""
                                << ""
                                << "File was not found.";
    // The sign is expanded at the start of the program's path and left alone in the parameters.
    // HOME is read when the table is filled, so the row fits whichever user runs it.
    QTest::newRow("~/ is the home folder")
        << "~/bin/tool ~/x" << false << 33
        << qEnvironmentVariable("HOME") + QStringLiteral("/bin/tool") << "~/x"
        << "";
}

void RunDialogTest::runStartsOnceAndHidesOnSuccess()
{
    QFETCH(QString, line);
    QFETCH(bool, byButton);
    QFETCH(int, result);
    QFETCH(QString, program);
    QFETCH(QString, params);
    QFETCH(QString, error);

    RunDialog f;
    f.starter.result = static_cast<std::uint16_t>(result);
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), line);

    // Made for the successful rows too, where its count of 0 shows that no box came up.
    BoxAnswerer answer(QMessageBox::Ok);
    // A reference, so it shows what the answerer records later, when the box opens.
    const SeenBox& seen = answer.seen();
    if (byButton)
        QTest::mouseClick(f.button(QStringLiteral("brun")), Qt::LeftButton);
    else
        QTest::keyClick(f.edit(), Qt::Key_Return);

    // Enter could act both in the edit line and through the default button; a count of one shows
    // that the line was run a single time.
    QCOMPARE(f.starter.shellCalls.size(), 1u);
    QCOMPARE(QString::fromStdString(f.starter.shellCalls[0].file), program);
    QCOMPARE(QString::fromStdString(f.starter.shellCalls[0].params), params);
    QCOMPARE(f.launcher.ExecResult, result);
    QCOMPARE(answer.answered(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty()) {
        QCOMPARE(seen.title, QStringLiteral("Execute error"));
        QCOMPARE(seen.text, error);
        QCOMPARE(seen.owner, &f.dialog);
        // The box also names the program that was tried. For the empty line this holds trivially,
        // since any text contains an empty string.
        QVERIFY2(seen.informativeText.contains(program), qPrintable(seen.informativeText));
    }
    QCOMPARE(f.dialog.isVisible(), result < 32);
    // Running leaves the line as typed, whether or not the start succeeded.
    QCOMPARE(f.edit()->text(), line);
}

void RunDialogTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("starts");
    QTest::addColumn<bool>("visible");
    // The focused button wins over the default one: Enter on bback closes the dialog and does not
    // press brun.
    QTest::newRow("bback closes") << "bback" << 0 << false;
    // brun is focused and default at once, which must not run the line twice.
    QTest::newRow("brun itself starts once") << "brun" << 1 << false;
}

void RunDialogTest::enterPressesTheFocusedButton()
{
    QFETCH(QString, focused);
    QFETCH(int, starts);
    QFETCH(bool, visible);

    RunDialog f;
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("xterm"));
    QPushButton* button = f.button(focused);
    button->setFocus(Qt::TabFocusReason);
    QCOMPARE(f.focus(), button);
    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(static_cast<int>(f.starter.shellCalls.size()), starts);
    QCOMPARE(f.dialog.isVisible(), visible);
}

void RunDialogTest::pastedTextKeepsNoControlCharacters_data()
{
    QTest::addColumn<QString>("before"); // | is the cursor
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    QTest::newRow("second line dropped") << "|"
                                         << "probe nl1\nsecond-line arg"
                                         << "probe nl1|";
    QTest::newRow("CR LF and more lines") << "|"
                                          << "xterm -e top\r\nrm -rf x\nthird"
                                          << "xterm -e top|";
    // What follows the cursor is not part of the paste, so "-rv" survives although the pasted text
    // is cut at its line break.
    QTest::newRow("into the middle, the tail kept") << "xterm |-rv"
                                                    << "-e top\nsecond "
                                                    << "xterm -e top|-rv";
    // U+2028 ends a line just as a newline does, so "c" is dropped.
    QTest::newRow("line separator") << "|" << QString::fromUtf8("a b\u2028c") << "a b|";
    // The escape character itself goes, and the printable rest of the sequence stays as ordinary
    // text.
    QTest::newRow("escape sequences dropped") << "|"
                                              << "echo \x1b[31mred\x1b[0m"
                                              << "echo [31mred[0m|";
    // The tab turns into a blank, while the bell, the delete and U+009B vanish, which leaves " bc"
    // after the "a".
    QTest::newRow("bell, delete and C1 dropped, a tab a blank")
        << "a|" << QString::fromUtf8("\tb\a\x7f\u009bc") << "a bc|";
    // The first line of this paste is empty, so the text and the cursor stay as they were.
    QTest::newRow("a line break first: nothing pasted") << "ab|c"
                                                        << "\nrm -rf x"
                                                        << "ab|c";
}

// A paste, a drop or an input method puts text in the line in one piece:
// only its first line stays, and no control character.
void RunDialogTest::pastedTextKeepsNoControlCharacters()
{
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    RunDialog f;
    QVERIFY(f.open());
    // Writes the cursor into a copy of the text as a bar, the same notation as in the table, so
    // one comparison covers both.
    const auto show = [&f] {
        QString text = f.edit()->text();
        return text.insert(f.edit()->cursorPosition(), u'|');
    };

    const int cursor = static_cast<int>(before.indexOf(u'|'));
    // Both ways of entering text run on the same dialog, so the line and the cursor are set afresh
    // for each.
    for (const bool viaInputMethod : {false, true}) {
        f.edit()->setText(QString(before).remove(u'|'));
        f.edit()->setCursorPosition(cursor);
        if (viaInputMethod) {
            QInputMethodEvent event;
            // A commit string arrives in one piece and does not pass through the paste shortcut,
            // so filtering the clipboard alone would not catch it.
            event.setCommitString(pasted);
            QApplication::sendEvent(f.edit(), &event);
        } else {
            QApplication::clipboard()->setText(pasted);
            QTest::keySequence(f.edit(), QKeySequence::Paste);
        }
        QCOMPARE(show(), after);
    }
}

void RunDialogTest::typingRepeatsInTheLine_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lineAfter");
    QTest::newRow("a letter") << int(Qt::Key_A) << "a"
                              << "xtermaaa";
    // One press and two repeats delete three characters: "xterm" becomes "xt".
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << ""
                               << "xt";
    // Three steps left from position 5 end at 2, and the bar typed afterwards marks that place.
    QTest::newRow("Left, then a letter") << int(Qt::Key_Left) << ""
                                         << "xt|erm";
}

void RunDialogTest::typingRepeatsInTheLine()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, lineAfter);
    RunDialog f;
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("xterm"));
    // One press and two repeats of a held key.
    for (const bool repeat : {false, true, true})
        QTest::simulateEvent(f.edit(), true, key, {}, text, repeat);
    QTest::simulateEvent(f.edit(), false, key, {}, text, false);
    if (key == Qt::Key_Left)
        QTest::keyClicks(f.edit(), QStringLiteral("|"));
    QCOMPARE(f.edit()->text(), lineAfter);
    QVERIFY(f.starter.shellCalls.empty());
}

void RunDialogTest::heldEnterStartsOnceAndAnswersNoBox()
{
    RunDialog f;
    f.starter.result = 2;
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("nothere"));
    // Sends a press without a release, as a held key does; the flag tells a repeat from a fresh
    // press.
    const auto enter = [](QWidget* target, bool repeat) {
        QTest::simulateEvent(target, true, Qt::Key_Return, {}, QStringLiteral("\r"), repeat);
    };

    // The box that reports each failure is held at first, then answered.
    QList<bool> boxOutlivedTheRepeat;
    // Runs while the box is open. It sends the box a repeat of Enter and notes whether the box is
    // still there, before the answerer presses OK.
    const BoxAnswerer answer(QMessageBox::Ok, [&](QMessageBox* box) {
        // The box may not be active yet: its own focused button takes the key.
        enter(box->focusWidget() ? box->focusWidget() : box, true);
        boxOutlivedTheRepeat << box->isVisible();
    });
    enter(f.edit(), false);
    QTRY_COMPARE(answer.answered(), 1);
    // The key is still held once the box is gone, so its repeats now reach the edit line. If they
    // ran the line, the starter would hold more calls than the two expected below.
    for (int repeat = 0; repeat < 3; ++repeat)
        enter(f.edit(), true);
    // Pressed again, Enter runs the line again.
    enter(f.edit(), false);
    QTRY_COMPARE(answer.answered(), 2);
    // Two fresh presses give two starts; the repeats in between and those sent to the boxes add
    // none.
    QCOMPARE(f.starter.shellCalls.size(), 2u);
    QCOMPARE(boxOutlivedTheRepeat, (QList<bool>{true, true}));
}

void RunDialogTest::escapeNeverClosesTheDialog_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("lineAfter");
    // QDialog by itself closes on Escape, so staying open has to be the dialog's own doing. In the
    // line the key clears the text; on a button it changes nothing.
    QTest::newRow("in the edit line it empties the line") << "Edit1"
                                                          << "";
    QTest::newRow("on a button nothing happens") << "brest"
                                                 << "mousepad";
}

void RunDialogTest::escapeNeverClosesTheDialog()
{
    QFETCH(QString, focused);
    QFETCH(QString, lineAfter);

    RunDialog f;
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("mousepad"));
    auto* target = f.dialog.findChild<QWidget*>(focused);
    target->setFocus(Qt::TabFocusReason);
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(f.edit()->text(), lineAfter);
}

void RunDialogTest::hidingKeepsTheLine_data()
{
    QTest::addColumn<bool>("byBack");
    QTest::newRow("close request") << false;
    QTest::newRow("Back button") << true;
}

void RunDialogTest::hidingKeepsTheLine()
{
    QFETCH(bool, byBack);

    RunDialog f;
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("mousepad notes.txt"));
    // Moves the focus off the edit line, so the last check shows that opening the dialog again
    // brings it back.
    QTest::keyClick(f.edit(), Qt::Key_Tab);
    if (byBack)
        QTest::mouseClick(f.button(QStringLiteral("bback")), Qt::LeftButton);
    else
        f.dialog.close();
    QVERIFY(f.dialog.isHidden());

    QVERIFY(f.open());
    QCOMPARE(f.edit()->text(), QStringLiteral("mousepad notes.txt"));
    QCOMPARE(f.focus(), f.edit());
}

void RunDialogTest::theSignsAccessKeyIsMarkedClearOfIt()
{
    RunDialog f;
    QVERIFY(f.open());
    QPushButton* browse = f.button(QStringLiteral("bbrowse"));
    QCOMPARE(browse->text(), QStringLiteral("&+"));
    const QImage image = browse->grab().toImage();
    // Down the middle column: the sign's upright stroke, then the mark below
    // it, with at least two rows of the button's face between them.
    const int x = image.width() / 2;
    QList<QPair<int, int>> strokes; // first and last row of each dark run
    // Two rows are left out at the top and the bottom so that the button's border is not taken for
    // a stroke.
    for (int y = 2; y < image.height() - 2; ++y) {
        if (qGray(image.pixel(x, y)) >= 100)
            continue;
        // A dark row right below the last run lengthens it, and any other dark row starts a new
        // one. Dark rows 6 to 12 and 16 give the runs 6 to 12 and 16 to 16.
        if (!strokes.isEmpty() && strokes.last().second == y - 1)
            strokes.last().second = y;
        else
            strokes.append({y, y});
    }
    // Exactly the sign and the mark. If they touched, there would be one run, and the indexes
    // below would not hold.
    QCOMPARE(strokes.size(), 2);
    // A difference of 3 leaves two rows between: a sign that ends at 12 and a mark that starts at
    // 15 have 13 and 14 free.
    QVERIFY2(strokes[1].first - strokes[0].second > 2,
             qPrintable(QStringLiteral("sign ends at %1, mark starts at %2")
                            .arg(strokes[0].second)
                            .arg(strokes[1].first)));
    // Shorter than the sign's bar, so the two do not read as "±".
    const int markRow = strokes[1].first;
    int markWidth = 0;
    for (int column = 0; column < image.width(); ++column)
        markWidth += qGray(image.pixel(column, markRow)) < 100;
    // The middle row of the upright stroke is where the plus has its horizontal bar, so dark
    // pixels are counted there.
    const int barRow = (strokes[0].first + strokes[0].second) / 2;
    int barWidth = 0;
    for (int column = 0; column < image.width(); ++column)
        barWidth += qGray(image.pixel(column, barRow)) < 100;
    QVERIFY2(markWidth < barWidth,
             qPrintable(QStringLiteral("%1 %2").arg(markWidth).arg(barWidth)));
}

void RunDialogTest::browseExecutablesShowFilesWithTheExecuteBit()
{
    const testing_support::TempFolder folder;
    const QString dir = QString::fromStdString(folder.path().string());
    for (const char* name : {"tool.sh", "notes.txt", "SETUP.EXE", "run"}) {
        QFile file(dir + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Two files get the execute bit. SETUP.EXE goes without it and has to be listed for its
    // suffix, while notes.txt has neither.
    for (const char* name : {"tool.sh", "run"})
        QVERIFY(QFile::setPermissions(dir + QLatin1Char('/') + QLatin1String(name),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // A folder must be listed under both filters, or the user could not walk through the tree.
    QDir(dir).mkdir(QStringLiteral("sub"));

    RunDialog f;
    QVERIFY(f.open());
    // What the list shows under the first filter, then under "Documents".
    QStringList executables, documents;
    // The handler is called again for as long as it returns false, so it works in stages: go to
    // the folder, read the first filter's list, read the one for documents, then return to the
    // first. Which of the two lists is still empty tells it the stage.
    ModalAnswer<QFileDialog> look([&](QFileDialog* dialog) {
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        if (!view)
            qFatal("the file dialog has no list of files");
        if (dialog->directory().absolutePath() != dir) {
            dialog->setDirectory(dir);
            return false;
        }
        const auto shown = [view] {
            QStringList names;
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                names << view->model()->index(row, 0, root).data().toString();
            names.sort();
            return names;
        };
        // The folder loads on a thread of its own, its entries in one batch.
        if (executables.isEmpty()) {
            // This file is shown under the first filter, so its absence means that the folder has
            // not loaded yet.
            if (!shown().contains(QStringLiteral("SETUP.EXE")))
                return false;
            executables = shown();
            // As a user picks a filter: two steps down in its list.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            if (!types)
                qFatal("the file dialog has no list of filters");
            // The filters are executables, all files and documents in that order, so two steps
            // down from the first reach the third.
            QTest::keyClick(types, Qt::Key_Down);
            QTest::keyClick(types, Qt::Key_Down);
            return false;
        }
        if (documents.isEmpty()) {
            documents = shown();
            // Until notes.txt appears the new filter has not taken effect. The list is emptied
            // again, so the next call reads it afresh.
            if (!documents.contains(QStringLiteral("notes.txt")))
                documents.clear();
            else
                for (int up = 0; up < 2; ++up)
                    QTest::keyClick(dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")),
                                    Qt::Key_Up);
            return false;
        }
        // Back at the first filter, the same files as at first.
        if (shown() != executables)
            return false;
        // Leaves without choosing a file; the test is about the lists alone.
        dialog->reject();
        return true;
    });
    // Returns once the file dialog has closed, so both lists are complete when they are compared.
    QTest::keyClick(f.edit(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(look.answered(), 1);
    // sort() compares character codes, which puts capitals before small letters, so SETUP.EXE
    // comes first.
    QCOMPARE(executables, (QStringList{QStringLiteral("SETUP.EXE"), QStringLiteral("run"),
                                       QStringLiteral("sub"), QStringLiteral("tool.sh")}));
    QCOMPARE(documents, (QStringList{QStringLiteral("notes.txt"), QStringLiteral("sub")}));
}

void RunDialogTest::browseReplacesTheLine_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("lineAfter");
    QTest::addColumn<QString>("refusal"); // a word the box says; empty: no box

    const QString old = QStringLiteral("old line");
    // The files have to exist, since the dialog does not accept a name it cannot find. Rows that
    // expect a path without quotes also rely on the temporary folder's own path having no blank.
    const QString plain = makeFile(QStringLiteral("tool.sh"));
    const QString blank = makeFile(QStringLiteral("my tool.sh"));
    const QString fits = makeFile(QStringLiteral("fits"), 250);
    const QString tooLong = makeFile(QStringLiteral("long"), 251);
    // 250 characters, one of them a smiley that takes two units in a QString.
    const QString wide = makeFile(QString::fromUtf8("\U0001F600"), 251);

    // Quoted as a whole, it would start "q" with the parameters "x y.sh".
    const QString quoteAndBlank = makeFile(QStringLiteral("q\"x y.sh"));
    const QString quote = makeFile(QStringLiteral("q\"x.sh"));
    const QString tooLongText = QStringLiteral("too long");

    QTest::newRow("Ctrl+Enter") << true << plain << plain << QString();
    // The blank would split the path into a program and parameters, so the path is wrapped in
    // double quotes.
    QTest::newRow("bbrowse, blank quoted") << false << blank << u'"' + blank + u'"' << QString();
    // A quote inside a name without blanks does no harm, so the path goes in as it is.
    QTest::newRow("quote without blank") << false << quote << quote << QString();
    QTest::newRow("quote and blank refused")
        << false << quoteAndBlank << old << QStringLiteral("double quote");
    QTest::newRow("250 characters fit") << false << fits << fits << QString();
    QTest::newRow("251 characters refused") << true << tooLong << old << tooLongText;
    // This path has 250 characters but 251 units, and the line's limit counts units.
    QTest::newRow("more UTF-16 units than the line holds") << false << wide << old << tooLongText;
    // An empty file name tells the handler to cancel the dialog.
    QTest::newRow("cancel") << true << QString() << old << QString();
    const QString lineBreak = makeFile(QStringLiteral("two\nlines"));
    QTest::newRow("line break refused")
        << false << lineBreak << old << QStringLiteral("control character");
}

void RunDialogTest::browseReplacesTheLine()
{
    QFETCH(bool, byKey);
    QFETCH(QString, file);
    QFETCH(QString, lineAfter);
    QFETCH(QString, refusal);
    const bool refused = !refusal.isEmpty();

    RunDialog f;
    QVERIFY(f.open());
    f.edit()->setText(QStringLiteral("old line"));

    QString title;
    QStringList filters;
    QString selectedFilter;
    ModalAnswer<QFileDialog> choose([&](QFileDialog* dialog) {
        // The handler may run several times for one dialog. The title, filters and selection are
        // taken on the first call, before anything below changes the filter.
        if (title.isEmpty()) {
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            selectedFilter = dialog->selectedNameFilter();
        }
        if (file.isEmpty()) {
            dialog->reject();
            return true;
        }
        if (file.contains(u'"')) {
            // Qt's name field takes quotes for marks around several names:
            // the file is picked in the list, as a user would.
            dialog->setDirectory(QFileInfo(file).absolutePath());
            // makeFile() sets no execute bit and the name ends in ".sh", so the first filter would
            // hide the file and it could not be selected.
            dialog->selectNameFilter(QStringLiteral("All files (*)"));
            auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
            auto* proxy = view ? qobject_cast<QSortFilterProxyModel*>(view->model()) : nullptr;
            auto* model = proxy ? qobject_cast<QFileSystemModel*>(proxy->sourceModel()) : nullptr;
            if (!model)
                qFatal("the file dialog has no list of files");
            // The view works on the proxy's indexes, so the file's index in the source model has
            // to be translated before it is selected.
            view->selectionModel()->select(proxy->mapFromSource(model->index(file)),
                                           QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
            // The folder may still be loading, which drops a selection.
            if (dialog->selectedFiles() != QStringList{file})
                return false;
        } else if (auto* name = qobject_cast<QLineEdit*>(dialog->focusWidget())) {
            // The path goes into the focused name field, as if pasted there;
            // selectFile() leaves a name field that has the focus alone.
            name->setText(file);
        }
        // QFileDialog hides its accept(), which checks the typed name.
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
    // Waits for any refusal, whatever its reason. In rows without a refusal its count has to stay
    // 0.
    BoxAnswerer tooLongBox(QMessageBox::Ok);
    const SeenBox& seen = tooLongBox.seen();
    if (byKey)
        QTest::keyClick(f.edit(), Qt::Key_Return, Qt::ControlModifier);
    else
        QTest::mouseClick(f.button(QStringLiteral("bbrowse")), Qt::LeftButton);

    QCOMPARE(choose.answered(), 1);
    QCOMPARE(title, QStringLiteral("Select file to execute"));
    QCOMPARE(filters,
             QStringList({QStringLiteral("Executables (*.bat *.com *.exe *.pif)"),
                          QStringLiteral("All files (*)"),
                          QStringLiteral("Documents (*.txt *.doc *.wk?)"),
                          QStringLiteral("Graphics vectors (*.cdr *.fh? *.ai *.eps *.pdf *.xar "
                                         "*.dxf *.ft? *.cdt)"),
                          QStringLiteral("Configuration (*.cfg *.ini autoexec.bat config.sys)")}));
    QCOMPARE(selectedFilter, filters.value(0));

    QCOMPARE(tooLongBox.answered(), refused ? 1 : 0);
    if (refused) {
        QCOMPARE(seen.title, QStringLiteral("Quilmark Loftbar"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QVERIFY2(seen.text.contains(refusal), qPrintable(seen.text));
        // The user must also be told the limit, not just that the path is too long.
        if (refusal == QLatin1String("too long"))
            QVERIFY2(seen.text.contains(QLatin1String("250")), qPrintable(seen.text));
    }
    QCOMPARE(f.edit()->text(), lineAfter);
    // Browsing fills the line and starts nothing; running it is a separate step.
    QVERIFY(f.starter.shellCalls.empty());
    QVERIFY(f.dialog.isVisible());
}

void RunDialogTest::aRunThatWaitsRefusesTheNextAndReportsLater_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("error");
    QTest::newRow("opened") << 33 << "";
    QTest::newRow("no application") << 31 << "No application is associated with the file.";
}

void RunDialogTest::aRunThatWaitsRefusesTheNextAndReportsLater()
{
    QFETCH(int, result);
    QFETCH(QString, error);

    RunDialog f;
    // Makes the starter keep back its result until answer() is called below, as when a lookup
    // takes time.
    f.starter.holdResults = true;
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("notes.txt"));
    BoxAnswerer answer(QMessageBox::Ok);
    const SeenBox& seen = answer.seen();

    QTest::keyClick(f.edit(), Qt::Key_Return);
    // While the document's application is looked up the dialog stays open
    // and takes input; a second Run is refused, not queued.
    QVERIFY(f.dialog.isVisible());
    // Tried by key and by button, so that neither way gets past the refusal.
    QTest::keyClick(f.edit(), Qt::Key_Return);
    QTest::mouseClick(f.button(QStringLiteral("brun")), Qt::LeftButton);
    QTest::keyClicks(f.edit(), QStringLiteral("x"));
    QCOMPARE(f.edit()->text(), QStringLiteral("notes.txtx"));
    // Still the one call from the first Enter. The refusals are also silent, as the count of boxes
    // shows.
    QCOMPARE(f.starter.shellCalls.size(), 1u);
    QCOMPARE(answer.answered(), 0);

    // Delivers the late result. Now the dialog hides on success, or stays open after an error box.
    f.starter.answer(static_cast<std::uint16_t>(result));
    QCOMPARE(answer.answered(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty())
        QCOMPARE(seen.text, error);
    QCOMPARE(f.dialog.isVisible(), result < 32);
    QCOMPARE(f.launcher.ExecResult, result);
    // Free again: the next Run starts.
    if (f.dialog.isVisible()) {
        // Reached by the failing row alone, since success hides the dialog. The result is held
        // back again, so this run brings up no box of its own.
        QTest::keyClick(f.edit(), Qt::Key_Return);
        QCOMPARE(f.starter.shellCalls.size(), 2u);
    }
}

void RunDialogTest::restartHidesThenAsks_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<SessionOutcome>("outcome");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("failure"); // the box after the prompt; empty: none
    const SessionOutcome accepted{SessionResult::Accepted, {}};
    QTest::newRow("No") << QMessageBox::No << accepted << 0 << "";
    QTest::newRow("Yes") << QMessageBox::Yes << accepted << 1 << "";
    // A session that refuses to end gets no box: the reason is dropped and the request still
    // counts as made.
    QTest::newRow("Yes, refused, silent")
        << QMessageBox::Yes << SessionOutcome{SessionResult::Refused, "1 window did not close"} << 1
        << "";
    // A failure is shown, with the session's reason set into a sentence and closed with a full
    // stop.
    QTest::newRow("Yes, failed, shown")
        << QMessageBox::Yes
        << SessionOutcome{SessionResult::Failed, "there is no session bus (not connected)"} << 1
        << "Loftbar could not restart the session: there is no session bus (not connected).";
}

void RunDialogTest::restartHidesThenAsks()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(SessionOutcome, outcome);
    QFETCH(int, requests);
    QFETCH(QString, failure);

    RunDialog f;
    f.session.outcome = outcome;
    QVERIFY(f.open());

    bool runDialogVisible = false;
    SeenBox seen;
    SeenBox failureBox;
    // One handler serves both boxes. The first call finds seen.shown false and treats the box as
    // the question; a second call can then only be the failure message.
    ModalAnswer<QMessageBox> prompt([&](QMessageBox* box) {
        if (!seen.shown) {
            seen = readBox(*box);
            // Noted while the question is open; after the click has returned it would be too late
            // to tell which came first.
            runDialogVisible = f.dialog.isVisible();
            pressInBox(*box, answer);
        } else {
            failureBox = readBox(*box);
            pressInBox(*box, QMessageBox::Ok);
        }
    });
    // Has to be in place before the click, because the whole exchange, boxes included, takes place
    // inside it.
    CaptureStderr err;
    QTest::mouseClick(f.button(QStringLiteral("brest")), Qt::LeftButton);

    QCOMPARE(prompt.answered(), failure.isEmpty() ? 1 : 2);
    if (!failure.isEmpty()) {
        QCOMPARE(failureBox.title, QStringLiteral("Loftbar"));
        QCOMPARE(failureBox.text, failure);
        QCOMPARE(failureBox.icon, QMessageBox::Critical);
        QCOMPARE(failureBox.buttons, QMessageBox::Ok);
    }
    QVERIFY(!runDialogVisible);
    QCOMPARE(seen.title, QStringLiteral("Loftbar"));
    QCOMPARE(seen.text, QStringLiteral("Want you restart Windows sesion?"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    // Enter pressed by habit must not end the session, so No is the default.
    QCOMPARE(seen.defaultButton, QMessageBox::No);
    // The dialog is already hidden when the question opens, so it does not own the box.
    QCOMPARE(seen.owner, nullptr);

    QCOMPARE(static_cast<int>(f.session.requests.size()), requests);
    if (requests > 0)
        QCOMPARE(f.session.requests[0], SessionRequest::Restart);
    // Holds for the failing row as well: the failure goes to its box and nothing to standard
    // error.
    QCOMPARE(err.text(), QString());
    QVERIFY(f.dialog.isHidden());
}

void RunDialogTest::backgroundClickShowsTheAboutText_data()
{
    QTest::addColumn<QPoint>("where");
    QTest::addColumn<bool>("about");
    QTest::newRow("corner") << QPoint(2, 2) << true;
    // bback ends at column 59 and Button1 starts at 65, so column 62 lies in the gap between them.
    QTest::newRow("between two buttons") << QPoint(62, 15) << true;
    QTest::newRow("on the edit line") << QPoint(50, 45) << false;
}

void RunDialogTest::backgroundClickShowsTheAboutText()
{
    QFETCH(QPoint, where);
    QFETCH(bool, about);

    RunDialog f;
    QVERIFY(f.open());
    f.edit()->setText(QStringLiteral("xterm"));
    // childAt() returns null over the bare background, and the dialog itself is then the target.
    // The click goes straight to the widget it is given, so the point is converted to that
    // widget's coordinates.
    QWidget* target = f.dialog.childAt(where) ? f.dialog.childAt(where) : &f.dialog;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&f.dialog, where));
    QCOMPARE(f.edit()->text(),
             about ? QString::fromStdString(aboutText()) : QStringLiteral("xterm"));
    QVERIFY(f.dialog.isVisible());
    if (about) {
        // Longer than the line shows: its start, with the version, is in view.
        QVERIFY(f.edit()->fontMetrics().horizontalAdvance(f.edit()->text()) > f.edit()->width());
        // Setting a text leaves the cursor at its end, which would scroll the start out of view,
        // so it has to be moved back to 0.
        QCOMPARE(f.edit()->cursorPosition(), 0);
    }
}

void RunDialogTest::companionButtonsShowTheirWindow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("withWindows");
    QTest::newRow("Fonts") << "Button1" << true;
    QTest::newRow("Calendar") << "Button2" << true;
    // Without companions the button still hides the dialog, and no other window appears.
    QTest::newRow("Fonts, no window") << "Button1" << false;
}

void RunDialogTest::companionButtonsShowTheirWindow()
{
    QFETCH(QString, button);
    QFETCH(bool, withWindows);

    RunDialog f;
    QWidget fontPreview;
    QWidget calendar;
    if (withWindows)
        f.dialog.setCompanions(&fontPreview, &calendar);
    QVERIFY(f.open());
    QTest::mouseClick(f.button(button), Qt::LeftButton);

    // Picks the window that belongs to the button, so that the other one can be checked to have
    // stayed hidden.
    QWidget* wanted = button == QLatin1String("Button1") ? &fontPreview : &calendar;
    QWidget* other = wanted == &fontPreview ? &calendar : &fontPreview;
    QCOMPARE(wanted->isVisible(), withWindows);
    QVERIFY(!other->isVisible());
    QVERIFY(f.dialog.isHidden());
    // The window system activates a window some time after it is shown, so this waits for it.
    if (withWindows)
        QTRY_COMPARE(QApplication::activeWindow(), wanted);
}

int main(int argc, char** argv)
{
    // Qt's file dialog keeps its history in QSettings; keep it out of the
    // user's own configuration.
    QStandardPaths::setTestModeEnabled(true);
    // Made by hand because the dialog is to run under the program's own application class. The
    // test object comes after it, so the test and its folder are gone before the application is.
    LoftbarApplication app(argc, argv);
    RunDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "run_dialog_test.moc"
