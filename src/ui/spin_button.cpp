/*
 * Builds a spin button from two stacked arrow buttons and one integer. The mouse, the Up and Down
 * keys and the actions of screen readers all end in a click on one of the arrows, which is passed
 * on as upClick or downClick. A new value comes in through setValue, which also announces it to
 * screen readers. The arrows never take the focus themselves, so they draw the focus frame for
 * their parent.
 */
#include "ui/spin_button.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionFocusRect>
#include <QTimer>

namespace loftbar {

ArrowButton::ArrowButton(Qt::ArrowType arrow, QWidget* parent)
    : QAbstractButton(parent), m_arrow(arrow)
{
    setFocusPolicy(Qt::NoFocus);
    // A held arrow clicks again after 400 ms and then every 100 ms: at 400, 500, 600 and so on
    // until it is let go.
    setAutoRepeat(true);
    setAutoRepeatDelay(400);
    setAutoRepeatInterval(100);
}

void ArrowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, palette().button());
    painter.setPen(palette().color(isDown() ? QPalette::Dark : QPalette::Mid));
    // One less each way, because a one-pixel outline drawn with drawRect reaches a pixel beyond
    // the rectangle's width and height.
    painter.drawRect(area.adjusted(0, 0, -1, -1));

    // 9 x 6 pixels on a 20-pixel-wide button, growing with it.
    const qreal w = area.width() * 9.0 / 20.0;
    // Taken from the width too, so the arrow keeps its 3:2 shape whatever the button's height: a
    // width of 30 gives 13.5 x 9.
    const qreal h = area.width() * 6.0 / 20.0;
    QPointF centre = QRectF(area).center();
    if (isDown())
        centre += QPointF(1, 1);
    const qreal top = centre.y() - h / 2;
    const qreal bottom = centre.y() + h / 2;
    QPolygonF triangle;
    if (m_arrow == Qt::UpArrow)
        triangle << QPointF(centre.x() - w / 2, bottom) << QPointF(centre.x() + w / 2, bottom)
                 << QPointF(centre.x(), top);
    else
        triangle << QPointF(centre.x() - w / 2, top) << QPointF(centre.x() + w / 2, top)
                 << QPointF(centre.x(), bottom);
    // Switched on only after the frame is drawn, which keeps the frame's straight lines sharp
    // while the slanted sides are smoothed.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? Qt::black : Qt::gray);
    painter.drawPolygon(triangle);

    // Each arrow asks for its parent's focus, so a focus change there has to repaint both; the
    // parent's focus handlers see to that.
    if (parentWidget() && parentWidget()->hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = area.adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

namespace {

// A spin button for screen readers: its value, and actions that step it; the
// up button steps back, so "decrease" presses it and "increase" the other.
class SpinButtonAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit SpinButtonAccessible(SpinButton* spin) : QAccessibleWidget(spin, QAccessible::SpinBox)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt reaches the value functions only through this cast. The pointer must be converted to
        // the value interface before it becomes void*, as that base lies at another address than
        // the first one. Other interfaces, such as the actions, are left to the base class.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(spin()->value());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return spin()->value(); }
    // Ignored: a screen reader can step the value through the actions but cannot set it outright.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return spin()->maximum(); }
    QVariant minimumValue() const override { return spin()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    QString localizedActionDescription(const QString& name) const override
    {
        // The description is the name of the arrow the action presses, so "increase" reads out the
        // constructor's downName.
        if (name == increaseAction())
            return spin()->downButton()->accessibleName();
        if (name == decreaseAction())
            return spin()->upButton()->accessibleName();
        return {};
    }
    void doAction(const QString& name) override
    {
        // Later, as a click comes: a refused date opens a box of its own.
        QAbstractButton* button = name == increaseAction()   ? spin()->downButton()
                                  : name == decreaseAction() ? spin()->upButton()
                                                             : nullptr;
        // The button is also the timer's context object: if it is destroyed before the timer
        // fires, the call is dropped and the captured pointer is never used. An unknown action
        // name leaves the button null and does nothing.
        if (button)
            QTimer::singleShot(0, button, [button] { button->click(); });
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        // Must agree with keyPressEvent, where Down clicks the lower arrow and Up the upper one.
        if (name == increaseAction())
            return {QStringLiteral("Down")};
        if (name == decreaseAction())
            return {QStringLiteral("Up")};
        return {};
    }

private:
    SpinButton* spin() const { return static_cast<SpinButton*>(widget()); }
};

// Qt tries an object's class name and then those of its base classes, so a subclass of SpinButton
// is served as well. A null result lets Qt go on to other factories; Qt takes over the interface
// returned.
QAccessibleInterface* spinButtonAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(SpinButton::staticMetaObject.className()))
        if (auto* spin = qobject_cast<SpinButton*>(object))
            return new SpinButtonAccessible(spin);
    return nullptr;
}

} // namespace

SpinButton::SpinButton(const QString& upName, const QString& downName, QWidget* parent)
    : QWidget(parent), m_up(new ArrowButton(Qt::UpArrow, this)),
      m_down(new ArrowButton(Qt::DownArrow, this))
{
    // A static local's initializer runs once, so the factory is installed with the first spin
    // button and not again for later ones.
    static const bool accessibleAsSpinButton = [] {
        QAccessible::installFactory(spinButtonAccessible);
        return true;
    }();
    Q_UNUSED(accessibleAsSpinButton);

    // Not a tab stop, and a click leaves the focus where it is; the old dialog
    // navigation can still bring the focus here.
    setFocusPolicy(Qt::NoFocus);
    m_up->setAccessibleName(upName);
    m_down->setAccessibleName(downName);
    connect(m_up, &QAbstractButton::clicked, this, &SpinButton::upClick);
    connect(m_down, &QAbstractButton::clicked, this, &SpinButton::downClick);
}

void SpinButton::setValue(int value)
{
    // An unchanged value raises no event, so screen readers are not made to repeat it.
    if (value == m_value)
        return;
    m_value = value;
    QAccessibleValueChangeEvent changed(this, value);
    QAccessible::updateAccessibility(&changed);
}

void SpinButton::setRange(int minimum, int maximum)
{
    // Only stores the limits: the current value is not pulled into them, and setValue does not
    // compare against them either.
    m_minimum = minimum;
    m_maximum = maximum;
}

void SpinButton::endRepeat()
{
    // Releasing the button stops its repeat timer; the later mouse release
    // then clicks nothing.
    for (ArrowButton* button : {m_up, m_down})
        if (button->isDown())
            button->setDown(false);
}

void SpinButton::keyPressEvent(QKeyEvent* event)
{
    // Arrow keys on the numeric pad carry the keypad modifier, so it is masked out. With any other
    // modifier, such as Shift, the key goes to the base class, which leaves it for the parent.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Up:
            m_up->click();
            return;
        case Qt::Key_Down:
            m_down->click();
            return;
        case Qt::Key_Left:
        // Returning here leaves the event accepted, so plain Left and Right stop at this widget
        // and do not reach the parent.
        case Qt::Key_Right:
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

void SpinButton::resizeEvent(QResizeEvent*)
{
    // The lower arrow takes the odd pixel: a height of 25 splits into 12 and 13, with no gap
    // between them.
    const int upper = height() / 2;
    m_up->setGeometry(0, 0, width(), upper);
    m_down->setGeometry(0, upper, width(), height() - upper);
}

void SpinButton::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_up->update();
    m_down->update();
}

void SpinButton::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Without this the arrows could keep showing the focus frame after the focus has gone.
    m_up->update();
    m_down->update();
}

} // namespace loftbar
