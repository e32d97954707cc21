#pragma once

#include "core/calendar_date.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace loftbar {

class Clock;
class MonthCalendar;
class SpinButton;
class WindowIdentity;

// The month calendar: a grid of days, spin controls and Shift with the arrows
// for month and year. Shown and hidden, never destroyed, so its date survives
// between openings. It starts on the clock's local date.
class Tcalfrm : public QDialog
{
    Q_OBJECT

public:
    Tcalfrm(const Clock& clock, WindowIdentity* identity, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The access letters' captions, and fonts whose size depends on the
    // text they show.
    void prepareFirstOpening();
    void FormShow();
    // Returns whether the key is used up here.
    bool FormKeyDown(const QKeyEvent& key);
    bool moveFocusFromClose(const QKeyEvent& key);
    void ShowCurrentDate();
    void calenChange();
    void monspbUpClick();
    void monspbDownClick();
    void yearspbUpClick();
    void yearspbDownClick();
    void btnkoClick();
    // False when the change was refused; the refusal has been reported.
    bool accepted(DateChange change, SpinButton* repeating = nullptr);
    void setDateLine(QLabel* label);

    MonthCalendar* m_calen;
    SpinButton* m_monspb;
    SpinButton* m_yearspb;
    QPushButton* m_btnko;
    QLabel* m_mesla;
    QLabel* m_nowla;
    QLabel* m_lames;
    QLabel* m_larok;
    bool m_placed = false;
};

} // namespace loftbar
