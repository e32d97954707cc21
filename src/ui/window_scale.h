#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace loftbar {

// The font preview and the calendar grow with the desktop's font resolution
// (Xft.dpi), as the old windows grew with the system's text height. Their
// layout values are pixels at 96 dpi; everything scales by one factor, rounded.
class WindowScale
{
public:
    explicit WindowScale(qreal factor = 1.0) : m_factor(factor) {}

    // The factor of the screen a window will show on: its logical dpi over 96,
    // 1 where no screen is known.
    static WindowScale ofScreenOf(const QWidget* widget = nullptr);
    // That screen's font resolution: Xft.dpi while Qt's own scaling is off,
    // 96 where it is unset or no screen is known.
    static qreal fontDpi(const QWidget* widget = nullptr);

    qreal factor() const { return m_factor; }
    int operator()(int pixels) const;
    QSize operator()(QSize size) const;
    QRect operator()(QRect rect) const;
    // A copy of the font with its pixel size scaled.
    QFont font(QFont font, int pixelSize) const;

private:
    qreal m_factor;
};

} // namespace loftbar
