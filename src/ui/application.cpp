#include "ui/application.h"

#include "ui/held_keys.h"

#include <QMessageBox>
#include <QPalette>
#include <QToolTip>
#include <exception>

namespace loftbar {

LoftbarApplication::LoftbarApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Not applicationDisplayName: Qt would append it to every window title.
    setApplicationName(QStringLiteral("loftbar"));
    installEventFilter(new HeldKeys(this));
}

LoftbarApplication* loftbarApp()
{
    return qobject_cast<LoftbarApplication*>(QCoreApplication::instance());
}

void LoftbarApplication::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged(title);
}

void LoftbarApplication::showHints()
{
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 0));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(palette);
    // Some styles paint tooltips their own way; a style sheet rule wins over all.
    setStyleSheet(QStringLiteral(
        "QToolTip { color: #000000; background-color: #ffff00; border: 1px solid #000000; }"));
}

bool LoftbarApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        // The event is over; the program goes on with the next one.
        QMessageBox::critical(nullptr, m_title,
                              QString::fromUtf8(failure.what()) + QLatin1Char('.'));
    }
    return false;
}

} // namespace loftbar
