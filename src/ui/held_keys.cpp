#include "ui/held_keys.h"

#include <QKeyEvent>
#include <QWidget>

namespace loftbar {

namespace {

bool onlyMoves(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

// Enter and Escape act on the window around a text field, and keys held with
// Ctrl or Alt on its commands, not on its text.
bool editsText(const QKeyEvent& key, const QObject* receiver)
{
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    // Qt gives editable text fields, and only them, input methods.
    if (!widget || !widget->testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    if (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    return key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter && key.key() != Qt::Key_Escape;
}

bool repeatPasses(const QKeyEvent& key, const QObject* receiver)
{
    return onlyMoves(key.key()) || editsText(key, receiver);
}

} // namespace

bool HeldKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyRelease) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        m_releasedScanCode = key->nativeScanCode();
        m_releasedAt = key->timestamp();
        return false;
    }
    // Windows pass keys on to their focus widget, which decides.
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool repeated = key->isAutoRepeat() || (key->nativeScanCode() != 0 &&
                                                  key->nativeScanCode() == m_releasedScanCode &&
                                                  key->timestamp() == m_releasedAt);
    if (!repeated || repeatPasses(*key, watched))
        return false;
    // Accepted, an override keeps the key from every shortcut (whose event
    // does not say whether it repeats); the key press that follows ends here.
    key->accept();
    return true;
}

} // namespace loftbar
