// A frameless, always-on-top window of one colour (framed with --plain) that
// logs the input it gets, one line per event, so the fixture can be checked
// against a real Qt client and a started program's window found.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QWidget>

namespace {

// Buttons other than the three named come out as their Qt number, so the back button logs as "8".
QString buttonName(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return QStringLiteral("left");
    case Qt::RightButton:
        return QStringLiteral("right");
    case Qt::MiddleButton:
        return QStringLiteral("middle");
    default:
        return QString::number(button);
    }
}

// Handlers turn each event into a line for log(); only printable typing is held back, in m_typed,
// until another key flushes it.
class ProbeWindow : public QWidget
{
public:
    explicit ProbeWindow(QString logPath) : m_logPath(std::move(logPath)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override { logMouse(QStringLiteral("press"), event); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        logMouse(QStringLiteral("release"), event);
    }
    // QWidget's default handler would pass this event to mousePressEvent and log a second "press".
    // With the override a double click reads press, release, double, release.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        logMouse(QStringLiteral("double"), event);
    }

    // Printable keys gather into one "text" line; any other key ends it.
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        // A modifier pressed alone leaves before the flush below, so the Shift in typing "aB" does
        // not split the text in two.
        if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
            key == Qt::Key_Meta) {
            return;
        }
        // Shift is not in the mask: capitals still count as typed text, while Ctrl+A goes on to be
        // logged as a key.
        const bool plain =
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // Arrow and function keys carry no text, so the empty check must come before at(0); Return
        // carries a control character, which isPrint() turns down.
        if (plain && !event->text().isEmpty() && event->text().at(0).isPrint()) {
            m_typed += event->text();
            return;
        }
        // Pending text goes out first to keep the order of typing: "ab" and then Return gives
        // "text ab", then "key Return".
        if (!m_typed.isEmpty()) {
            log(QStringLiteral("text ") + m_typed);
            m_typed.clear();
        }
        log(QStringLiteral("key ") +
            QKeySequence(event->keyCombination()).toString(QKeySequence::PortableText));
    }

private:
    void logMouse(const QString& what, QMouseEvent* event)
    {
        // The position is relative to the window's contents, not the screen, and is rounded to
        // whole pixels: "press left 12,7".
        const QPoint pos = event->position().toPoint();
        log(QStringLiteral("%1 %2 %3,%4")
                .arg(what, buttonName(event->button()))
                .arg(pos.x())
                .arg(pos.y()));
    }

    // The file is opened and closed for each line, so a reader polling the log sees an event as
    // soon as it is handled. If the file cannot be opened, the line is dropped silently.
    void log(const QString& line)
    {
        QFile file(m_logPath);
        if (file.open(QIODevice::Append)) {
            file.write((line + QLatin1Char('\n')).toUtf8());
        }
    }

    QString m_logPath;
    // Mouse events do not flush this, so a click made while text is pending is logged ahead of
    // that text.
    QString m_typed;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption classOption(QStringLiteral("window-class"),
                                         QStringLiteral("WM_CLASS class"), QStringLiteral("name"));
    const QCommandLineOption titleOption(QStringLiteral("window-title"), QStringLiteral("title"),
                                         QStringLiteral("text"));
    const QCommandLineOption iconOption(QStringLiteral("icon-name"), QStringLiteral("icon name"),
                                        QStringLiteral("text"));
    const QCommandLineOption geometryOption(
        QStringLiteral("rect"), QStringLiteral("x,y,width,height"), QStringLiteral("rect"));
    const QCommandLineOption colourOption(QStringLiteral("colour"), QStringLiteral("fill"),
                                          QStringLiteral("#rrggbb"));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("event log"),
                                       QStringLiteral("file"));
    // An ordinary application window: framed and managed as any other.
    const QCommandLineOption plainOption(QStringLiteral("plain"), QStringLiteral("framed window"));
    parser.addOptions({classOption, titleOption, iconOption, geometryOption, colourOption,
                       logOption, plainOption});
    parser.process(app);

    // The class part of WM_CLASS comes from the application name.
    QApplication::setApplicationName(parser.value(classOption));
    // "10,20,300,40" puts the window at 10,20 with a size of 300 by 40. Only the count of parts is
    // checked; toInt() turns a part that is no number into 0.
    const QStringList rect = parser.value(geometryOption).split(QLatin1Char(','));
    if (rect.size() != 4) {
        qFatal("--rect wants x,y,width,height");
    }

    ProbeWindow window(parser.value(logOption));
    // Set before show(), since changing the flags of a visible widget hides it.
    if (!parser.isSet(plainOption))
        window.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setWindowTitle(parser.value(titleOption));
    window.setWindowIconText(parser.value(iconOption));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(parser.value(colourOption)));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    // For a framed window, move() places the frame's corner, while the fixed size covers the
    // contents alone.
    window.move(rect[0].toInt(), rect[1].toInt());
    window.setFixedSize(rect[2].toInt(), rect[3].toInt());
    window.show();
    return QApplication::exec();
}
