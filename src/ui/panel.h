#pragma once

#include <QFrame>
#include <QHash>

namespace loftbar {

// A raised, coloured panel with a centred caption, drawn condensed where it
// would not fit otherwise. Screen readers meet it as a button with a press
// action, named by its accessible name; its hint, and its caption where that
// is a read-out, are its description, so a changing read-out is there to read
// but never announced.
// Its mouse signals come in the order the bar's logic expects: on the second
// press of a double-click, doubleClicked then pressed, and the release after
// it brings released without clicked. Entering the panel counts as a move.
class Panel : public QFrame
{
    Q_OBJECT

public:
    Panel(const QString& name, const QColor& colour, QWidget* parent);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Room left clear inside the frame.
    int margin() const { return m_margin; }
    void setMargin(int margin);
    Qt::Alignment alignment() const { return Qt::AlignCenter; }

    // The caption is a read-out that screen readers find in the description.
    void setCaptionIsReadOut(bool readOut) { m_captionIsReadOut = readOut; }
    QString accessibleDescriptionText() const;

signals:
    void clicked();
    void doubleClicked();
    void pressed(QPoint local);
    // `global` is the pointer's place on the screen.
    void moved(QPoint global);
    void released();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont captionFont(int room);
    bool digitsEquallyWide();

    QString m_text;
    int m_margin = 0;
    // Fonts that fit the room, by the caption's shape (see captionFont).
    QHash<QString, QFont> m_fittedFonts;
    int m_fittedRoom = -1;
    bool m_digitsMeasured = false;
    bool m_digitsEquallyWide = false;
    bool m_releaseEndsDoubleClick = false;
    bool m_captionIsReadOut = false;
};

} // namespace loftbar
