#include "ui/sign_button.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace loftbar {

namespace {

// The caption without its marker, and where the marked character stands.
QString withoutMarker(const QString& caption, qsizetype& marked)
{
    QString shown;
    marked = -1;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != u'&' && marked < 0)
                marked = shown.size();
        }
        shown += caption[i];
    }
    return shown;
}

} // namespace

SignButton::SignButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

void SignButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    qsizetype marked = -1;
    option.text = withoutMarker(option.text, marked);
    const bool mark =
        marked >= 0 && style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this);
    if (!mark) {
        painter.drawControl(QStyle::CE_PushButton, option);
        return;
    }
    // The caption a little higher than the style centres it, for room below.
    const QFontMetrics metrics(font());
    const int lift = std::max(1, metrics.height() / 8);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    QStyleOptionButton label = option;
    label.rect =
        style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).translated(0, -lift);
    painter.drawControl(QStyle::CE_PushButtonLabel, label);

    // Where the style puts the centred caption, pressed buttons shifted.
    QRect text = label.rect;
    if (isDown())
        text.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    const int width = metrics.horizontalAdvance(option.text);
    const int left =
        text.center().x() - width / 2 + 1 + metrics.horizontalAdvance(option.text.left(marked));
    const int markWidth = metrics.horizontalAdvance(option.text.mid(marked, 1));
    const int baseline = text.center().y() - metrics.height() / 2 + metrics.ascent();
    // Low in the button, well clear of the sign's foot, and shorter than the
    // sign, so the two never read as one sign ("±").
    const int y = std::max(baseline + metrics.underlinePos() + metrics.height() / 4,
                           rect().bottom() - std::max(3, metrics.height() / 5));
    const int markLength = std::max(3, markWidth * 3 / 5);
    const int markLeft = left + (markWidth - markLength) / 2;
    painter.setPen(QPen(palette().color(QPalette::ButtonText), metrics.lineWidth()));
    painter.drawLine(markLeft, y, markLeft + markLength - 1, y);
}

} // namespace loftbar
