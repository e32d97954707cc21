/*
 * Finds the screen under the pointer, or else the window's own, and moves the frame's centre to
 * that of its available area.
 */
#include "ui/centred_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace loftbar {

void centreOnTheUsersScreen(QWidget& window)
{
    QScreen* where = QGuiApplication::screenAt(QCursor::pos());
    if (!where)
        where = window.screen();
    QRect frame = window.frameGeometry();
    frame.moveCenter(where->availableGeometry().center());
    window.move(frame.topLeft());
}

} // namespace loftbar
