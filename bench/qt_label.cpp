// Qt's own floor for the bar: a frameless label on top whose text is set
// every second, and nothing else.
#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("QUILMARK"), nullptr,
                 Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    label.setAlignment(Qt::AlignCenter);
    // Beside the bar, not over it, when both run.
    label.setGeometry(200, 1, 110, 17);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &label,
                     [&label] { label.setText(QTime::currentTime().toString()); });
    timer.start(1000);
    label.show();
    return app.exec();
}
