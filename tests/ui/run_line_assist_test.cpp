/*
 * Drives the run dialog's line edit with keys, clicks and typed text, and checks what its
 * completion pop-up, history stepping and launching do. In-memory sources stand in for the history
 * file, the program and folder names and the installed applications, and they answer inside the
 * call unless told to hold or fail. AssistedDialog wires these sources, a recording starter and
 * the dialog together, and each test builds its own, so no fake is shared between tests. A test
 * prepares the fakes, calls open(), sends keys to the edit, then compares the edit, the pop-up and
 * what the starter and history recorded. Fakes must be filled before open(), because the first
 * showing is when the dialog asks them.
 */
#include "bar_fakes.h"
#include "core/completion.h"
#include "core/desktop_exec.h"
#include "core/run_history.h"
#include "fakes.h"
#include "support/box_answerer.h"
#include "ui/application.h"
#include "ui/message_boxes.h"
#include "ui/run_dialog.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

using namespace loftbar;
using namespace Qt::StringLiterals;
using loftbar::testing_support::BoxAnswerer;
using loftbar::testing_support::RecordingStarter;

namespace {

// Keeps lines in memory; answers at once, as the file would later.
class MemoryHistory : public HistoryStore
{
public:
    // Counts the calls, so a test can prove that the dialog loads once and not again when it is
    // shown a second time.
    void load(Lines done) override
    {
        ++loads;
        done(kept);
    }
    // Records the line in added before deciding whether to fail, so added counts attempts while
    // kept holds only what was stored. On success the whole updated list goes back through done,
    // not just the new line.
    void add(std::string line, Lines done) override
    {
        added.push_back(line);
        // A full disk or a file that cannot be read: nothing was written.
        if (failing) {
            // An empty answer stands for a failed write. The dialog must not take it for an empty
            // history; linesThatCannotBeWrittenStayForTheSession depends on this.
            done({});
            return;
        }
        // Goes through the real RunHistory, so the order and the treatment of repeated lines are
        // the production rules and not a copy of them kept here.
        RunHistory history;
        history.replace(kept);
        history.remember(line);
        kept = history.lines();
        done(kept);
    }
    // Newest line first: the first Up shows kept[0].
    std::vector<std::string> kept;
    std::vector<std::string> added;
    int loads = 0;
    bool failing = false;
};

class FixedNames : public NameSource
{
public:
    // Answers at once, or parks the callback in held when holdPrograms is set. The test then plays
    // the finished scan by calling held itself, as often as it likes. holdPrograms must be set
    // before open(), since the callback is handed over on the first showing.
    void watchPrograms(Programs found) override
    {
        ++watches;
        if (holdPrograms)
            held = std::move(found);
        else
            found(programs);
    }
    bool holdPrograms = false;
    Programs held;
    // Gives the same two entries whatever folder is asked for, and passes the folder back so the
    // caller can tell which request was answered.
    void listFolder(std::string folder, Entries done) override
    {
        listed.push_back(folder);
        done(folder, entries);
    }
    std::vector<std::string> programs{"xedit", "xeyes", "xterm"};
    std::vector<FolderEntry> entries{{"hostname", false}, {"hosts", false}};
    std::vector<std::string> listed;
    int watches = 0;
};

class FixedApplications : public ApplicationSource
{
public:
    void watchApplications(Found found) override { found(applications); }
    // Builds one image per requested name, in the order of the request, and records the request so
    // that tests can count lookups. The name "missing" comes back with zero width and height and
    // no pixels, which is how a failed lookup looks to the dialog.
    void loadIcons(std::vector<std::string> icons, int size, std::string theme, Icons done) override
    {
        iconRequests.push_back(icons);
        iconSize = size;
        iconTheme = theme;
        std::vector<IconImage> images;
        for (const auto& icon : icons) {
            IconImage image{icon, 0, 0, {}};
            // Red where the name is known, none else.
            if (icon != "missing") {
                // For a size of 16 this makes a 16 by 16 image with 256 opaque red pixels.
                image.width = image.height = size;
                image.argb.assign(static_cast<std::size_t>(size * size), 0xffff0000u);
            }
            images.push_back(std::move(image));
        }
        done(std::move(images));
    }
    std::vector<std::vector<std::string>> iconRequests;
    int iconSize = 0;
    std::string iconTheme;
    std::vector<Application> applications;
};

// Fills an Application with the project's own helpers, so its run line and match words follow the
// production rules. The words of the name and of the keywords end up in one sorted list: "Xterm
// Classic" with the keyword "shell" can be found by any of its three words.
Application application(const std::string& name, std::vector<std::string> arguments,
                        const std::string& keywords = {})
{
    Application made;
    made.name = name;
    made.arguments = std::move(arguments);
    made.runLine = runLineFor(made.arguments);
    for (const std::string* text : {&name, &keywords}) {
        for (auto& word : matchWordsOf(foldForMatch(*text)))
            made.matchWords.push_back(word);
    }
    std::sort(made.matchWords.begin(), made.matchWords.end());
    return made;
}

// A run dialog with all its collaborators replaced or recorded. The members are built in the order
// they are declared: launcher needs starter and errorBox before it, and dialog comes last so that
// it is destroyed first, while the objects it was given still exist.
struct AssistedDialog
{
    RecordingStarter starter;
    QtExecuteErrorBox errorBox;
    Launcher launcher{starter, errorBox};
    RecordingSession session;
    MemoryHistory history;
    FixedNames names;
    FixedApplications applications;
    Tbigf dialog{launcher, session, nullptr};

    // With historyOn false the dialog gets a null history, which is how keeping lines is switched
    // off. The two applications differ on purpose: the first names an icon that loads, the second
    // one that does not.
    explicit AssistedDialog(bool historyOn = true)
    {
        applications.applications = {application("Calculator", {"gnome-calculator", "--mode"}),
                                     application("Xterm Classic", {"xterm"}, "shell")};
        applications.applications[0].icon = "accessories-calculator";
        applications.applications[1].icon = "missing";
        // In the bar's order: the assist is given before the controls exist.
        dialog.setLineAssist(historyOn ? &history : nullptr, &names, &applications);
        dialog.prepareControls();
    }
    QLineEdit* edit() const { return dialog.findChild<QLineEdit*>(QStringLiteral("Edit1")); }
    // Looks the list up by object name on each call instead of storing it, so it may be null;
    // popupOpen() and entries() both allow for that.
    QListWidget* popup() const
    {
        return dialog.findChild<QListWidget*>(QStringLiteral("completions"));
    }
    bool popupOpen() const { return popup() && popup()->isVisible(); }
    // Returns an empty list when there is no pop-up. It does not look at visibility, so a hidden
    // list still gives its texts; check popupOpen() as well where that matters.
    QStringList entries() const
    {
        QStringList texts;
        for (int i = 0; popup() && i < popup()->count(); ++i)
            texts << popup()->item(i)->text();
        return texts;
    }
    // Shows the dialog and waits until it is active and the names have been asked for, so typing
    // cannot start too early. When the dialog is opened again, watches is already above zero and
    // only the activation is really waited for.
    bool open()
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        return QTest::qWaitForWindowActive(&dialog) &&
               QTest::qWaitFor([this] { return names.watches > 0; });
    }
    // Sends the event straight to the edit and returns once it has been handled, so a test can
    // compare right after it. The event carries no text; typed characters go through
    // QTest::keyClicks instead. Use press() and release() apart to play a key that is held down,
    // with autoRepeat true for the repeats.
    void press(Qt::Key key, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(edit(), &event);
    }
    void release(Qt::Key key)
    {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(edit(), &event);
    }
    void key(Qt::Key key)
    {
        press(key);
        release(key);
    }
    // Keys given as U (Up), D (Down), E (Enter), X (Escape).
    void keys(const QString& sequence)
    {
        // Any letter other than U, D and E is sent as Escape.
        for (const QChar c : sequence) {
            const Qt::Key k = c == u'U'   ? Qt::Key_Up
                              : c == u'D' ? Qt::Key_Down
                              : c == u'E' ? Qt::Key_Return
                                          : Qt::Key_Escape;
            key(k);
        }
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Because the class uses Q_OBJECT inside a .cpp file, the .moc include at
// the end must stay.
class RunLineAssistTest : public QObject
{
    Q_OBJECT

private slots:
    void nothingIsAskedBeforeTheFirstShowing();
    void upAndDownStepThroughHistory_data();
    void upAndDownStepThroughHistory();
    void startedLinesAreKeptFailedOnesNot();
    void linesThatCannotBeWrittenStayForTheSession();
    void popupOffersKeptLinesThenNames_data();
    void popupOffersKeptLinesThenNames();
    void enterInThePopupAcceptsAndTheNextEnterRunsOnce();
    void enterWithNothingHighlightedRunsTheTypedLine();
    void aClickTakesAnEntry();
    void namesThatArriveLateAreOfferedWhileTyping();
    void escapeClosesThePopupBeforeEmptyingTheLine();
    void tabMovesTheFocusAndClosesThePopup();
    void historyOffKeepsAndOffersNoLines();
    void popupEntriesAreReadable();
    void popupKeepsItsOwnColoursBesideYellowHints();
    void applicationsShowTheirNameWhileHighlighted();
    void enterOnAnApplicationRunsIt();
    void anApplicationThatFailsLeavesTheTypedLine();
    void applicationsShowTheirIconsAtTheRowsHeight();
};

void RunLineAssistTest::nothingIsAskedBeforeTheFirstShowing()
{
    AssistedDialog f;
    // A zero timer lets the event loop turn once, so work that the constructor might have queued
    // gets its chance to run before the counters are compared with zero.
    bool sentinel = false;
    QTimer::singleShot(0, [&sentinel] { sentinel = true; });
    QVERIFY(QTest::qWaitFor([&sentinel] { return sentinel; }));
    QCOMPARE(f.history.loads, 0);
    QCOMPARE(f.names.watches, 0);

    QVERIFY(f.open());
    QCOMPARE(f.history.loads, 1);
    f.dialog.hide();
    QVERIFY(f.open());
    // Hiding and showing again must reuse what was loaded: both counters stay at 1.
    QCOMPARE(f.history.loads, 1);
    QCOMPARE(f.names.watches, 1);
}

void RunLineAssistTest::upAndDownStepThroughHistory_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("upShowsTheNewest") << ""
                                      << "U"
                                      << "xedit notes";
    QTest::newRow("upUpTheOneBefore") << ""
                                      << "UU"
                                      << "make all";
    QTest::newRow("downComesBack") << ""
                                   << "UUD"
                                   << "xedit notes";
    QTest::newRow("pastTheNewestTheTypedText") << ""
                                               << "UUDD"
                                               << "";
    QTest::newRow("prefixOnlyMatching") << "xe"
                                        << "UU"
                                        << "xedit todo";
    QTest::newRow("prefixGivenBack") << "xe"
                                     << "UUDD"
                                     << "xe";
    // Five Ups over three lines: the last two have nowhere to go, and stepping does not wrap round
    // to the newest.
    QTest::newRow("oldestStays") << ""
                                 << "UUUUU"
                                 << "xedit todo";
    // Escape empties the line: stepping starts again from the newest.
    QTest::newRow("escapeStartsAgain") << ""
                                       << "UUXU"
                                       << "xedit notes";
}

void RunLineAssistTest::upAndDownStepThroughHistory()
{
    QFETCH(QString, typed);
    QFETCH(QString, keys);
    QFETCH(QString, shown);

    AssistedDialog f;
    f.history.kept = {"xedit notes", "make all", "xedit todo"};
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), typed);
    // Typing opens the pop-up where something matches; Escape closes it so
    // Up and Down go to the history.
    if (f.popupOpen())
        f.key(Qt::Key_Escape);
    // Makes sure that the Escape above only closed the pop-up. Had it emptied the line, the prefix
    // rows would step through the whole history.
    QCOMPARE(f.edit()->text(), typed);
    f.keys(keys);
    QCOMPARE(f.edit()->text(), shown);
    QVERIFY(!f.popupOpen());
}

void RunLineAssistTest::startedLinesAreKeptFailedOnesNot()
{
    AssistedDialog f;
    f.history.kept = {"make"};
    QVERIFY(f.open());
    f.edit()->setText(QStringLiteral("xterm -rv"));
    f.keys(QStringLiteral("E"));
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.history.added, std::vector<std::string>{"xterm -rv"});

    QVERIFY(f.open());
    // From here on the starter reports a failure, so the next Enter must bring up the error box
    // and leave the history alone.
    f.starter.result = 2;
    f.edit()->setText(QStringLiteral("nosuchprogram"));
    {
        // Must exist before Enter is sent, because the error box comes up in answer to that key
        // and needs someone to close it. The inner scope ends its life once the box has been
        // answered.
        const BoxAnswerer answerer(QMessageBox::Ok);
        f.keys(QStringLiteral("E"));
        QVERIFY(QTest::qWaitFor([&answerer] { return answerer.answered() == 1; }));
    }
    QCOMPARE(f.history.added.size(), 1u);
    // The failed line is still in the edit. Left there it would act as a prefix, and Up would look
    // only for lines that begin with "nosuchprogram".
    f.edit()->clear();
    f.keys(QStringLiteral("U"));
    QCOMPARE(f.edit()->text(), QStringLiteral("xterm -rv"));
    f.keys(QStringLiteral("U"));
    QCOMPARE(f.edit()->text(), QStringLiteral("make"));
}

// Each add() answers with an empty list, yet Up must still find both lines, newest first. The
// dialog therefore has to remember started lines itself and not rely on the store's answer.
void RunLineAssistTest::linesThatCannotBeWrittenStayForTheSession()
{
    AssistedDialog f;
    f.history.failing = true;
    QVERIFY(f.open());
    for (const auto* line : {"xterm -rv", "xedit notes"}) {
        f.edit()->setText(QString::fromLatin1(line));
        f.keys(QStringLiteral("E"));
        QVERIFY(!f.dialog.isVisible());
        QVERIFY(f.open());
    }
    QCOMPARE(f.history.added.size(), 2u);
    f.edit()->clear();
    f.keys(QStringLiteral("U"));
    QCOMPARE(f.edit()->text(), QStringLiteral("xedit notes"));
    f.keys(QStringLiteral("U"));
    QCOMPARE(f.edit()->text(), QStringLiteral("xterm -rv"));
}

void RunLineAssistTest::popupOffersKeptLinesThenNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("entries");
    // The kept line comes first, then the programs that begin with "xe". The program "xeyes" is
    // still offered, because the kept line with its parameters is a different line.
    QTest::newRow("program") << "xe" << QStringList{u"xeyes -g 9"_s, u"xedit"_s, u"xeyes"_s};
    // Only the path is completed, but each entry holds the whole line, so accepting one keeps the
    // command in front of it.
    QTest::newRow("path") << "xedit /etc/ho"
                          << QStringList{u"xedit /etc/hostname"_s, u"xedit /etc/hosts"_s};
    // A parameter without a folder in it is not looked up, and program names are not offered in
    // its place.
    QTest::newRow("parameterWithoutPath") << "xedit no" << QStringList{};
    QTest::newRow("nothingMatches") << "qq" << QStringList{};
}

void RunLineAssistTest::popupOffersKeptLinesThenNames()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, entries);

    AssistedDialog f;
    f.history.kept = {"xeyes -g 9"};
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), typed);
    // No match must mean no pop-up at all, not an open pop-up with an empty list.
    QCOMPARE(f.popupOpen(), !entries.isEmpty());
    if (!entries.isEmpty())
        QCOMPARE(f.entries(), entries);
}

void RunLineAssistTest::enterInThePopupAcceptsAndTheNextEnterRunsOnce()
{
    AssistedDialog f;
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("xe"));
    QVERIFY(f.popupOpen());
    QCOMPARE(f.popup()->currentRow(), -1);
    // Two entries match, xedit and xeyes. Down goes to row 0, then row 1, and the third Down stays
    // there; Up then gives row 0. The following Ups pass through "nothing highlighted" (-1) and on
    // to the last row, 1.
    f.keys(QStringLiteral("DDDU"));
    QCOMPARE(f.popup()->currentRow(), 0);
    f.keys(QStringLiteral("U"));
    QCOMPARE(f.popup()->currentRow(), -1);
    f.keys(QStringLiteral("U"));
    QCOMPARE(f.popup()->currentRow(), 1);
    // Highlighting a program does not change the line; only accepting it does.
    QCOMPARE(f.edit()->text(), QStringLiteral("xe"));

    // Sent without a release, so that the key counts as still held while the repeats below arrive.
    f.press(Qt::Key_Return);
    QCOMPARE(f.edit()->text(), QStringLiteral("xeyes"));
    QVERIFY(!f.popupOpen());
    // Enter held down is one press: its repeats do not run the line.
    f.press(Qt::Key_Return, true);
    f.press(Qt::Key_Return, true);
    f.release(Qt::Key_Return);
    QVERIFY(f.starter.shellCalls.empty());
    QVERIFY(f.dialog.isVisible());

    f.keys(QStringLiteral("E"));
    QCOMPARE(f.starter.shellCalls.size(), 1u);
    QCOMPARE(f.starter.shellCalls.front().file, "xeyes");
    QVERIFY(!f.dialog.isVisible());
}

// A typed name that begins a longer one (xterm, xterm-wrapper) still runs.
void RunLineAssistTest::enterWithNothingHighlightedRunsTheTypedLine()
{
    AssistedDialog f;
    f.names.programs = {"xterm", "xterm-wrapper"};
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("xterm"));
    QVERIFY(f.popupOpen());
    f.keys(QStringLiteral("E"));
    // Typed lines are recorded in shellCalls, applications started from the pop-up in
    // programStarts. Checking the right list shows which way the dialog took.
    QCOMPARE(f.starter.shellCalls.size(), 1u);
    QCOMPARE(f.starter.shellCalls.front().file, "xterm");
    QVERIFY(!f.popupOpen());
    QVERIFY(!f.dialog.isVisible());
}

void RunLineAssistTest::aClickTakesAnEntry()
{
    AssistedDialog f;
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("xe"));
    QVERIFY(f.popupOpen());
    // visualItemRect() gives viewport coordinates, so the click must go to the viewport and not to
    // the list itself.
    const QRect second = f.popup()->visualItemRect(f.popup()->item(1));
    QTest::mouseClick(f.popup()->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(f.edit()->text(), QStringLiteral("xeyes"));
    QVERIFY(!f.popupOpen());
    QVERIFY(f.starter.shellCalls.empty());
    // The focus must stay in the edit, so that the user can go on typing after the click.
    QVERIFY(f.edit()->hasFocus());
    // A click on an application runs it, as Enter does.
    f.edit()->clear();
    QTest::keyClicks(f.edit(), QStringLiteral("calc"));
    QVERIFY(f.popupOpen());
    const QRect first = f.popup()->visualItemRect(f.popup()->item(0));
    QTest::mouseClick(f.popup()->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(f.starter.programStarts.size(), 1u);
    QCOMPARE(f.starter.programStarts[0].arguments.front(), "gnome-calculator");
    QVERIFY(!f.dialog.isVisible());
}

// The PATH scan may end after the user began typing in a fresh dialog.
void RunLineAssistTest::namesThatArriveLateAreOfferedWhileTyping()
{
    AssistedDialog f;
    f.names.holdPrograms = true;
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("xe"));
    QVERIFY(!f.popupOpen());
    // Delivers the names as the finished scan would. The dialog has to match them against the text
    // already in the line, with no further key press.
    f.names.held(f.names.programs);
    QVERIFY(f.popupOpen());
    QCOMPARE(f.entries(), (QStringList{u"xedit"_s, u"xeyes"_s}));

    // Closed with Escape, it stays closed when names arrive again.
    f.keys(QStringLiteral("X"));
    f.names.held(f.names.programs);
    QVERIFY(!f.popupOpen());
    QCOMPARE(f.edit()->text(), QStringLiteral("xe"));
}

void RunLineAssistTest::escapeClosesThePopupBeforeEmptyingTheLine()
{
    AssistedDialog f;
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("xt"));
    QVERIFY(f.popupOpen());
    // Pressed but not yet released, so the repeat that follows belongs to the same press. Only a
    // new press, after the release, may empty the line.
    f.press(Qt::Key_Escape);
    QVERIFY(!f.popupOpen());
    QCOMPARE(f.edit()->text(), QStringLiteral("xt"));
    // Escape held: its repeats do not empty the line either.
    f.press(Qt::Key_Escape, true);
    f.release(Qt::Key_Escape);
    QCOMPARE(f.edit()->text(), QStringLiteral("xt"));
    f.keys(QStringLiteral("X"));
    QCOMPARE(f.edit()->text(), QString());
    QVERIFY(f.dialog.isVisible());
}

void RunLineAssistTest::tabMovesTheFocusAndClosesThePopup()
{
    AssistedDialog f;
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("xt"));
    QVERIFY(f.popupOpen());
    QTest::keyClick(f.edit(), Qt::Key_Tab);
    QVERIFY(!f.popupOpen());
    // One Tab both closes the pop-up and moves on to the next control; it neither takes an entry
    // nor is used up by the closing.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("brest"));
    QCOMPARE(f.edit()->text(), QStringLiteral("xt"));
}

void RunLineAssistTest::historyOffKeepsAndOffersNoLines()
{
    AssistedDialog f(false);
    // Filled although the dialog is given no history: if it were read by mistake, "xedit notes"
    // would turn up in the entries at the end.
    f.history.kept = {"xedit notes"};
    QVERIFY(f.open());
    f.edit()->setText(QStringLiteral("xterm"));
    f.keys(QStringLiteral("E"));
    QVERIFY(!f.dialog.isVisible());
    QVERIFY(f.open());
    QCOMPARE(f.history.loads, 0);
    QVERIFY(f.history.added.empty());

    f.edit()->clear();
    f.keys(QStringLiteral("U"));
    QCOMPARE(f.edit()->text(), QString());
    QTest::keyClicks(f.edit(), QStringLiteral("xe"));
    QCOMPARE(f.entries(), (QStringList{u"xedit"_s, u"xeyes"_s}));
}

// Reads the pop-up as a screen reader would, through the accessibility interface. Children are
// filtered by role, so that only the entries themselves are compared.
void RunLineAssistTest::popupEntriesAreReadable()
{
    AssistedDialog f;
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("xe"));
    QVERIFY(f.popupOpen());
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.popup());
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Completions"));
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) {
        if (list->child(i)->role() == QAccessible::ListItem)
            names << list->child(i)->text(QAccessible::Name);
    }
    QCOMPARE(names, (QStringList{u"xedit"_s, u"xeyes"_s}));
}

void RunLineAssistTest::popupKeepsItsOwnColoursBesideYellowHints()
{
    // Turns the hints on before the dialog is built, so that their yellow styling is in effect
    // when the pop-up appears.
    loftbarApp()->showHints();
    AssistedDialog f;
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("xe"));
    QVERIFY(f.popupOpen());
    // A tooltip-type window, but not a hint: its list's own base colour, and
    // no style sheet of the hints'.
    QVERIFY(f.popup()->styleSheet().isEmpty());
    const QImage image = f.popup()->grab().toImage();
    // Sampled close to the bottom right corner, away from the short entry texts, so that the
    // background is what gets compared.
    const QColor corner(image.pixel(image.width() - 3, image.height() - 3));
    QCOMPARE(corner, f.popup()->palette().color(QPalette::Base));
    QVERIFY(corner != QColor(255, 255, 0));
}

void RunLineAssistTest::applicationsShowTheirNameWhileHighlighted()
{
    AssistedDialog f;
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("xte"));
    // Applications come before program names, even where both match the same text.
    QCOMPARE(f.entries(), (QStringList{u"Xterm Classic"_s, u"xterm"_s}));
    f.keys(QStringLiteral("D"));
    QCOMPARE(f.edit()->text(), QStringLiteral("Xterm Classic"));
    // Row 1 is a plain program, so the typed text returns to the line while it is highlighted.
    f.keys(QStringLiteral("D"));
    QCOMPARE(f.edit()->text(), QStringLiteral("xte"));
    f.keys(QStringLiteral("U"));
    QCOMPARE(f.edit()->text(), QStringLiteral("Xterm Classic"));
    // Typing goes on from what was typed.
    QTest::keyClicks(f.edit(), QStringLiteral("r"));
    // The key must be added to the typed "xte" and not to the application name shown in its place,
    // which would give "Xterm Classicr".
    QCOMPARE(f.edit()->text(), QStringLiteral("xter"));
    QCOMPARE(f.popup()->currentRow(), -1);
    f.keys(QStringLiteral("D"));
    QCOMPARE(f.edit()->text(), QStringLiteral("Xterm Classic"));
    // Escape closes the pop-up and puts the typed line back.
    f.keys(QStringLiteral("X"));
    QVERIFY(!f.popupOpen());
    QCOMPARE(f.edit()->text(), QStringLiteral("xter"));
    QVERIFY(f.starter.programStarts.empty());
    QVERIFY(f.starter.shellCalls.empty());
}

void RunLineAssistTest::enterOnAnApplicationRunsIt()
{
    AssistedDialog f;
    // Added before open(), so that it is there when the dialog asks for the applications. The
    // argument with a space in it checks the quoting further down.
    f.applications.applications.push_back(application("Calcurse", {"calcurse", "-D", "my dir"}));
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("calc"));
    QCOMPARE(f.entries(), (QStringList{u"Calculator"_s, u"Calcurse"_s}));
    f.keys(QStringLiteral("DDE"));
    QCOMPARE(f.starter.programStarts.size(), 1u);
    // The arguments reach the starter as a list, with "my dir" still one argument; quotes appear
    // only in the line written for the user.
    QCOMPARE(f.starter.programStarts[0].arguments,
             (std::vector<std::string>{"calcurse", "-D", "my dir"}));
    QVERIFY(f.starter.shellCalls.empty());
    QVERIFY(!f.dialog.isVisible());
    // The line and the history keep what was run.
    QCOMPARE(f.edit()->text(), QStringLiteral("calcurse -D \"my dir\""));
    QCOMPARE(f.history.added, std::vector<std::string>{"calcurse -D \"my dir\""});

    // Next time the application used comes before the others that match.
    QVERIFY(f.open());
    f.edit()->clear();
    QTest::keyClicks(f.edit(), QStringLiteral("calc"));
    // The history now holds a line that begins with "calc" too. It is not listed separately but
    // moves its application to the front, so there are still two entries.
    QCOMPARE(f.entries(), (QStringList{u"Calcurse"_s, u"Calculator"_s}));
}

// Highlighting puts "Calculator" in the line, and the failed start must bring back the typed
// "calc" instead of leaving that name or the application's command there.
void RunLineAssistTest::anApplicationThatFailsLeavesTheTypedLine()
{
    AssistedDialog f;
    QVERIFY(f.open());
    f.starter.result = 2;
    QTest::keyClicks(f.edit(), QStringLiteral("calc"));
    {
        const BoxAnswerer answerer(QMessageBox::Ok);
        f.keys(QStringLiteral("DE"));
        QVERIFY(QTest::qWaitFor([&answerer] { return answerer.answered() == 1; }));
    }
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(f.edit()->text(), QStringLiteral("calc"));
    QVERIFY(f.history.added.empty());
}

void RunLineAssistTest::applicationsShowTheirIconsAtTheRowsHeight()
{
    AssistedDialog f;
    f.applications.applications.push_back(application("Xterm Calculator", {"xcalc"}));
    QVERIFY(f.open());
    QTest::keyClicks(f.edit(), QStringLiteral("x"));
    QCOMPARE(f.entries(), (QStringList{u"Xterm Calculator"_s, u"Xterm Classic"_s, u"xedit"_s,
                                       u"xeyes"_s, u"xterm"_s}));
    // Icons are requested and drawn at the height of the list's font, so they do not make the rows
    // taller.
    const int size = f.popup()->fontMetrics().height();
    QCOMPARE(f.applications.iconSize, size);
    QCOMPARE(f.popup()->iconSize(), QSize(size, size));
    // Each name once; an application without an Icon key asks for none.
    QCOMPARE(f.applications.iconRequests, (std::vector<std::vector<std::string>>{{"missing"}}));
    // Reads the centre pixel of a row's icon. An alpha of 0 needs a real transparent picture: a
    // null icon would give an invalid colour, whose alpha is 255, so the checks below also prove
    // that room is kept.
    const auto colour = [&](int row) {
        const QIcon icon = f.popup()->item(row)->icon();
        return icon.pixmap(size, size).toImage().pixelColor(size / 2, size / 2);
    };
    QCOMPARE(colour(1).alpha(), 0); // not found: room kept, nothing drawn
    QCOMPARE(colour(0).alpha(), 0); // no icon named
    QCOMPARE(colour(2).alpha(), 0);

    // Known icons come from the cache the next time.
    f.keys(QStringLiteral("X"));
    f.edit()->clear();
    QTest::keyClicks(f.edit(), QStringLiteral("calc"));
    QCOMPARE(f.entries(), (QStringList{u"Calculator"_s, u"Xterm Calculator"_s}));
    QCOMPARE(colour(0), QColor(Qt::red));
    f.edit()->clear();
    QTest::keyClicks(f.edit(), QStringLiteral("calc"));
    // The first request was for "missing" and the second for the calculator's icon. Typing "calc"
    // again must not add a third.
    QCOMPARE(f.applications.iconRequests.size(), 2u);
    QCOMPARE(colour(0), QColor(Qt::red));

    // Without applications among them, entries keep no room for icons.
    f.edit()->clear();
    QTest::keyClicks(f.edit(), QStringLiteral("xe"));
    QCOMPARE(f.entries(), (QStringList{u"xedit"_s, u"xeyes"_s}));
    QVERIFY(f.popup()->item(0)->icon().isNull());
}

int main(int argc, char** argv)
{
    // Set before the application object exists, so that code asking for standard locations gets
    // the test folders and not the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    // The tests need this application class and not a plain QApplication, since one of them calls
    // loftbarApp(). That is why main is written out here.
    LoftbarApplication app(argc, argv);
    RunLineAssistTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "run_line_assist_test.moc"
