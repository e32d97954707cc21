#include "ui/panel.h"

#include <QMouseEvent>

namespace loftbar {

Panel::Panel(const QString& name, const QColor& colour, QWidget* parent) : QLabel(parent)
{
    setObjectName(name);
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colour);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);
    // Hover read-outs need moves without a button held.
    setMouseTracking(true);
}

void Panel::mousePressEvent(QMouseEvent* event)
{
    m_releaseEndsDoubleClick = false;
    emit pressed(event->position().toPoint());
}

void Panel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double-click only as this event.
    if (event->button() == Qt::LeftButton) {
        m_releaseEndsDoubleClick = true;
        emit doubleClicked();
    }
    emit pressed(event->position().toPoint());
}

void Panel::mouseMoveEvent(QMouseEvent* event)
{
    emit moved(event->globalPosition().toPoint());
}

void Panel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = event->button() == Qt::LeftButton && !m_releaseEndsDoubleClick &&
                       rect().contains(event->position().toPoint());
    m_releaseEndsDoubleClick = false;
    if (click)
        emit clicked();
    emit released();
}

} // namespace loftbar
