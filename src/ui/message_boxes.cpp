/*
 * Shows the application's notices and errors as boxes built on the stack and run with exec, so a
 * caller goes on only once its box is closed. The session and "Execute error" boxes take the
 * active window as owner; the other two have none.
 */
#include "ui/message_boxes.h"

#include "core/execute_errors.h"
#include "ui/message_box.h"
#include "ui/utf8_text.h"

#include <QApplication>
#include <QPointer>

namespace loftbar {

void showOneInstanceMessage()
{
    // Qt breaks lines at "\n" alone; the blank that starts the second line stays.
    LoftbarMessageBox box(
        QMessageBox::Information, QStringLiteral("QUILMARK Loftbar"),
        QStringLiteral("Only one instance of this application\n can be loaded in same time"),
        QMessageBox::Ok);
    box.setObjectName(QStringLiteral("oneInstanceBox"));
    box.exec();
}

void showSessionFailure(const QString& text)
{
    LoftbarMessageBox box(QMessageBox::Critical, QStringLiteral("Loftbar"), text, QMessageBox::Ok,
                          QApplication::activeWindow());
    box.setObjectName(QStringLiteral("sessionErrorBox"));
    box.exec();
}

void showMciErrorBox(const QString& reason)
{
    // Taken before the box opens, because the box becomes the active window itself. The guarded
    // pointer turns null if that window is destroyed while exec runs its event loop.
    const QPointer<QWidget> active = QApplication::activeWindow();
    LoftbarMessageBox box(QMessageBox::Critical, QStringLiteral("Warning"),
                          QStringLiteral("Error in MCI"), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("mciErrorBox"));
    box.setDetailedText(reason);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    if (active)
        active->activateWindow();
}

void QtExecuteErrorBox::showExecuteError(std::string_view text, std::string_view tried)
{
    LoftbarMessageBox box(QMessageBox::Warning, fromUtf8(ExecuteErrorCaption), fromUtf8(text),
                          QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("executeErrorBox"));
    // Set apart from the main text, so the command line is shown as plain text.
    box.setTried(fromUtf8(tried));
    box.exec();
}

} // namespace loftbar
