/*
 * Turns the stored scale setting and a screen's font resolution into one factor, then applies it
 * to lengths, sizes, rectangles and fonts. The setting has to be stored first, because a factor
 * already handed out keeps its value when the setting changes. forWindow chains ofScreenOf and
 * fittedTo, while scaleApplicationFonts rescales the fonts the application already holds.
 */
#include "ui/window_scale.h"

#include "core/bar_scale.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace loftbar {

namespace {

std::int32_t scaleSetting = 1;

// Room a window manager takes around a window: title bar and borders.
constexpr int FrameWidth = 16;
constexpr int FrameHeight = 48;

} // namespace

void WindowScale::setSetting(std::int32_t setting)
{
    scaleSetting = setting;
}

WindowScale WindowScale::ofScreenOf(const QWidget* widget)
{
    return WindowScale(windowScale(scaleSetting, fontDpi(widget)));
}

WindowScale WindowScale::forWindow(const QWidget* widget, QSize base)
{
    return ofScreenOf(widget).fittedTo(base, widget);
}

WindowScale WindowScale::fittedTo(QSize base, const QWidget* widget) const
{
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen || base.isEmpty())
        return *this;
    const QSize room = screen->availableGeometry().size() - QSize(FrameWidth, FrameHeight);
    // The tighter direction decides. With 1920x1080 available the room is 1904x1032, so a 400x300
    // base gives min(4.76, 3.44) and a factor of 4 drops to 3.44.
    const qreal fit =
        std::min(qreal(room.width()) / base.width(), qreal(room.height()) / base.height());
    return WindowScale(std::min(m_factor, std::max(qreal(1), fit)));
}

// A second call would enlarge the fonts again, since it starts from those now set.
void WindowScale::scaleApplicationFonts()
{
    const qreal dpi = fontDpi();
    // Point sizes already grow by dpi / 96, so only the rest is added: setting 2 at 96 dpi gives
    // 2, setting 1 at 192 dpi gives 2 / 2 = 1 and changes nothing.
    const qreal extra = windowScale(scaleSetting, dpi) / (dpi / 96.0);
    if (extra <= 1.0)
        return;
    // The default font, and those a platform theme gives some classes, all
    // read before any is set: a class without its own font reads the default.
    const char* const kinds[] = {"QMenu", "QTipLabel", "QMessageBox", "QMdiSubWindowTitleBar"};
    std::vector<std::pair<const char*, QFont>> fonts{{nullptr, QApplication::font()}};
    for (const char* kind : kinds)
        fonts.emplace_back(kind, QApplication::font(kind));
    // The default font (null kind) must stay first: setting it overrides fonts set for single
    // classes.
    for (auto& [kind, font] : fonts) {
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * extra);
        else if (font.pixelSize() > 0)
            font.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * extra)));
        QApplication::setFont(font, kind);
    }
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
    // Position and size round separately, so edges can shift by a pixel: at 1.25, x 2 and width 2
    // both become 3, ending at 6 rather than 5.
    return {(*this)(rect.x()), (*this)(rect.y()), (*this)(rect.width()), (*this)(rect.height())};
}

QFont WindowScale::font(QFont font, int pixelSize) const
{
    font.setPixelSize(std::max(1, (*this)(pixelSize)));
    return font;
}

} // namespace loftbar
