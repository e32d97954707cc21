#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace loftbar {

// A flat button with a black triangle pointing up or down.
class ArrowButton : public QAbstractButton
{
    Q_OBJECT

public:
    ArrowButton(Qt::ArrowType arrow, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::ArrowType m_arrow;
};

// An up button above a down button. Holding one repeats its click, first
// after 400 ms, then every 100 ms. While the control has the focus, Up and
// Down press the buttons; Left and Right do nothing.
class SpinButton : public QWidget
{
    Q_OBJECT

public:
    // The names say in words what each button does, for screen readers.
    SpinButton(const QString& upName, const QString& downName, QWidget* parent);

    QAbstractButton* upButton() const { return m_up; }
    QAbstractButton* downButton() const { return m_down; }

    // Ends a held button's repetition, as before a box opens: else the
    // repeats would go on inside the box's own event loop.
    void endRepeat();

    // What the control sets (the month's or the year's number), and its
    // range, which screen readers read from it as a spin button's value.
    int value() const { return m_value; }
    void setValue(int value);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    void setRange(int minimum, int maximum);

signals:
    void upClick();
    void downClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    ArrowButton* m_up;
    ArrowButton* m_down;
    int m_value = 0;
    int m_minimum = 0;
    int m_maximum = 0;
};

} // namespace loftbar
