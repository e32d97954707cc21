/*
 * Drives the calendar window with key and mouse events, then compares the date it holds, its two
 * date labels and the boxes it raised. A Calendar object gives each test a window of its own on a
 * clock the test can set. open() has to succeed before keys are sent, because key() delivers them
 * to whatever widget has the focus. Steps that may raise a modal box run with a BoxAnswerer
 * already in place, which also counts the boxes. Tests with a `_data` partner run once per table
 * row, and act() turns a row's text into one of eight inputs.
 */
#include "bar_fakes.h"
#include "support/box_answerer.h"
#include "ui/application.h"
#include "ui/calendar_window.h"
#include "ui/month_calendar.h"
#include "ui/spin_button.h"
#include "ui/window_scale.h"

#include <QAccessible>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <tuple>
#include <vector>

using namespace loftbar;
using testing_support::BoxAnswerer;

// Needed for CalendarDate to be a column type in QTest::addColumn and QFETCH. The macro has to
// stand outside any namespace and ahead of the first use of the type there.
Q_DECLARE_METATYPE(CalendarDate)

namespace {

// Records the keys that reach a widget.
class KeySpy : public QObject
{
public:
    // The spy does not own the widget. Filters on the application object run before this one, so a
    // key swallowed there leaves no entry here.
    explicit KeySpy(QWidget* watched) { watched->installEventFilter(this); }
    // Qt key codes in order of arrival, without their modifiers.
    std::vector<int> keys;

protected:
    // Takes presses alone: releases and the ShortcutOverride event that Qt sends ahead of a press
    // go by unrecorded, so one keystroke gives one entry.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.push_back(static_cast<QKeyEvent*>(event)->key());
        // False passes the event on to the widget, so watching does not change what the calendar
        // does with it.
        return false;
    }
};

// The calendar window on a clock that says `start` at program start.
struct Calendar
{
    explicit Calendar(const CalendarDate& start = {2026, 12, 21})
    {
        // Set before the window is made, because the window takes its start date from the clock by
        // then: the test that moves the clock before the first opening still expects the earlier
        // date.
        clock.today = start;
        window = std::make_unique<Tcalfrm>(clock, nullptr);
    }

    // Gives null when no child has both this object name and this type. The short helpers below
    // use the result at once, so their names have to match the window's object names exactly.
    template <typename T = QWidget> T* find(const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    MonthCalendar* calen() { return find<MonthCalendar>("calen"); }
    SpinButton* spin(const char* name) { return find<SpinButton>(name); }
    QString mesla() { return find<QLabel>("mesla")->text(); }
    QString nowla() { return find<QLabel>("nowla")->text(); }
    // Read from the calendar control, not from a label, so that a test can check the held date and
    // the shown text separately.
    CalendarDate date() { return calen()->date(); }

    // Shows the window for the first time or again after hiding. False means it did not become
    // active in time; focus and key checks depend on an active window.
    bool open()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get());
    }
    // A key as the user types it: to whatever has the focus.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Null when no widget of this application has the focus; the key then goes to the window
        // itself.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), key, modifiers);
    }
    void clickDay(int day)
    {
        // The day must exist in the month on show. The grid turns it into a row and column, and
        // cellRect() into a place in the control, so no test depends on pixel positions.
        const MonthGrid& grid = calen()->grid();
        const QRect cell = calen()->cellRect(grid.rowOf(day), grid.columnOf(day));
        QTest::mouseClick(calen(), Qt::LeftButton, {}, cell.center());
    }
    // One of the eight ways of changing the month or the year.
    void act(const QString& how)
    {
        // The spins run like a list read downwards: up goes to the earlier month or year, down to
        // the later one. Up on 15 March 2026 gives 15 February.
        if (how == QLatin1String("month up"))
            QTest::mouseClick(spin("monspb")->upButton(), Qt::LeftButton);
        else if (how == QLatin1String("month down"))
            QTest::mouseClick(spin("monspb")->downButton(), Qt::LeftButton);
        else if (how == QLatin1String("year up"))
            QTest::mouseClick(spin("yearspb")->upButton(), Qt::LeftButton);
        else if (how == QLatin1String("year down"))
            QTest::mouseClick(spin("yearspb")->downButton(), Qt::LeftButton);
        else {
            // With Close focused, the first Shift+arrow would merely move the focus to the
            // calendar and leave the date alone, so the calendar gets the focus first.
            calen()->setFocus();
            // Whatever matches no earlier name ends as the right arrow, so a new data row has to
            // use one of the eight spellings exactly.
            const Qt::Key arrow = how == QLatin1String("shift+up")     ? Qt::Key_Up
                                  : how == QLatin1String("shift+down") ? Qt::Key_Down
                                  : how == QLatin1String("shift+left") ? Qt::Key_Left
                                                                       : Qt::Key_Right;
            key(arrow, Qt::ShiftModifier);
        }
    }

    // Declared ahead of the window that is built on it. Members are destroyed in reverse order, so
    // the clock outlives the window.
    FixedClock clock;
    std::unique_ptr<Tcalfrm> window;
};

// Expected label text, made with the program's own formatting. The tests with literal texts such
// as "21 December 2026" pin the format itself.
QString line(const CalendarDate& date)
{
    return QString::fromStdString(dateLine(date));
}

} // namespace

// QTest runs the private slots in the order of declaration, taking a slot ending in `_data` as the
// table for its namesake. Every test builds its own window, so no date carries over from one to
// the next.
class CalenuTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The error box is expected to bear this application
    // title.
    void init() { loftbarApp()->setTitle(QStringLiteral("12 kB free")); }
    void controlsAreLaidOutScaled_data();
    void controlsAreLaidOutScaled();
    void longTextsFitTheirPlaces();
    void closeIsTheOnlyTabStopAndAccessLettersAttachToNothing();
    void firstOpeningShowsTheStartDateInBothLabels();
    void clickedDayShowsInMeslaUntilReopened();
    void monthAndYearChange_data();
    void monthAndYearChange();
    void refusedDateShowsTheErrorBoxAndChangesNothing_data();
    void refusedDateShowsTheErrorBoxAndChangesNothing();
    void calendarArrowsStayOnTheMonthsDays();
    void keysWithShiftNeverReachTheCalendar();
    void arrowsOnCloseMoveTheFocusFirst();
    void focusedSpinTakesUpAndDown();
    void enterAndEscapeLeaveTheWindowOpen();
    void closingKeepsTheDateAndTheFocus();
    void heldSpinRepeatsUntilADateIsRefused();
    void screenReadersReadTheDayCells();
    void theFocusedCalendarShowsAFocusFrame();
    void spinControlsAreSpinButtonsWithTheirValue();
};

// Places are in unscaled units; the test scales them before comparing. An empty hint means that
// the control must have no tooltip.
void CalenuTest::controlsAreLaidOutScaled_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("hint");
    QTest::newRow("calen") << "calen" << QRect(8, 32, 240, 120) << "use arrows / shift  + arrows";
    QTest::newRow("monspb") << "monspb" << QRect(8, 160, 20, 25) << "shift Up/Down";
    QTest::newRow("yearspb") << "yearspb" << QRect(80, 160, 20, 25) << "shift Left/Right";
    QTest::newRow("btnko") << "btnko" << QRect(176, 160, 73, 25) << "close calendar";
    QTest::newRow("lames") << "lames" << QRect(32, 165, 40, 16) << QString();
    QTest::newRow("larok") << "larok" << QRect(104, 165, 31, 16) << QString();
}

void CalenuTest::controlsAreLaidOutScaled()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, hint);
    Calendar f;
    // Taken from the window's own screen, so the same table holds at whatever scale the test
    // machine uses.
    const WindowScale scale = WindowScale::ofScreenOf(f.window.get());
    QWidget* control = f.find(name.toLatin1().constData());
    QVERIFY(control);
    // Checked before the window is shown: the controls have to be made and placed by the
    // constructor already.
    QCOMPARE(control->geometry(), scale(place));
    QCOMPARE(control->toolTip(), hint);
    QCOMPARE(f.window->size(), scale(QSize(257, 193)));
    QCOMPARE(f.window->font().pixelSize(), scale(13));
    // The date labels start where the table puts them and fit their text,
    // which they are fitted to when the window first opens.
    QVERIFY(f.open());
    const auto* mesla = f.find<QLabel>("mesla");
    QCOMPARE(mesla->pos(), QPoint(scale(8), scale(8)));
    QCOMPARE(mesla->size(), mesla->sizeHint());
    QCOMPARE(f.find<QLabel>("nowla")->pos(), QPoint(scale(128), scale(8)));
}

void CalenuTest::longTextsFitTheirPlaces()
{
    // The substitute faces are wider than the old ones.
    Calendar f({2026, 9, 28});
    // A two-digit day in September, the longest month name, makes about the widest text the labels
    // get, and on the first opening both show it.
    QVERIFY(f.open());
    const auto* mesla = f.find<QLabel>("mesla");
    const auto* nowla = f.find<QLabel>("nowla");
    QCOMPARE(nowla->text(), QStringLiteral("28 September 2026"));
    // right() is the last pixel inside the label. Unscaled, mesla starts at 8 and nowla at 128, so
    // mesla may be 120 wide: its right() is then 127, just short of 128.
    QVERIFY(mesla->geometry().right() < nowla->x());
    QVERIFY(nowla->geometry().right() < f.window->width());
    // The plain words are measured, because the label's own text can hold markup, as in
    // "<u>M</u>onth", which would count as extra width.
    for (const auto& [name, text] : {std::pair{"lames", "Month"}, std::pair{"larok", "Year"}}) {
        const auto* label = f.find<QLabel>(name);
        QVERIFY(QFontMetrics(label->font()).horizontalAdvance(QLatin1String(text)) <=
                label->width());
    }
}

void CalenuTest::closeIsTheOnlyTabStopAndAccessLettersAttachToNothing()
{
    Calendar f;
    QVERIFY(f.open());
    auto* btnko = f.find<QPushButton>("btnko");
    QCOMPARE(QApplication::focusWidget(), btnko);
    QCOMPARE(btnko->text(), QStringLiteral("&Close"));
    QVERIFY(!btnko->isDefault() && !btnko->autoDefault());
    // These policies keep the three controls out of the Tab order. They do not stop setFocus(),
    // which other tests use to put the focus there.
    QCOMPARE(f.calen()->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(f.spin("monspb")->focusPolicy(), Qt::NoFocus);
    QCOMPARE(f.spin("yearspb")->focusPolicy(), Qt::NoFocus);
    // With a single tab stop, Tab comes round to the button it started from.
    f.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), btnko);

    for (const char* name : {"lames", "larok"}) {
        auto* label = f.find<QLabel>(name);
        QVERIFY(!label->buddy());
        QVERIFY(!label->text().contains(QLatin1Char('&')));
    }
    // The underline comes from rich text instead of an ampersand, so it looks like an access
    // letter without being one. The accessible name gives screen readers the word without the
    // markup.
    QCOMPARE(f.find<QLabel>("lames")->text(), QStringLiteral("<u>M</u>onth"));
    QCOMPARE(f.find<QLabel>("larok")->accessibleName(), QStringLiteral("Year"));
    // Alt with the underlined letters must move neither the focus nor the date.
    f.key(Qt::Key_M, Qt::AltModifier);
    f.key(Qt::Key_Y, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), btnko);
    QCOMPARE(f.date(), (CalendarDate{2026, 12, 21}));
}

void CalenuTest::firstOpeningShowsTheStartDateInBothLabels()
{
    Calendar f({2026, 12, 21});
    // Until the first opening the label still holds its own object name as text.
    QCOMPARE(f.mesla(), QStringLiteral("mesla"));
    // Opened two days after the program started.
    f.clock.today = {2026, 12, 23};
    // The clock now says the 23rd, yet both labels must show the 21st: the date is the one at
    // program start, not the one at opening.
    QVERIFY(f.open());
    QCOMPARE(f.mesla(), QStringLiteral("21 December 2026"));
    QCOMPARE(f.nowla(), QStringLiteral("21 December 2026"));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Calendar"));
}

void CalenuTest::clickedDayShowsInMeslaUntilReopened()
{
    Calendar f({2026, 12, 21});
    QVERIFY(f.open());
    f.clickDay(5);
    QCOMPARE(f.mesla(), QStringLiteral("5 December 2026"));
    // mesla follows the selection at once, while nowla keeps the date the window was opened with.
    // Hiding and showing the window brings nowla up to the 5th.
    QCOMPARE(f.nowla(), QStringLiteral("21 December 2026"));
    // Blank cells and the headings select nothing.
    QTest::mouseClick(f.calen(), Qt::LeftButton, {}, f.calen()->cellRect(0, 3).center());
    // Row 0 of cellRect() is the headings, so the weeks are rows 1 to 6. December 2026 has its 1st
    // in row 1, column 1, which would make row 6, column 6 day 41: a blank cell.
    QTest::mouseClick(f.calen(), Qt::LeftButton, {}, f.calen()->cellRect(6, 6).center());
    QCOMPARE(f.date(), (CalendarDate{2026, 12, 5}));
    f.window->hide();
    QVERIFY(f.open());
    QCOMPARE(f.mesla(), QStringLiteral("5 December 2026"));
    QCOMPARE(f.nowla(), QStringLiteral("5 December 2026"));
}

// The first eight rows take each input once from 15 March 2026. The other five sit at a limit,
// where the result equals the start.
void CalenuTest::monthAndYearChange_data()
{
    QTest::addColumn<CalendarDate>("start");
    QTest::addColumn<QString>("how");
    QTest::addColumn<CalendarDate>("result");
    const CalendarDate march15{2026, 3, 15};
    QTest::newRow("month spin up goes back") << march15 << "month up" << CalendarDate{2026, 2, 15};
    QTest::newRow("month spin down goes on")
        << march15 << "month down" << CalendarDate{2026, 4, 15};
    QTest::newRow("year spin up goes back") << march15 << "year up" << CalendarDate{2025, 3, 15};
    QTest::newRow("year spin down goes on") << march15 << "year down" << CalendarDate{2027, 3, 15};
    QTest::newRow("shift+up") << march15 << "shift+up" << CalendarDate{2026, 2, 15};
    QTest::newRow("shift+down") << march15 << "shift+down" << CalendarDate{2026, 4, 15};
    QTest::newRow("shift+left") << march15 << "shift+left" << CalendarDate{2025, 3, 15};
    QTest::newRow("shift+right") << march15 << "shift+right" << CalendarDate{2027, 3, 15};
    // The month does not carry into the year: going back from 10 January 2026 stays there and does
    // not reach December 2025.
    const CalendarDate january{2026, 1, 10};
    const CalendarDate december{2026, 12, 10};
    QTest::newRow("no month before January") << january << "month up" << january;
    QTest::newRow("shift+up in January") << january << "shift+up" << january;
    QTest::newRow("no month after December") << december << "month down" << december;
    QTest::newRow("shift+down in December") << december << "shift+down" << december;
    // Year 1 is the lowest, and going below it is ignored silently. Going above 9999 raises a box,
    // so that case is in the table of refused dates.
    QTest::newRow("no year 0") << CalendarDate{1, 5, 5} << "year up" << CalendarDate{1, 5, 5};
}

void CalenuTest::monthAndYearChange()
{
    QFETCH(CalendarDate, start);
    QFETCH(QString, how);
    QFETCH(CalendarDate, result);
    Calendar f(start);
    QVERIFY(f.open());
    // In place before the input, so that a box raised against expectation would be counted by the
    // last check.
    BoxAnswerer boxes(QMessageBox::Ok);
    f.act(how);
    QCOMPARE(f.date(), result);
    QCOMPARE(f.mesla(), line(result));
    QCOMPARE(f.nowla(), line(start));
    // A value outside the calendar is ignored without a word.
    QCOMPARE(boxes.answered(), 0);
}

// `tried` is the date the box must name. `afterDay28` is what the same input gives once the 28th
// is selected, a day that every month has.
void CalenuTest::refusedDateShowsTheErrorBoxAndChangesNothing_data()
{
    QTest::addColumn<CalendarDate>("start");
    QTest::addColumn<QString>("how");
    QTest::addColumn<CalendarDate>("afterDay28");
    QTest::addColumn<QString>("tried");
    // Keeping day 31 while going from January to February asks for 31 February, which is refused.
    // From 28 January the same step gives 28 February.
    QTest::newRow("31 January, month spin down")
        << CalendarDate{2026, 1, 31} << "month down" << CalendarDate{2026, 2, 28}
        << "Tried the date 31 February 2026";
    QTest::newRow("31 January, shift+down")
        << CalendarDate{2026, 1, 31} << "shift+down" << CalendarDate{2026, 2, 28}
        << "Tried the date 31 February 2026";
    QTest::newRow("31 March, shift+up")
        << CalendarDate{2026, 3, 31} << "shift+up" << CalendarDate{2026, 2, 28}
        << "Tried the date 31 February 2026";
    // 2024 is a leap year and 2025 is not, so a step of one year is enough to lose the 29th.
    QTest::newRow("29 February 2024, year spin down")
        << CalendarDate{2024, 2, 29} << "year down" << CalendarDate{2025, 2, 28}
        << "Tried the date 29 February 2025";
    QTest::newRow("29 February 2024, year spin up")
        << CalendarDate{2024, 2, 29} << "year up" << CalendarDate{2023, 2, 28}
        << "Tried the date 29 February 2023";
    QTest::newRow("29 February 2024, shift+right")
        << CalendarDate{2024, 2, 29} << "shift+right" << CalendarDate{2025, 2, 28}
        << "Tried the date 29 February 2025";
    // Here the year is what is refused, so no other day would help. The test returns before it
    // reads the third column, which just fills the row.
    QTest::newRow("year 9999, year spin down")
        << CalendarDate{9999, 12, 31} << "year down" << CalendarDate{9999, 12, 31}
        << "Tried the date 31 December 10000";
}

void CalenuTest::refusedDateShowsTheErrorBoxAndChangesNothing()
{
    QFETCH(CalendarDate, start);
    QFETCH(QString, how);
    QFETCH(CalendarDate, afterDay28);
    QFETCH(QString, tried);
    Calendar f(start);
    QVERIFY(f.open());
    BoxAnswerer boxes(QMessageBox::Ok);
    f.act(how);
    QCOMPARE(boxes.answered(), 1);
    QCOMPARE(boxes.seen().text, QStringLiteral("Invalid argument to date encode."));
    QCOMPARE(boxes.seen().informativeText, tried);
    QCOMPARE(boxes.seen().title, QStringLiteral("12 kB free"));
    QCOMPARE(boxes.seen().icon, QMessageBox::Critical);
    // The day is never shortened to fit; both labels keep their texts.
    QCOMPARE(f.date(), start);
    QCOMPARE(f.mesla(), line(start));
    QCOMPARE(f.nowla(), line(start));
    // The window is active again, and a day that fits goes through.
    QTRY_COMPARE(QApplication::activeWindow(), f.window.get());
    // At year 9999 the same input would be refused from the 28th too, so the second half does not
    // apply.
    if (start.year == 9999)
        return;
    f.clickDay(28);
    f.act(how);
    QCOMPARE(f.date(), afterDay28);
    QCOMPARE(f.mesla(), line(afterDay28));
    // Still one box in all: the second attempt went through without another.
    QCOMPARE(boxes.answered(), 1);
}

void CalenuTest::calendarArrowsStayOnTheMonthsDays()
{
    // March 2026: the 1st, a Sunday, alone in the first week.
    Calendar f({2026, 3, 15});
    QVERIFY(f.open());
    f.calen()->setFocus();
    f.key(Qt::Key_Up);
    QCOMPARE(f.date().day, 8);
    f.key(Qt::Key_Right); // the 8th ends its row: no wrap to the 9th
    QCOMPARE(f.date().day, 8);
    f.key(Qt::Key_Up); // onto the 1st, in the same column
    QCOMPARE(f.date().day, 1);
    f.key(Qt::Key_Up);   // the headings
    f.key(Qt::Key_Left); // a blank cell
    QCOMPARE(f.date().day, 1);
    // Down from the 1st is the 8th and left of that the 7th. Ending there shows that the two
    // refused keys before had left the selection on the 1st.
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Left);
    QCOMPARE(f.date().day, 7);
    QCOMPARE(f.mesla(), QStringLiteral("7 March 2026"));
    QCOMPARE(f.nowla(), QStringLiteral("15 March 2026"));
}

void CalenuTest::keysWithShiftNeverReachTheCalendar()
{
    Calendar f({2026, 3, 15});
    QVERIFY(f.open());
    f.calen()->setFocus();
    KeySpy spy(f.calen());
    const std::vector<int> keys{Qt::Key_Home, Qt::Key_PageDown, Qt::Key_A};
    for (const int k : keys)
        f.key(static_cast<Qt::Key>(k));
    // First the same keys without Shift, to prove that the spy does hear them. Otherwise an empty
    // list later on would prove nothing.
    QCOMPARE(spy.keys, keys);

    spy.keys.clear();
    for (const int k : keys)
        f.key(static_cast<Qt::Key>(k), Qt::ShiftModifier);
    f.key(Qt::Key_B); // the sentinel
    // B alone in the list means that the spy was still listening while the three Shift keys were
    // kept from the calendar.
    QCOMPARE(spy.keys, std::vector<int>{Qt::Key_B});
    QCOMPARE(f.date(), (CalendarDate{2026, 3, 15}));
}

void CalenuTest::arrowsOnCloseMoveTheFocusFirst()
{
    Calendar f({2026, 3, 15});
    QVERIFY(f.open());
    auto* btnko = f.find<QPushButton>("btnko");
    QCOMPARE(QApplication::focusWidget(), btnko);
    // The first Shift+Down is spent on moving the focus from Close to the calendar, and the date
    // stays. The second, sent to the calendar, goes on to April.
    f.key(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), f.calen());
    QCOMPARE(f.date(), (CalendarDate{2026, 3, 15}));
    f.key(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(f.date(), (CalendarDate{2026, 4, 15}));

    // Forward round to the calendar, back to the year spin.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* to;
    } moves[] = {{Qt::Key_Right, Qt::NoModifier, f.calen()},
                 {Qt::Key_Down, Qt::NoModifier, f.calen()},
                 {Qt::Key_Up, Qt::NoModifier, f.spin("yearspb")},
                 {Qt::Key_Left, Qt::ShiftModifier, f.spin("yearspb")}};
    // Each move takes the focus away from Close, so it is put back every time. The date check
    // after the loop covers all four moves together.
    for (const auto& move : moves) {
        btnko->setFocus();
        f.key(move.key, move.modifiers);
        QCOMPARE(QApplication::focusWidget(), move.to);
    }
    QCOMPARE(f.date(), (CalendarDate{2026, 4, 15}));
    // Tab goes on as usual, to the one tab stop.
    f.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), btnko);
    f.calen()->setFocus();
    // Shift+Tab arrives in Qt as Backtab with Shift. Other Shift keys are kept from the calendar,
    // but this one must still move the focus.
    f.key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), btnko);
}

void CalenuTest::focusedSpinTakesUpAndDown()
{
    Calendar f({2026, 3, 15});
    QVERIFY(f.open());
    // setFocus() works although the spin's policy is NoFocus, which rules out focus by Tab and by
    // click.
    f.spin("yearspb")->setFocus();
    f.key(Qt::Key_Up);
    QCOMPARE(f.date(), (CalendarDate{2025, 3, 15}));
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Down);
    // Up had gone to 2025, so two steps down pass 2026 and end in 2027.
    QCOMPARE(f.date(), (CalendarDate{2027, 3, 15}));
    // Left and right do nothing on a focused spin: they change no date and do not pass the focus
    // on.
    f.key(Qt::Key_Left);
    f.key(Qt::Key_Right);
    QCOMPARE(f.date(), (CalendarDate{2027, 3, 15}));
    QCOMPARE(QApplication::focusWidget(), f.spin("yearspb"));
    // Shift+arrows are the window's, also here.
    f.key(Qt::Key_Up, Qt::ShiftModifier);
    // The year spin has the focus, yet the month changes, from March to February.
    QCOMPARE(f.date(), (CalendarDate{2027, 2, 15}));
    f.spin("monspb")->setFocus();
    f.key(Qt::Key_Down);
    QCOMPARE(f.date(), (CalendarDate{2027, 3, 15}));
    QCOMPARE(f.mesla(), QStringLiteral("15 March 2027"));
}

void CalenuTest::enterAndEscapeLeaveTheWindowOpen()
{
    Calendar f;
    QVERIFY(f.open());
    // The cast gives both entries the same type, which the braced list needs. The two cases are
    // the calendar and the Close button.
    for (QWidget* focus : {static_cast<QWidget*>(f.calen()), f.find("btnko")}) {
        focus->setFocus();
        // Return is the main key and Enter the one on the keypad. With autoDefault on, Close would
        // take either as a click and hide the window; another test checks that it is off.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            f.key(key);
        QVERIFY(f.window->isVisible());
    }
    QCOMPARE(f.date(), (CalendarDate{2026, 12, 21}));
}

void CalenuTest::closingKeepsTheDateAndTheFocus()
{
    Calendar f;
    QVERIFY(f.open());
    f.clickDay(24);
    QCOMPARE(QApplication::focusWidget(), f.calen());
    // The close box hides it; the next show sets no focus of its own.
    f.window->close();
    QVERIFY(f.window->isHidden());
    QVERIFY(f.open());
    QCOMPARE(QApplication::focusWidget(), f.calen());
    // Reopening brings nowla to the date that was clicked before the window was closed.
    QCOMPARE(f.nowla(), QStringLiteral("24 December 2026"));
    QTest::mouseClick(f.find("btnko"), Qt::LeftButton);
    QVERIFY(f.window->isHidden());
    QCOMPARE(f.date(), (CalendarDate{2026, 12, 24}));
}

void CalenuTest::heldSpinRepeatsUntilADateIsRefused()
{
    Calendar f({2026, 7, 31});
    QVERIFY(f.open());
    BoxAnswerer boxes(QMessageBox::Ok);
    // The real button inside the spin is used, because the press has to be held and its repeat
    // settings read.
    QAbstractButton* down = f.spin("monspb")->downButton();
    QCOMPARE(down->autoRepeatDelay(), 400);
    QCOMPARE(down->autoRepeatInterval(), 100);
    // 31 August, then 31 September is refused and the repetition ends.
    QTest::mousePress(down, Qt::LeftButton);
    // QTRY_COMPARE keeps the event loop running while it waits, which lets the repeat timer fire
    // with the mouse button still held.
    QTRY_COMPARE(boxes.answered(), 1);
    QCOMPARE(f.date(), (CalendarDate{2026, 8, 31}));
    // The refusal has to let the button up by itself; the mouse has not been released yet.
    QVERIFY(!down->isDown());
    // Three repeat intervals later, still no second box and no change.
    int ticks = 0;
    QTimer sentinel;
    QObject::connect(&sentinel, &QTimer::timeout, &sentinel, [&ticks] { ++ticks; });
    sentinel.start(100);
    QTRY_COMPARE(ticks, 3);
    // The button is already up at this point, and the checks after it show that the release adds
    // no further step.
    QTest::mouseRelease(down, Qt::LeftButton);
    QCOMPARE(boxes.answered(), 1);
    QCOMPARE(f.date(), (CalendarDate{2026, 8, 31}));
}

void CalenuTest::screenReadersReadTheDayCells()
{
    Calendar f({2026, 12, 21});
    QVERIFY(f.open());
    QAccessibleInterface* calendar = QAccessible::queryAccessibleInterface(f.calen());
    QVERIFY(calendar);
    QCOMPARE(calendar->role(), QAccessible::Table);
    QCOMPARE(calendar->text(QAccessible::Description),
             QStringLiteral("use arrows / shift  + arrows"));
    QAccessibleTableInterface* table = calendar->tableInterface();
    QVERIFY(table);
    // Six week rows: the headings are not counted here, unlike in cellRect(), where they are row
    // 0. Table row 3 is therefore row 4 there.
    QCOMPARE(table->rowCount(), 6);
    QCOMPARE(table->columnCount(), 7);

    // December 2026 starts on a Tuesday: the 21st is the Monday of week 4.
    QAccessibleInterface* held = table->cellAt(3, 0);
    // The whole date: a month or year later, the name says something new.
    QCOMPARE(held->text(QAccessible::Name), QStringLiteral("21 December 2026"));
    QVERIFY(held->state().selected);
    QCOMPARE(held->tableCellInterface()->rowIndex(), 3);
    QCOMPARE(held->tableCellInterface()->columnIndex(), 0);
    QCOMPARE(held->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
             QStringLiteral("Mon"));
    // This Monday belongs to November, so its cell has neither a name nor a selectable state.
    QAccessibleInterface* blank = table->cellAt(0, 0);
    QCOMPARE(blank->text(QAccessible::Name), QString());
    QVERIFY(!blank->state().selectable);

    f.calen()->setFocus();
    f.key(Qt::Key_Right);
    // The interface fetched earlier is asked again, so its state must be worked out at each call
    // and not stored when it was made.
    QVERIFY(!held->state().selected);
    QAccessibleInterface* next = table->cellAt(3, 1);
    QCOMPARE(next->text(QAccessible::Name), QStringLiteral("22 December 2026"));
    QVERIFY(next->state().selected && next->state().focused);
    // Compared as pointers: focusChild() and cellAt() have to hand out the same interface object
    // for the same cell.
    QCOMPARE(calendar->focusChild(), next);
    QCOMPARE(QAccessible::queryAccessibleInterface(f.find("mesla"))->text(QAccessible::Name),
             QStringLiteral("22 December 2026"));
}

void CalenuTest::spinControlsAreSpinButtonsWithTheirValue()
{
    Calendar f({2026, 3, 15});
    QVERIFY(f.open());
    // Both rows work on one window, so the second starts where the first ended: March goes to
    // April 2026, then the year goes to 2027 with April kept.
    const std::tuple<const char*, int, CalendarDate> spins[] = {{"monspb", 3, {2026, 4, 15}},
                                                                {"yearspb", 2026, {2027, 4, 15}}};
    for (const auto& [name, value, afterIncrease] : spins) {
        QAccessibleInterface* spin = QAccessible::queryAccessibleInterface(
            f.window->findChild<QWidget*>(QLatin1String(name)));
        QVERIFY2(spin, name);
        QCOMPARE(spin->role(), QAccessible::SpinBox);
        QCOMPARE(spin->valueInterface()->currentValue().toInt(), value);
        // "Increase" goes forward, as the down button does.
        QVERIFY(spin->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::increaseAction()));
        spin->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        // Waits, so that the action may take effect after doAction() has returned.
        QTRY_COMPARE(f.date(), afterIncrease);
        QCOMPARE(spin->valueInterface()->currentValue().toInt(),
                 QLatin1String(name) == QLatin1String("monspb") ? 4 : 2027);
    }
}

void CalenuTest::theFocusedCalendarShowsAFocusFrame()
{
    Calendar f({2026, 3, 15});
    QVERIFY(f.open());
    MonthCalendar* calen = f.calen();
    const MonthGrid& grid = calen->grid();
    const QRect cell = calen->cellRect(grid.rowOf(15), grid.columnOf(15));
    // The focus starts on Close; a click gives the calendar the focus.
    QVERIFY(!calen->hasFocus());
    // The 15th is selected before and after the click, so the focus is what sets the two pictures
    // apart.
    const QImage unfocused = calen->grab(cell).toImage();
    QTest::mouseClick(calen, Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY(calen->hasFocus());
    const QImage focused = calen->grab(cell).toImage();
    // The frame lies on the highlighted day, away from its number.
    const QColor highlight = calen->palette().color(QPalette::Active, QPalette::Highlight);
    int framePixels = 0;
    // Walks along one line of pixels near the cell's top, counting those not in the highlight
    // colour. Unscaled, a column is about 34 pixels wide, so more than 8 must differ; a few stray
    // pixels do not pass for a frame.
    for (int x = 0; x < cell.width(); ++x)
        framePixels += QColor(focused.pixel(x, 2)) != highlight;
    QVERIFY2(framePixels > cell.width() / 4, qPrintable(QString::number(framePixels)));
    QVERIFY(focused != unfocused);
}

int main(int argc, char** argv)
{
    // Has to exist before any widget is made, and init() reaches it through loftbarApp().
    LoftbarApplication app(argc, argv);
    CalenuTest test;
    // The result is the number of failed tests, so the program exits with 0 when all of them pass.
    return QTest::qExec(&test, argc, argv);
}

#include "calendar_window_test.moc"
