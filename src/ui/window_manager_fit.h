#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QWindow>
#include <cstdint>
#include <functional>

class QWidget;

namespace loftbar {

class WindowManager;

// Keeps a bar window at its place and size under the desktop's window
// manager. It bypasses a manager known to resize or tile it, or seen doing
// so at the first map; it asks once more for a place the manager ignored.
// A bypassing bar takes the keyboard focus when clicked and puts itself back
// above managed windows, as the manager would have. Its focus is then newer
// than any the manager knows of, so the manager could not pass the focus on
// to the program's next window: each is given it when first shown, and the
// bar gets it back when the focused one hides.
class WindowManagerFit : public QObject
{
    Q_OBJECT

public:
    // `identify` names the window again once it is shown anew.
    WindowManagerFit(QWidget& bar, WindowManager& manager, std::function<void()> identify);

    // Before the bar is first shown, at its place. `managedWanted`: the user
    // leaves the bar to the manager whatever it does.
    void prepare(bool managedWanted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Once after the first map, and whenever the manager moves the bar soon after.
    void checkPlace();
    void returnFocus(QWindow* target);
    void bypass();
    void watch();
    void startBypassing();

    QWidget& m_bar;
    WindowManager& m_manager;
    std::function<void()> m_identify;
    QRect m_asked;
    bool m_managedWanted = false;
    bool m_bypassing = false;
    bool m_mapped = false;
    bool m_settling = false;
    int m_placeAsked = 0;
    bool m_returningFocus = false;
    QSet<QWindow*> m_shown;
    QSet<QWindow*> m_focused;
    // The manager's windows as the bar took the focus back.
    QSet<std::uintptr_t> m_windowsBefore;
    // Where the focus goes back to, and for each shown window where it will.
    QPointer<QWindow> m_returnTo;
    QPointer<QWindow> m_inputWindow;
    QHash<QWindow*, QPointer<QWindow>> m_returnTargets;
};

} // namespace loftbar
