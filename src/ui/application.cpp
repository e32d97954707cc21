#include "ui/application.h"

#include "ui/error_report.h"
#include "ui/held_keys.h"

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
    m_hintsStyled = true;
}

void LoftbarApplication::styleHint(QObject* receiver)
{
    if (!receiver->isWidgetType())
        return;
    auto* widget = static_cast<QWidget*>(receiver);
    // Some styles paint tooltips their own way; a style sheet wins over all.
    // On the hint alone: set on the application, it would have every widget
    // painted through the style sheet's style. Qt gives a hint a style sheet
    // of its own before it shows it.
    const QString sheet =
        QStringLiteral("color: #000000; background-color: #ffff00; border: 1px solid #000000;");
    // Only the hint's own label: other tooltip-type windows (the run line's
    // pop-up) keep their colours.
    if (widget->windowType() == Qt::ToolTip && widget->inherits("QTipLabel") &&
        widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

bool LoftbarApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        if (m_hintsStyled && event->type() == QEvent::Show)
            styleHint(receiver);
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        // The event is over; the program goes on with the next one.
        showErrorReport(QString::fromUtf8(failure.what()));
    }
    return false;
}

} // namespace loftbar
