#pragma once

#include <QLabel>

namespace loftbar {

// A raised, coloured panel with a centred caption. As a label it gives
// screen readers its caption as name and its hint as description.
// Its mouse signals come in the order the bar's logic expects: on the second
// press of a double-click, doubleClicked then pressed, and the release after
// it brings released without clicked.
class Panel : public QLabel
{
    Q_OBJECT

public:
    Panel(const QString& name, const QColor& colour, QWidget* parent);

signals:
    void clicked();
    void doubleClicked();
    void pressed(QPoint local);
    // `global` is the pointer's place on the screen.
    void moved(QPoint global);
    void released();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_releaseEndsDoubleClick = false;
};

} // namespace loftbar
