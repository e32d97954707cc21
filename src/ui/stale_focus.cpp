/*
 * Catches key events addressed to a widget in a hidden window and replays presses and releases to
 * the bar while the bar is visible. Returning true ends the original delivery.
 */
#include "ui/stale_focus.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace loftbar {

StaleFocusRedirect::StaleFocusRedirect(QWidget* bar) : QObject(bar), m_bar(bar) {}

bool StaleFocusRedirect::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The copy sent below passes this filter too; it is let through because the bar's own window
    // is visible, so it is not redirected a second time.
    if (!widget || !m_bar || !m_bar->isVisible() || widget->window()->isVisible())
        return false;
    // The override only asks who takes the key; the press itself is handed on.
    if (type != QEvent::ShortcutOverride) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                       key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                       key->isAutoRepeat(), static_cast<quint16>(key->count()));
        copy.setTimestamp(key->timestamp());
        QCoreApplication::sendEvent(m_bar, &copy);
    }
    event->accept();
    return true;
}

} // namespace loftbar
