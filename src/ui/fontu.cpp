/*
 * Sets up a fixed-size dialog with a title and a close button, then passes it with the given
 * identity to setWindowClass.
 */
#include "ui/fontu.h"

#include "ui/window_class.h"

namespace loftbar {

Tfform::Tfform(WindowIdentity* identity, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fform"));
    setWindowTitle(QStringLiteral("Quilmark font preview"));
    setFixedSize(431, 436);
    setWindowClass(*this, identity, "Tfform");
}

} // namespace loftbar
