/*
 * Builds only the shell of a dialog, its title, fixed size and window class, without a day grid.
 */
#include "ui/calenu.h"

#include "ui/window_class.h"

namespace loftbar {

Tcalfrm::Tcalfrm(WindowIdentity* identity, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("calfrm"));
    setWindowTitle(QStringLiteral("Calendar"));
    // Size without the frame, not multiplied by a WindowScale.
    setFixedSize(257, 193);
    setWindowClass(*this, identity, "Tcalfrm");
}

} // namespace loftbar
