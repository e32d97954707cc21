/*
 * Gives a widget's native window its class; without an identity it returns before winId() would
 * create that window.
 */
#include "ui/window_class.h"

#include "core/window_identity.h"

#include <QWidget>

namespace loftbar {

void setWindowClass(QWidget& window, WindowIdentity* identity, std::string_view className)
{
    if (!identity)
        return;
    identity->setWindowClass(static_cast<std::uintptr_t>(window.winId()), className);
}

} // namespace loftbar
