/*
 * Opens the program's message boxes for real and checks what they say, who owns them and where
 * they stand. Each box is modal, so a test arranges the answer first, then opens the box, and
 * reads the recorded SeenBox once the opening call has returned. The tests share one
 * LoftbarApplication, made in main(), and with it the title and the hint colours they set.
 */
#include "support/box_answerer.h"
#include "ui/application.h"
#include "ui/message_boxes.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <stdexcept>

using namespace loftbar;
using testing_support::answerNextBox;
using testing_support::SeenBox;

namespace {

// Opens a box with `open` and answers it with its only button, OK.
SeenBox answerBox(const std::function<void()>& open)
{
    // The answer has to be arranged before open() runs, because open() does not return until the
    // box is closed. By then the record is filled and can be copied out.
    const auto seen = answerNextBox(QMessageBox::Ok);
    open();
    return *seen;
}

class ThrowingWidget : public QWidget
{
protected:
    // The exception leaves an event handler, so whatever delivers the event must catch it for the
    // test to go on.
    void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("Disk is gone"); }
};

} // namespace

class MessageBoxesTest : public QObject
{
    Q_OBJECT

private slots:
    void oneInstanceMessage();
    void executeErrorIsOwnedByTheActiveWindow();
    void unhandledFailureShowsTheApplicationErrorBox();
    void hintsArePureYellow();
    void boxesStandCentredAndShowTheirTitle();
};

void MessageBoxesTest::oneInstanceMessage()
{
    const auto seen = answerBox(showOneInstanceMessage);
    QCOMPARE(seen.title, QStringLiteral("QUILMARK Loftbar"));
    QCOMPARE(seen.text,
             QStringLiteral("Only one instance of this application\n can be loaded in same time"));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void MessageBoxesTest::executeErrorIsOwnedByTheActiveWindow()
{
    QWidget active;
    active.show();
    QApplication::setActiveWindow(&active);
    QVERIFY(QTest::qWaitForWindowActive(&active));

    QtExecuteErrorBox box;
    const auto seen = answerBox(
        [&box] { box.showExecuteError("File was not found.", "Tried to start: <b>frob</b> x"); });
    QCOMPARE(seen.title, QStringLiteral("Execute error"));
    QCOMPARE(seen.text, QStringLiteral("File was not found."));
    // The tags are expected as they were passed in: the details must reach the box unaltered.
    QCOMPARE(seen.informativeText, QStringLiteral("Tried to start: <b>frob</b> x"));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.owner, &active);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void MessageBoxesTest::unhandledFailureShowsTheApplicationErrorBox()
{
    // The title belongs to the shared application and stays set for the tests that run after this
    // one.
    loftbarApp()->setTitle(QStringLiteral("Quilmark Loftbar"));
    ThrowingWidget widget;
    widget.resize(50, 50);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const auto seen = answerBox([&widget] { QTest::mouseClick(&widget, Qt::LeftButton); });
    QCOMPARE(seen.title, QStringLiteral("Quilmark Loftbar"));
    // The full stop is added on the way; the exception's own text has none.
    QCOMPARE(seen.text, QStringLiteral("Disk is gone."));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // The program goes on: the widget is still there and takes events.
    QVERIFY(widget.isVisible());
}

void MessageBoxesTest::hintsArePureYellow()
{
    loftbarApp()->showHints();
    QToolTip::showText(QPoint(100, 100), QStringLiteral("click to enter"));
    QWidget* tip = nullptr;
    // The tip may appear a little later, so the search is repeated until it succeeds. The
    // assignment inside the condition keeps the widget for the checks below.
    QTRY_VERIFY((tip = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
                return w;
        // The cast gives both returns the same type, which a lambda without a declared return type
        // needs.
        return static_cast<QWidget*>(nullptr);
    }()));
    // Inside the border, away from the text.
    const QImage image = tip->grab().toImage();
    QCOMPARE(QColor(image.pixel(2, 2)), QColor(255, 255, 0));
    QToolTip::hideText();
}

void MessageBoxesTest::boxesStandCentredAndShowTheirTitle()
{
    // The owner sits in the screen's corner, as the bar does.
    QWidget bar(nullptr, Qt::FramelessWindowHint);
    bar.setGeometry(0, 0, 110, 17);
    bar.show();
    QApplication::setActiveWindow(&bar);
    QVERIFY(QTest::qWaitForWindowActive(&bar));

    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const struct
    {
        const char* name;
        std::function<void()> open;
    } boxes[] = {
        {"MCI", [] { showMciErrorBox(QStringLiteral("/dev/sr0: No medium found")); }},
        {"execute", [] { QtExecuteErrorBox().showExecuteError("File was not found.", "x"); }},
        {"session", [] { showSessionFailure(QStringLiteral("No.")); }},
    };
    for (const auto& b : boxes) {
        const auto seen = answerBox(b.open);
        QVERIFY2(seen.shown, b.name);
        QVERIFY2(!seen.screen.isEmpty(), b.name);
        // Centres are whole pixels, so being off by one in both directions, a length of 2, still
        // passes.
        QVERIFY2((seen.frame.center() - seen.screen.center()).manhattanLength() <= 2, b.name);
        // Room for the title beside a window manager's icon and buttons.
        QVERIFY2(seen.frame.width() >= QFontMetrics(titleFont).horizontalAdvance(seen.title) + 120,
                 b.name);
    }
    // The CD box keeps its one line; why it failed is in its details.
    const auto mci = answerBox([] { showMciErrorBox(QStringLiteral("a.cue: no TRACK")); });
    QCOMPARE(mci.informativeText, QString());
    QCOMPARE(mci.detailedText, QStringLiteral("a.cue: no TRACK"));
}

int main(int argc, char** argv)
{
    // QTEST_MAIN would make a plain QApplication, but the tests call loftbarApp(), so the
    // application is built here, before the test object.
    LoftbarApplication app(argc, argv);
    MessageBoxesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "message_boxes_test.moc"
