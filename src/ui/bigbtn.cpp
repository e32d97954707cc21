/*
 * Builds a dialog shell with a title, fixed size and window class but no controls.
 */
#include "ui/bigbtn.h"

#include "ui/window_class.h"

namespace loftbar {

Tbigf::Tbigf(WindowIdentity* identity, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("bigf"));
    setWindowTitle(QStringLiteral("Quilmark Loftbar"));
    // The size excludes the window frame.
    setFixedSize(309, 64);
    setWindowClass(*this, identity, "Tbigf");
}

} // namespace loftbar
