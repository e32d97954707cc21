#include "ui/calendar_window.h"

#include "core/clock.h"
#include "ui/centred_window.h"
#include "ui/error_report.h"
#include "ui/fonts.h"
#include "ui/month_calendar.h"
#include "ui/spin_button.h"
#include "ui/utf8_text.h"
#include "ui/window_class.h"
#include "ui/window_scale.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace loftbar {

namespace {

// The substitute faces run wider than the old ones: a text that would not
// fit its place gets the font condensed just enough to fit, rather than being
// cut or running into its neighbour.
QFont fittedFont(const QFont& font, const QString& text, int width)
{
    QFont fitted = font;
    const int natural = QFontMetrics(font).horizontalAdvance(text);
    if (natural > width && natural > 0)
        fitted.setStretch(std::max(50, width * 100 / natural));
    // Where no narrower face is found, a smaller size.
    while (QFontMetrics(fitted).horizontalAdvance(text) > width && fitted.pixelSize() > 6)
        fitted.setPixelSize(fitted.pixelSize() - 1);
    return fitted;
}

bool isArrow(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

} // namespace

Tcalfrm::Tcalfrm(const Clock& clock, WindowIdentity* identity, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_calen(new MonthCalendar(clock.localDate(), this)),
      m_monspb(
          new SpinButton(QStringLiteral("Previous month"), QStringLiteral("Next month"), this)),
      m_yearspb(new SpinButton(QStringLiteral("Previous year"), QStringLiteral("Next year"), this)),
      m_btnko(new QPushButton(QStringLiteral("&Close"), this)), m_mesla(new QLabel(this)),
      m_nowla(new QLabel(this))
{
    const WindowScale scale = WindowScale::forWindow(this, QSize(257, 193));
    setObjectName(QStringLiteral("calfrm"));
    setWindowTitle(QStringLiteral("Calendar"));
    setFixedSize(scale(QSize(257, 193)));
    setFont(scale.font(systemFont(13), 13));
    const QFont sansSerif = scale.font(msSansSerif(13), 13);
    QPalette black = palette();
    black.setColor(QPalette::WindowText, Qt::black);

    m_calen->setObjectName(QStringLiteral("calen"));
    m_calen->setGeometry(scale(QRect(8, 32, 240, 120)));
    m_calen->setFont(sansSerif);
    m_calen->setToolTip(QStringLiteral("use arrows / shift  + arrows"));
    m_calen->setAccessibleName(QStringLiteral("Days of the month"));

    m_monspb->setObjectName(QStringLiteral("monspb"));
    m_monspb->setGeometry(scale(QRect(8, 160, 20, 25)));
    // Shown, as the year spin's hint is: it is the one place that names the keys.
    m_monspb->setToolTip(QStringLiteral("shift Up/Down"));
    m_monspb->setAccessibleName(QStringLiteral("Month"));
    m_monspb->setRange(1, 12);
    m_monspb->setValue(m_calen->month());

    m_yearspb->setObjectName(QStringLiteral("yearspb"));
    m_yearspb->setGeometry(scale(QRect(80, 160, 20, 25)));
    m_yearspb->setToolTip(QStringLiteral("shift Left/Right"));
    m_yearspb->setAccessibleName(QStringLiteral("Year"));
    m_yearspb->setRange(1, 9999);
    m_yearspb->setValue(m_calen->year());

    m_btnko->setObjectName(QStringLiteral("btnko"));
    m_btnko->setGeometry(scale(QRect(176, 160, 73, 25)));
    m_btnko->setToolTip(QStringLiteral("close calendar"));
    // Not the dialog's default: Enter in the calendar must not close it.
    m_btnko->setAutoDefault(false);

    for (QLabel* label : {m_mesla, m_nowla}) {
        label->setPalette(black);
        label->setFont(sansSerif);
    }
    m_mesla->setObjectName(QStringLiteral("mesla"));
    m_mesla->move(scale(8), scale(8));
    m_mesla->setText(QStringLiteral("mesla"));
    m_nowla->setObjectName(QStringLiteral("nowla"));
    m_nowla->move(scale(128), scale(8));
    m_nowla->setText(QStringLiteral("nowla"));

    // The access letters are underlined, but no control is attached to them:
    // a label without a buddy would show "&" itself, and one with a buddy
    // would move the focus on Alt+M or Alt+Y.
    // Their rich text is set at the first opening: it is laid out, loading a
    // face, as soon as it is set.
    const auto accessLetterLabel = [this, &scale](const char* name, const QString& plain,
                                                  const QRect& place) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::RichText);
        label->setAccessibleName(plain);
        label->setGeometry(scale(place));
        return label;
    };
    m_lames = accessLetterLabel("lames", QStringLiteral("Month"), {32, 165, 40, 16});
    m_larok = accessLetterLabel("larok", QStringLiteral("Year"), {104, 165, 31, 16});

    setTabOrder(m_calen, m_monspb);
    setTabOrder(m_monspb, m_yearspb);
    setTabOrder(m_yearspb, m_btnko);

    connect(m_calen, &MonthCalendar::changed, this, &Tcalfrm::calenChange);
    connect(m_monspb, &SpinButton::upClick, this, &Tcalfrm::monspbUpClick);
    connect(m_monspb, &SpinButton::downClick, this, &Tcalfrm::monspbDownClick);
    connect(m_yearspb, &SpinButton::upClick, this, &Tcalfrm::yearspbUpClick);
    connect(m_yearspb, &SpinButton::downClick, this, &Tcalfrm::yearspbDownClick);
    connect(m_btnko, &QPushButton::clicked, this, &Tcalfrm::btnkoClick);

    setWindowClass(*this, identity, "Tcalfrm");
}

void Tcalfrm::prepareFirstOpening()
{
    m_lames->setText(QStringLiteral("<u>M</u>onth"));
    m_larok->setText(QStringLiteral("<u>Y</u>ear"));

    // One font for both date lines, in which the longest one fits the space
    // up to the next label: the lines look alike and keep their size.
    const QFont dateFont = fittedFont(m_mesla->font(), QStringLiteral("30 September 9999"),
                                      WindowScale::forWindow(this, QSize(257, 193))(114));
    for (QLabel* label : {m_mesla, m_nowla}) {
        label->setFont(dateFont);
        label->adjustSize();
    }
    for (QLabel* label : {m_lames, m_larok})
        label->setFont(fittedFont(font(), label->accessibleName(), label->width()));
}

void Tcalfrm::showEvent(QShowEvent* event)
{
    // A window manager's restore is no new opening.
    if (!event->spontaneous()) {
        if (!m_placed) {
            // Centred once; afterwards QDialog leaves it where the user put it.
            m_placed = true;
            centreOnTheUsersScreen(*this);
            // Measuring and rich text load faces, which the bar does not
            // need to start.
            prepareFirstOpening();
        }
        FormShow();
    }
    // Key preview: the window sees every key before the focused control
    // does. Only while it shows, so other events never pass through it.
    qApp->installEventFilter(this);
    QDialog::showEvent(event);
}

void Tcalfrm::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

void Tcalfrm::FormShow()
{
    // Sets no focus: the window reopens with the focus where it was left.
    ShowCurrentDate();
    setDateLine(m_nowla);
    setDateLine(m_mesla);
}

void Tcalfrm::keyPressEvent(QKeyEvent* event)
{
    // A non-modal window: Escape hides nothing.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Tcalfrm::eventFilter(QObject* watched, QEvent* event)
{
    const bool key = event->type() == QEvent::KeyPress;
    if (!key && event->type() != QEvent::ShortcutOverride)
        return QDialog::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // The first delivery only, to the focused control; what it passes on to
    // its parents has been seen already.
    if (!widget || widget->window() != this || widget != (focusWidget() ? focusWidget() : this))
        return QDialog::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (!key) {
        // Keys this window takes must not fire shortcuts first.
        const bool takes = keyEvent->modifiers().testFlag(Qt::ShiftModifier) &&
                           keyEvent->key() != Qt::Key_Backtab && keyEvent->key() != Qt::Key_Tab;
        if (takes)
            event->accept();
        return takes;
    }
    return moveFocusFromClose(*keyEvent) || FormKeyDown(*keyEvent);
}

bool Tcalfrm::moveFocusFromClose(const QKeyEvent& key)
{
    // The old dialog navigation comes before the window's keys: while Close
    // has the focus, an arrow moves it in the controls' order, tab stops or not.
    const auto modifiers = key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (focusWidget() != m_btnko || !isArrow(key.key()) || modifiers != Qt::NoModifier)
        return false;
    const bool forward = key.key() == Qt::Key_Down || key.key() == Qt::Key_Right;
    // From Close, the last in the order: forward round to the calendar.
    if (forward)
        m_calen->setFocus(Qt::TabFocusReason);
    else
        m_yearspb->setFocus(Qt::BacktabFocusReason);
    return true;
}

bool Tcalfrm::FormKeyDown(const QKeyEvent& key)
{
    if (!key.modifiers().testFlag(Qt::ShiftModifier))
        return false;
    // Shift+Tab is the usual focus move.
    if (key.key() == Qt::Key_Backtab || key.key() == Qt::Key_Tab)
        return false;
    switch (key.key()) {
    case Qt::Key_Up:
        accepted(m_calen->setMonth(m_calen->month() - 1));
        break;
    case Qt::Key_Down:
        accepted(m_calen->setMonth(m_calen->month() + 1));
        break;
    case Qt::Key_Left:
        accepted(m_calen->setYear(m_calen->year() - 1));
        break;
    case Qt::Key_Right:
        accepted(m_calen->setYear(m_calen->year() + 1));
        break;
    default:
        break;
    }
    // Every key with Shift stops here: the focused control never sees it.
    return true;
}

bool Tcalfrm::accepted(DateChange change, SpinButton* repeating)
{
    if (change != DateChange::Refused)
        return true;
    if (repeating)
        repeating->endRepeat();
    showErrorReport(
        fromUtf8(DateEncodeError),
        QStringLiteral("Tried the date %1").arg(fromUtf8(dateLine(m_calen->refusedDate()))));
    return false;
}

void Tcalfrm::setDateLine(QLabel* label)
{
    label->setText(fromUtf8(dateLine(m_calen->date())));
    label->adjustSize();
    // The spin controls read out what they set.
    m_monspb->setValue(m_calen->month());
    m_yearspb->setValue(m_calen->year());
}

void Tcalfrm::ShowCurrentDate()
{
    setDateLine(m_mesla);
}

void Tcalfrm::calenChange()
{
    setDateLine(m_mesla);
}

// Up goes back and down goes forward, as the calendar's own Up and Down do.
void Tcalfrm::monspbUpClick()
{
    if (accepted(m_calen->setMonth(m_calen->month() - 1), m_monspb))
        ShowCurrentDate();
}

void Tcalfrm::monspbDownClick()
{
    if (accepted(m_calen->setMonth(m_calen->month() + 1), m_monspb))
        ShowCurrentDate();
}

void Tcalfrm::yearspbUpClick()
{
    if (accepted(m_calen->setYear(m_calen->year() - 1), m_yearspb))
        ShowCurrentDate();
}

void Tcalfrm::yearspbDownClick()
{
    if (accepted(m_calen->setYear(m_calen->year() + 1), m_yearspb))
        ShowCurrentDate();
}

void Tcalfrm::btnkoClick()
{
    hide();
}

} // namespace loftbar
