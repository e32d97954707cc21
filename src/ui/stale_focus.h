#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace loftbar {

// Qt sends keys to the window it last saw take the focus. A dialog shown and
// hidden again before the window manager had mapped it can stay that window
// while the X focus is back on the bar, so keys would go to a hidden window.
// Installed on the application, this hands such keys to the bar instead.
class StaleFocusRedirect final : public QObject
{
public:
    explicit StaleFocusRedirect(QWidget* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_bar;
};

} // namespace loftbar
