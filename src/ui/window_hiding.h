#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace loftbar {

// Hides a top-level window so that it ends up unmapped even when it was shown
// a moment ago and the window manager has not mapped it yet. An unmap sent
// before that map is lost: the window manager maps the window afterwards and
// gives it the focus while Qt counts it hidden, and keys then go nowhere.
// Such a window is hidden once it has been mapped (after a second at the
// latest, should it never be).
class WindowHiding final : public QObject
{
public:
    explicit WindowHiding(QObject* parent = nullptr);

    void hide(QWidget* window);
    // The window is shown again: a hide still waiting is dropped.
    void cancel();
    // Whether a hide waits for the window to be mapped.
    bool pending() const { return !m_window.isNull(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish();

    QPointer<QWidget> m_window;
    QTimer m_latest;
};

} // namespace loftbar
