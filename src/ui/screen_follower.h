#pragma once

#include <QObject>
#include <QSize>
#include <QTimer>

class QScreen;
class QWidget;

namespace loftbar {

// Follows the screens for the bar: says when the desktop may have changed
// size (a screen came, went, or changed its size or place), once for the
// several signals one change brings; and brings a window that would open
// wholly off every screen onto the screen that holds the bar.
class ScreenFollower : public QObject
{
    Q_OBJECT

public:
    explicit ScreenFollower(QWidget* bar);

    // The whole desktop, every monitor, from the root window's corner.
    static QSize desktopSize();

    // From now on `window` opens on the bar's screen whenever it would lie
    // wholly off every screen; else it opens where it was left.
    void keepOnScreen(QWidget* window);

signals:
    // Never for an empty desktop: with no screen there is nowhere to go.
    void desktopChanged(QSize desktop);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QScreen* screen);
    void bringOntoBarScreen(QWidget* window) const;

    QWidget* m_bar;
    QTimer m_settle;
};

} // namespace loftbar
