#include "ui/panel.h"

#include "ui/fonts.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>

namespace loftbar {

namespace {

class PanelAccessible : public QAccessibleWidget
{
public:
    explicit PanelAccessible(Panel* panel) : QAccessibleWidget(panel, QAccessible::Button) {}

    QString text(QAccessible::Text what) const override
    {
        if (what == QAccessible::Description)
            return panel()->accessibleDescriptionText();
        return QAccessibleWidget::text(what);
    }

    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Later, as a click comes: what it opens may run its own event loop,
        // and the screen reader waits for this call to return.
        QTimer::singleShot(0, panel(), [target = panel()] { emit target->clicked(); });
    }

private:
    Panel* panel() const { return static_cast<Panel*>(widget()); }
};

QAccessibleInterface* panelAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(Panel::staticMetaObject.className()))
        if (auto* panel = qobject_cast<Panel*>(object))
            return new PanelAccessible(panel);
    return nullptr;
}

} // namespace

Panel::Panel(const QString& name, const QColor& colour, QWidget* parent) : QLabel(parent)
{
    static const bool accessibleAsButton = [] {
        QAccessible::installFactory(panelAccessible);
        return true;
    }();
    Q_UNUSED(accessibleAsButton);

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

QString Panel::accessibleDescriptionText() const
{
    if (!m_captionIsReadOut || text().isEmpty())
        return toolTip();
    return toolTip().isEmpty() ? text() : text() + QStringLiteral(", ") + toolTip();
}

void Panel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setFont(fittingFont(font(), text(), area.width()));
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                          text(), foregroundRole());
}

void Panel::enterEvent(QEnterEvent* event)
{
    // One pointer event may bring the pointer in: its read-out shows at once.
    emit moved(event->globalPosition().toPoint());
    QLabel::enterEvent(event);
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
