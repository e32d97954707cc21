#include "ui/panel.h"

#include "ui/fonts.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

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

Panel::Panel(const QString& name, const QColor& colour, QWidget* parent) : QFrame(parent)
{
    static const bool accessibleAsButton = [] {
        QAccessible::installFactory(panelAccessible);
        return true;
    }();
    Q_UNUSED(accessibleAsButton);

    setObjectName(name);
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

void Panel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The caption alone: the frame stays as it is.
    update(contentsRect());
}

void Panel::setMargin(int margin)
{
    if (margin == m_margin)
        return;
    m_margin = margin;
    update();
}

bool Panel::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip || toolTip().isEmpty())
        return QFrame::event(event);
    // Qt shows a hint 16 pixels below the pointer, which on a bar drawn
    // larger than 16 pixels lies over the bar's own lower edge.
    constexpr int HintDrop = 16;
    const auto* help = static_cast<QHelpEvent*>(event);
    const int barBottom = window()->mapToGlobal(QPoint(0, window()->height())).y();
    QPoint at = help->globalPos();
    at.setY(std::max(at.y(), barBottom + 1 - HintDrop));
    QToolTip::showText(at, toolTip(), this, rect());
    return true;
}

void Panel::changeEvent(QEvent* event)
{
    // Measured at the next paint: loading a face here would hold back the
    // bar's first map.
    if (event->type() == QEvent::FontChange) {
        m_fittedFonts.clear();
        m_digitsMeasured = false;
    }
    QFrame::changeEvent(event);
}

bool Panel::digitsEquallyWide()
{
    if (!m_digitsMeasured) {
        const QFontMetrics metrics(font());
        const int zero = metrics.horizontalAdvance(QLatin1Char('0'));
        m_digitsEquallyWide = true;
        for (char digit = '1'; digit <= '9'; ++digit)
            m_digitsEquallyWide =
                m_digitsEquallyWide && metrics.horizontalAdvance(QLatin1Char(digit)) == zero;
        m_digitsMeasured = true;
    }
    return m_digitsEquallyWide;
}

// Measuring a caption costs as much as drawing it, and the read-outs change
// every second, but only in their digits: where the face draws every digit
// equally wide, captions that differ only in digits share one measurement.
QFont Panel::captionFont(int room)
{
    if (room != m_fittedRoom) {
        m_fittedFonts.clear();
        m_fittedRoom = room;
    }
    QString shape = m_text;
    if (digitsEquallyWide())
        for (QChar& character : shape)
            if (character >= QLatin1Char('0') && character <= QLatin1Char('9'))
                character = QLatin1Char('0');
    auto found = m_fittedFonts.constFind(shape);
    if (found != m_fittedFonts.cend())
        return *found;
    // Captions come in a handful of shapes; anything else is not kept.
    if (m_fittedFonts.size() >= 32)
        m_fittedFonts.clear();
    return *m_fittedFonts.insert(shape, fittingFont(font(), shape, room));
}

void Panel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // A new caption repaints inside the frame only.
    if (!contentsRect().contains(event->rect()))
        drawFrame(&painter);
    const QRect area = contentsRect().adjusted(m_margin, m_margin, -m_margin, -m_margin);
    painter.setFont(captionFont(area.width()));
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                          m_text, foregroundRole());
}

void Panel::enterEvent(QEnterEvent* event)
{
    // One pointer event may bring the pointer in: its read-out shows at once.
    emit moved(event->globalPosition().toPoint());
    QFrame::enterEvent(event);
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
