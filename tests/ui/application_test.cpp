/*
 * Shows a hint while the tool tip palette is red and checks from its pixels that it is still
 * painted yellow.
 */
#include "ui/application.h"

#include <QApplication>
#include <QTest>
#include <QToolTip>
#include <QWidget>

using namespace loftbar;

class ApplicationTest : public QObject
{
    Q_OBJECT

private slots:
    void hintsStayYellowWhereTheStyleWouldPaintThemOtherwise();
};

void ApplicationTest::hintsStayYellowWhereTheStyleWouldPaintThemOtherwise()
{
    loftbarApp()->showHints();
    // As a style with colours of its own would paint them.
    const QPalette yellow = QToolTip::palette();
    QPalette red = yellow;
    red.setColor(QPalette::ToolTipBase, Qt::red);
    QToolTip::setPalette(red);
    QToolTip::showText(QPoint(100, 100), QStringLiteral("click to enter"));
    QWidget* tip = nullptr;
    // The assignment sits inside the polled expression, so `tip` holds what the last try found.
    QTRY_VERIFY((tip = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowType() == Qt::ToolTip && w->isVisible())
                return w;
        return static_cast<QWidget*>(nullptr);
    }()));
    // Grabbed before hiding, since Qt deletes the label of a hidden hint.
    const QImage image = tip->grab().toImage();
    QToolTip::hideText();
    // Restored before the comparison: a failing QCOMPARE returns at once and would leave the
    // palette red.
    QToolTip::setPalette(yellow);
    // Inside the border, away from the text.
    QCOMPARE(QColor(image.pixel(2, 2)), QColor(255, 255, 0));
}

int main(int argc, char** argv)
{
    LoftbarApplication app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
