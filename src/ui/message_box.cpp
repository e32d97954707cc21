#include "ui/message_box.h"

#include "ui/centred_window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <algorithm>

namespace loftbar {

LoftbarMessageBox::LoftbarMessageBox(Icon icon, const QString& title, const QString& text,
                                     StandardButtons buttons, QWidget* owner)
    : QMessageBox(icon, title, text, buttons, owner)
{
    setTextFormat(Qt::PlainText);
}

void LoftbarMessageBox::setTried(const QString& tried)
{
    setInformativeText(tried);
    // A command line or file name is shown as written, never as markup.
    if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

void LoftbarMessageBox::warn(QWidget* owner, const QString& title, const QString& text,
                             const QString& tried)
{
    LoftbarMessageBox box(Warning, title, text, Ok, owner);
    box.setTried(tried);
    box.exec();
}

int LoftbarMessageBox::widthForTitle() const
{
    // Window managers draw titles in a bold face and put an icon and up to
    // three buttons beside them; Qt leaves 50 pixels for all of that.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int wanted = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) * 5 / 4 + 160;
    const QScreen* where = screen();
    return where ? std::min(wanted, where->availableGeometry().width()) : wanted;
}

void LoftbarMessageBox::resizeEvent(QResizeEvent* event)
{
    QMessageBox::resizeEvent(event);
    // QMessageBox fixes its size again whenever its texts or style change.
    const int wanted = widthForTitle();
    if (width() < wanted) {
        setFixedSize(wanted, height());
        return;
    }
    if (isVisible())
        centreOnTheUsersScreen(*this);
}

void LoftbarMessageBox::showEvent(QShowEvent* event)
{
    // QMessageBox fixes its size here, and QDialog puts it over its owner.
    QMessageBox::showEvent(event);
    if (width() < widthForTitle())
        setFixedSize(widthForTitle(), height());
    centreOnTheUsersScreen(*this);
}

} // namespace loftbar
