/*
 * Checks a window that shows font names in a list and in a grid, with one selection kept in step
 * between the two. Preview builds the window from settings and a function that supplies the names;
 * its control pointers stay null until open() has shown the window. Double-clicking the list
 * switches the grid's rows between names and sample text, and the check box shows or hides the
 * grid. A hidden grid still follows the selection and the switching, so most of its content is
 * read from the model, not from the screen.
 */
#include "core/settings.h"
#include "ui/application.h"
#include "ui/font_preview_window.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

using namespace loftbar;

namespace {

// Under a case-sensitive order "Gamma" would come before "alpha2".
const QStringList screenFonts = {QStringLiteral("beta"), QStringLiteral("Gamma"),
                                 QStringLiteral("Alpha"), QStringLiteral("alpha2")};
// The order the window must bring screenFonts into. Row numbers in the tests refer to it: 0 is
// Alpha, 2 is beta, 3 is Gamma.
const QStringList sorted = {QStringLiteral("Alpha"), QStringLiteral("alpha2"),
                            QStringLiteral("beta"), QStringLiteral("Gamma")};

// The window and its controls, found by their names.
struct Preview
{
    // `show` is the starting state of the check box and so picks the layout: the grid beside the
    // list, or the list alone in columns.
    explicit Preview(bool show, const QStringList& fonts = screenFonts,
                     const std::string& sample = "Sample")
    {
        TBarSettings settings;
        settings.FontsShow = show;
        settings.FontsSample = sample;
        // The lambda holds its own copy of the names, so the window can ask for them after the
        // caller's list is gone.
        form = std::make_unique<Tfform>(
            settings, [fonts] { return fonts; }, nullptr);
    }

    bool open()
    {
        form->show();
        form->activateWindow();
        // The controls are made at the first show.
        grid = form->findChild<QTableView*>(QStringLiteral("StringGrid1"));
        // Looked up again at each opening. A missing control makes open() return false, so a test
        // that has passed QVERIFY(open()) can use the pointers unchecked.
        esampl = form->findChild<QLineEdit*>(QStringLiteral("esampl"));
        bsampl = form->findChild<QCheckBox*>(QStringLiteral("bsampl"));
        bolist = form->findChild<QListWidget*>(QStringLiteral("bolist"));
        fcloseb = form->findChild<QPushButton*>(QStringLiteral("fcloseb"));
        lname = form->findChild<QLabel*>(QStringLiteral("lname"));
        lsampl = form->findChild<QLabel*>(QStringLiteral("lsampl"));
        return grid && esampl && bsampl && bolist && fcloseb && lname && lsampl &&
               QTest::qWaitForWindowActive(form.get());
    }

    // Reads the model, which works for a hidden grid as well.
    QStringList cells() const
    {
        QStringList texts;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            texts << grid->model()->index(row, 0).data().toString();
        return texts;
    }

    QStringList entries() const
    {
        QStringList texts;
        for (int row = 0; row < bolist->count(); ++row)
            texts << bolist->item(row)->text();
        return texts;
    }

    // The default point lies below the four entries, so it hits none of them and leaves the
    // selection alone. The event goes to the viewport, where item views take their mouse input.
    void doubleClickList(QPoint where = {20, 330})
    {
        QTest::mouseDClick(bolist->viewport(), Qt::LeftButton, {}, where);
    }

    std::unique_ptr<Tfform> form;
    // This pointer and those after it belong to the window and are null before open().
    QTableView* grid = nullptr;
    QLineEdit* esampl = nullptr;
    QCheckBox* bsampl = nullptr;
    QListWidget* bolist = nullptr;
    QPushButton* fcloseb = nullptr;
    QLabel* lname = nullptr;
    QLabel* lsampl = nullptr;
};

} // namespace

class FontPreviewTest : public QObject
{
    Q_OBJECT

private slots:
    void firstOpening_data();
    void firstOpening();
    void gridDrawsTheCurrentRowSelectedToItsEdge();
    void doubleClickSwitchesRows_data();
    void doubleClickSwitchesRows();
    void editedSampleReachesTheGridTwoDoubleClicksLater();
    void selectionFollowsBothWays_data();
    void selectionFollowsBothWays();
    void tabMovesBetweenGridRowsAndWraps();
    void reopeningKeepsSelectionModeTextAndFocus();
    void typedSampleKeeps255Characters();
    void enterAndEscapeLeaveTheWindowOpen();
    void accessKeysToggleTheBoxAndClose();
    void emptyFontList();
    void tenThousandOddNames();
    void aLongNameEndsInAnEllipsisWithinItsColumn();
    void hiddenGridCellsAreNotOnScreenForScreenReaders();
};

// Alone, the list is 411 wide in a window of 431. With the grid beside it, 181 is left.
void FontPreviewTest::firstOpening_data()
{
    QTest::addColumn<bool>("show");
    QTest::addColumn<int>("listWidth");
    QTest::addColumn<bool>("columns");
    QTest::newRow("list in columns") << false << 411 << true;
    QTest::newRow("grid beside the list") << true << 181 << false;
}

void FontPreviewTest::firstOpening()
{
    QFETCH(bool, show);
    QFETCH(int, listWidth);
    QFETCH(bool, columns);
    Preview preview(show);
    // The size is fixed before the first show, although the controls are not made until then.
    QCOMPARE(preview.form->size(), QSize(431, 436));
    QVERIFY(preview.open());

    QCOMPARE(preview.bsampl->isChecked(), show);
    QCOMPARE(preview.grid->isVisible(), show);
    QCOMPARE(preview.bolist->width(), listWidth);
    QCOMPARE(preview.bolist->isWrapping(), columns);
    // Two columns of 205 make 410, which goes into the list's width of 411.
    if (columns)
        QCOMPARE(preview.bolist->gridSize().width(), 205);
    QCOMPARE(preview.entries(), sorted);
    QCOMPARE(preview.cells(), sorted);
    QCOMPARE(preview.bolist->currentRow(), 0);
    // The grid has a current row from the start, even while it is hidden.
    QCOMPARE(preview.grid->currentIndex().row(), 0);
    QCOMPARE(preview.grid->columnWidth(0), 382);
    QCOMPARE(preview.grid->rowHeight(0), 24);
    QCOMPARE(preview.lname->text(), QStringLiteral("Alpha"));
    QCOMPARE(preview.lsampl->text(), QStringLiteral("Sample"));
    // Compares the family asked for, not the face the system finds for it, so no font called Alpha
    // has to be installed.
    QCOMPARE(preview.lsampl->font().families(), QStringList{QStringLiteral("Alpha")});
    QCOMPARE(preview.lsampl->font().pixelSize(), 24);
    QCOMPARE(preview.esampl->text(), QStringLiteral("Sample"));
    QCOMPARE(QApplication::focusWidget(), preview.bolist);
}

void FontPreviewTest::gridDrawsTheCurrentRowSelectedToItsEdge()
{
    Preview preview(true);
    QVERIFY(preview.open());
    // The viewport holds just the cells, so row 0 starts at y 0 in the picture.
    QWidget* cells = preview.grid->viewport();
    const QPalette& palette = preview.grid->palette();
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    // Dots of the focus frame along the current cell's top edge.
    const auto framed = [&](const QImage& image) {
        int dots = 0;
        for (int x = 0; x < cells->width(); ++x)
            dots += image.pixelColor(x, 0) != highlight;
        return dots;
    };
    // Row 0 is current from the first show, so it is drawn as selected; every
    // row runs on past the grid's right edge.
    QImage image = cells->grab().toImage();
    const int right = cells->width() - 1;
    QCOMPARE(image.pixelColor(right, 2), highlight);
    // Rows are 24 high, so y 26 is two pixels into row 1, which is not selected and has the plain
    // background.
    QCOMPARE(image.pixelColor(right, 24 + 2), palette.color(QPalette::Active, QPalette::Base));
    // The list has the focus after opening, so the grid must show its row selected but without a
    // frame.
    QCOMPARE(framed(image), 0);

    preview.grid->setFocus();
    image = cells->grab().toImage();
    // The frame is dotted, so part of the top line keeps the highlight colour. A quarter of the
    // width is enough to tell a frame from stray pixels.
    QVERIFY(framed(image) > cells->width() / 4);
}

void FontPreviewTest::doubleClickSwitchesRows_data()
{
    QTest::addColumn<bool>("show");
    QTest::newRow("grid shown") << true;
    QTest::newRow("grid hidden") << false;
}

void FontPreviewTest::doubleClickSwitchesRows()
{
    QFETCH(bool, show);
    Preview preview(show);
    QVERIFY(preview.open());
    // Below the entries: anywhere in the list counts.
    preview.doubleClickList();
    // One sample row for each of the four fonts. The data row with the grid hidden expects the
    // same.
    QCOMPARE(preview.cells(), QStringList(4, QStringLiteral("Sample")));
    preview.doubleClickList(preview.bolist->visualItemRect(preview.bolist->item(0)).center());
    QCOMPARE(preview.cells(), sorted);
    // The first click of a double-click on an entry selects it.
    QCOMPARE(preview.bolist->currentRow(), 0);

    // Checking the box afterwards shows what the hidden grid was given.
    preview.doubleClickList();
    // Turns the box to the opposite of its starting state, so one data row reveals the grid and
    // the other hides it. The rows must be the same either way.
    preview.bsampl->setChecked(!show);
    QCOMPARE(preview.grid->isVisible(), !show);
    QCOMPARE(preview.cells(), QStringList(4, QStringLiteral("Sample")));
}

void FontPreviewTest::editedSampleReachesTheGridTwoDoubleClicksLater()
{
    Preview preview(true);
    QVERIFY(preview.open());
    // The first double-click puts "Sample" into the rows. The edit then reaches the label at once
    // but not the rows. The second double-click brings the names back, and the third fills in the
    // text as it is by then, "New".
    preview.doubleClickList();
    preview.esampl->selectAll();
    QTest::keyClicks(preview.esampl, QStringLiteral("New"));
    QCOMPARE(preview.lsampl->text(), QStringLiteral("New"));
    QCOMPARE(preview.cells(), QStringList(4, QStringLiteral("Sample")));
    preview.doubleClickList();
    preview.doubleClickList();
    QCOMPARE(preview.cells(), QStringList(4, QStringLiteral("New")));
}

// The fourth combination is left out: a hidden grid cannot be the one that receives the keys.
void FontPreviewTest::selectionFollowsBothWays_data()
{
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("fromGrid");
    QTest::newRow("list moves the grid") << true << false;
    QTest::newRow("list moves the hidden grid") << false << false;
    QTest::newRow("grid moves the list") << true << true;
}

void FontPreviewTest::selectionFollowsBothWays()
{
    QFETCH(bool, show);
    QFETCH(bool, fromGrid);
    Preview preview(show);
    QVERIFY(preview.open());
    // The cast gives both branches of the choice a common type.
    QWidget* source = fromGrid ? static_cast<QWidget*>(preview.grid) : preview.bolist;
    source->setFocus();
    QTest::keyClick(source, Qt::Key_Down);
    QTest::keyClick(source, Qt::Key_Down);
    // Two steps down from row 0 lead to row 2, "beta", in both controls, whichever of them got the
    // keys.
    QCOMPARE(preview.bolist->currentRow(), 2);
    QCOMPARE(preview.grid->currentIndex().row(), 2);
    QCOMPARE(preview.lname->text(), QStringLiteral("beta"));
    QCOMPARE(preview.lsampl->font().families(), QStringList{QStringLiteral("beta")});
    QCOMPARE(preview.lsampl->font().pixelSize(), 24);

    // The box keeps the selection in either layout.
    preview.bsampl->toggle();
    QCOMPARE(preview.bolist->currentRow(), 2);
    QCOMPARE(preview.grid->currentIndex().row(), 2);
}

void FontPreviewTest::tabMovesBetweenGridRowsAndWraps()
{
    Preview preview(true);
    QVERIFY(preview.open());
    preview.grid->setFocus();
    QTest::keyClick(preview.grid, Qt::Key_Backtab, Qt::ShiftModifier);
    // Back from row 0 wraps to the last row, 3, and Tab from there returns to 0.
    QCOMPARE(preview.grid->currentIndex().row(), 3);
    QTest::keyClick(preview.grid, Qt::Key_Tab);
    QCOMPARE(preview.grid->currentIndex().row(), 0);
    QTest::keyClick(preview.grid, Qt::Key_Tab);
    QCOMPARE(preview.grid->currentIndex().row(), 1);
    // Tab moves within the grid as long as it has rows, so the focus has not left it. The list
    // follows to row 1.
    QCOMPARE(QApplication::focusWidget(), preview.grid);
    QCOMPARE(preview.bolist->currentRow(), 1);
    QCOMPARE(preview.lname->text(), QStringLiteral("alpha2"));
}

void FontPreviewTest::reopeningKeepsSelectionModeTextAndFocus()
{
    Preview preview(false);
    QVERIFY(preview.open());
    // End selects the last entry, row 3. The double-click then fills the rows with "Sample" before
    // the text is edited, so old and new text can be told apart after reopening.
    QTest::keyClick(preview.bolist, Qt::Key_End);
    preview.doubleClickList();
    preview.esampl->setFocus();
    preview.esampl->setText(QStringLiteral("Edited"));
    // The close box hides the window; it is not destroyed.
    QVERIFY(preview.form->close());
    QVERIFY(!preview.form->isVisible());

    QVERIFY(preview.open());
    // Reopening must not add the names a second time.
    QCOMPARE(preview.entries(), sorted);
    QCOMPARE(preview.bolist->currentRow(), 3);
    QCOMPARE(preview.lname->text(), QStringLiteral("Gamma"));
    // Sample rows keep the text they were switched in with.
    QCOMPARE(preview.cells(), QStringList(4, QStringLiteral("Sample")));
    QCOMPARE(preview.esampl->text(), QStringLiteral("Edited"));
    QCOMPARE(preview.lsampl->text(), QStringLiteral("Edited"));
    // The control that activation gives the focus back to.
    QCOMPARE(preview.form->focusWidget(), preview.esampl);

    QTest::mouseClick(preview.fcloseb, Qt::LeftButton);
    QVERIFY(!preview.form->isVisible());
}

void FontPreviewTest::typedSampleKeeps255Characters()
{
    Preview preview(false);
    QVERIFY(preview.open());
    QString typed;
    // The letters run through the alphabet, so neighbours differ and a cut one place off would
    // show: the 255th letter is u, the 256th v.
    for (int i = 0; i < 300; ++i)
        typed += QChar(u'a' + i % 26);
    preview.esampl->clear();
    QTest::keyClicks(preview.esampl, typed);
    // While the window is open the field keeps all 300 characters; the label takes the first 255.
    QCOMPARE(preview.esampl->text(), typed);
    QCOMPARE(preview.lsampl->text(), typed.left(255));

    // Characters outside the Basic Multilingual Plane are one character each.
    const QString smile = QStringLiteral("\U0001F600");
    // Each of these takes two QChars, so 255 of them are 510. Cutting at 255 QChars would leave
    // 127 whole characters and half of the next.
    preview.esampl->setText(smile.repeated(300));
    QCOMPARE(preview.lsampl->text(), smile.repeated(255));

    preview.form->hide();
    QVERIFY(preview.open());
    // Reopening puts the shortened text into the field as well, where the full 300 stood before.
    QCOMPARE(preview.esampl->text(), smile.repeated(255));
}

void FontPreviewTest::enterAndEscapeLeaveTheWindowOpen()
{
    Preview preview(true);
    QVERIFY(preview.open());
    for (QWidget* control :
         std::initializer_list<QWidget*>{preview.esampl, preview.bolist, preview.grid}) {
        control->setFocus();
        // Return is the main key, Enter the keypad's. None of the three may close the window from
        // the field, the list or the grid.
        for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(control, key);
            QVERIFY2(preview.form->isVisible(), qPrintable(control->objectName()));
        }
    }
    // On the focused Close button, Enter presses it.
    preview.fcloseb->setFocus();
    QTest::keyClick(preview.fcloseb, Qt::Key_Escape);
    QVERIFY(preview.form->isVisible());
    QTest::keyClick(preview.fcloseb, Qt::Key_Return);
    QVERIFY(!preview.form->isVisible());
}

void FontPreviewTest::accessKeysToggleTheBoxAndClose()
{
    Preview preview(false);
    QVERIFY(preview.open());
    // A button's access key clicks it after a short press animation.
    QTest::keyClick(preview.bolist, Qt::Key_Asterisk, Qt::AltModifier);
    // The key goes to the list, not to the box, since an access key works from elsewhere in the
    // window. The check waits because the click follows later.
    QTRY_VERIFY(preview.bsampl->isChecked());
    QVERIFY(preview.grid->isVisible());
    QCOMPARE(preview.bolist->width(), 181);
    QTest::keyClick(preview.bolist, Qt::Key_Plus, Qt::AltModifier);
    // Alt with plus is the Close button's access key, and closing hides the window.
    QTRY_VERIFY(!preview.form->isVisible());
}

// The grid keeps its rows while hidden, so its cells can still be reached through the
// accessibility interface and have to report themselves as invisible.
void FontPreviewTest::hiddenGridCellsAreNotOnScreenForScreenReaders()
{
    Preview preview(false);
    QVERIFY(preview.open());
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(preview.grid);
    QVERIFY(grid && grid->tableInterface());
    const auto cellInvisible = [&] {
        // Fetched again at each call, so the state read is the one after the box was checked.
        QAccessibleInterface* cell = grid->tableInterface()->cellAt(0, 0);
        return cell && cell->state().invisible;
    };
    QVERIFY(!preview.grid->isVisible());
    QVERIFY(cellInvisible());
    QTest::keyClick(preview.bolist, Qt::Key_Asterisk, Qt::AltModifier);
    QTRY_VERIFY(preview.grid->isVisible());
    QVERIFY(!cellInvisible());
}

void FontPreviewTest::emptyFontList()
{
    // The braces pass an empty list in place of the default four names.
    Preview preview(true, {});
    QVERIFY(preview.open());
    QCOMPARE(preview.bolist->count(), 0);
    QCOMPARE(preview.grid->model()->rowCount(), 0);
    QCOMPARE(preview.lname->text(), QString());
    QCOMPARE(preview.lsampl->text(), QStringLiteral("Sample"));
    // The label keeps its own face.
    QCOMPARE(preview.lsampl->font().families(), QStringList{QStringLiteral("MS Serif")});
    // From here on each input finds no row to work on. The window has to take them all and still
    // be open at the end.
    preview.doubleClickList();
    preview.doubleClickList();
    QTest::keyClick(preview.bolist, Qt::Key_Down);
    preview.grid->setFocus();
    QTest::keyClick(preview.grid, Qt::Key_Tab);
    // With no rows to move between, Tab leaves the grid.
    QCOMPARE(QApplication::focusWidget(), preview.esampl);
    QVERIFY(preview.form->isVisible());
}

void FontPreviewTest::tenThousandOddNames()
{
    // Names no font has: long, blank, control characters, right to left.
    QStringList fonts = {QString(),
                         QStringLiteral(" "),
                         QString(1000, QLatin1Char('W')),
                         QStringLiteral("tab\tnew\nline"),
                         QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"),
                         QStringLiteral("&&&")};
    // Counting on from the six odd names makes exactly 10,000 in all. The numbers are padded to
    // five digits, from "Family 00006" to "Family 09999".
    for (int i = fonts.size(); i < 10'000; ++i)
        fonts << QStringLiteral("Family %1").arg(i, 5, 10, QLatin1Char('0'));
    for (const bool show : {false, true}) {
        Preview preview(show, fonts);
        QVERIFY(preview.open());
        QCOMPARE(preview.bolist->count(), 10'000);
        QCOMPARE(preview.grid->model()->rowCount(), 10'000);
        QTest::keyClick(preview.bolist, Qt::Key_End);
        QCOMPARE(preview.bolist->currentRow(), 9'999);
        QCOMPARE(preview.grid->currentIndex().row(), 9'999);
        // Compared with the list's own last entry, so the test does not depend on where the odd
        // names are sorted.
        QCOMPARE(preview.lname->text(), preview.entries().last());
        // Changes the layout with all the rows loaded; the two passes of the loop do so in
        // opposite directions.
        preview.bsampl->setChecked(!show);
        preview.doubleClickList();
        QCOMPARE(preview.grid->model()->index(9'999, 0).data().toString(),
                 QStringLiteral("Sample"));
        QTest::keyClick(preview.bolist, Qt::Key_Home);
        QCOMPARE(preview.lname->text(), preview.entries().first());
        // Every row draws, whatever its name.
        preview.grid->grab();
        preview.bolist->grab();
    }
}

void FontPreviewTest::aLongNameEndsInAnEllipsisWithinItsColumn()
{
    const QString longName = QString(80, u'W');
    // "Zeta" sorts after the W's, so the long name is row 0. It also gives the selection another
    // row to go to.
    Preview f(false, {longName, QStringLiteral("Zeta")});
    QVERIFY(f.open());
    const QRect cell = f.bolist->visualRect(f.bolist->model()->index(0, 0));
    // Without this the name might simply fit, and the check at the end would pass with nothing
    // cut.
    QVERIFY(f.bolist->fontMetrics().horizontalAdvance(longName) > cell.width());
    // Not selected, so the text is dark on light.
    f.bolist->setCurrentRow(1);
    const QImage image = f.bolist->viewport()->grab().toImage();
    // Stays -1 if the cell holds no dark pixel at all; that is ruled out first, since -1 would
    // satisfy the comparison with the edge.
    int rightmostInk = -1;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                rightmostInk = std::max(rightmostInk, x);
    // Cut mid-letter, the W's would run to the column's edge; an ellipsis
    // ends short of it, on a whole character.
    QVERIFY(rightmostInk >= 0);
    QVERIFY2(
        rightmostInk < cell.right() - 2,
        qPrintable(
            QStringLiteral("ink to %1, column ends at %2").arg(rightmostInk).arg(cell.right())));
}

int main(int argc, char** argv)
{
    // Comes first, because Qt needs the application object before a widget can be made.
    LoftbarApplication app(argc, argv);
    FontPreviewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "font_preview_window_test.moc"
