/*
 * Turns layout values in pixels at 96 dpi into pixels for a screen, rounding each by itself. At
 * 120 dpi the factor is 1.25, so 10 becomes 13.
 */
#include "ui/window_scale.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace loftbar {

WindowScale WindowScale::ofScreenOf(const QWidget* widget)
{
    return WindowScale(fontDpi(widget) / 96.0);
}

qreal WindowScale::fontDpi(const QWidget* widget)
{
    // While Qt's own scaling is off, the logical dpi is Xft.dpi (96 if unset).
    const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 0.0;
    return dpi > 0 ? dpi : 96.0;
}

int WindowScale::operator()(int pixels) const
{
    return static_cast<int>(std::lround(pixels * m_factor));
}

QSize WindowScale::operator()(QSize size) const
{
    return {(*this)(size.width()), (*this)(size.height())};
}

QRect WindowScale::operator()(QRect rect) const
{
    // Position and size round separately, so edges may shift by a pixel: at 1.25, x 2 and width 2
    // end at 3 + 3 = 6, though 4 scales to 5.
    return {(*this)(rect.x()), (*this)(rect.y()), (*this)(rect.width()), (*this)(rect.height())};
}

QFont WindowScale::font(QFont font, int pixelSize) const
{
    font.setPixelSize(std::max(1, (*this)(pixelSize)));
    return font;
}

} // namespace loftbar
