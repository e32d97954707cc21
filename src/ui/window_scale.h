#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <cstdint>

class QWidget;

namespace loftbar {

// The font preview and the calendar grow with the desktop's font resolution
// (Xft.dpi), as the old windows grew with the system's text height, and with
// the settings' Scale. Their layout values are pixels at 96 dpi; everything
// scales by one factor, rounded.
class WindowScale
{
public:
    explicit WindowScale(qreal factor = 1.0) : m_factor(factor) {}

    // The settings' [Position] Scale, taken before any window is made.
    static void setSetting(std::int32_t setting);
    // The factor of the screen a window will show on: the setting's, and at
    // least its logical dpi over 96; 1 where no screen is known.
    static WindowScale ofScreenOf(const QWidget* widget = nullptr);
    // As ofScreenOf, made smaller where a window of `base` pixels (at 1)
    // would not fit on that screen with a window manager's frame; never
    // below 1 on its account.
    static WindowScale forWindow(const QWidget* widget, QSize base);
    // This factor, fitted so.
    WindowScale fittedTo(QSize base, const QWidget* widget) const;
    // Menus, hints, boxes and dialogs draw in the application's fonts, which
    // follow the font resolution; they grow by what the setting asks on top.
    static void scaleApplicationFonts();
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
