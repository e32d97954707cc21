/*
 * Builds each message box on the stack and runs it with exec(), so a call returns only once its
 * box is closed, while events go on being handled underneath. The texts are set as plain text, so
 * a character such as "<" shows as itself and is not read as markup.
 */
#include "ui/message_boxes.h"

#include "core/execute_errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace loftbar {

namespace {

// A string view need not end in a zero byte, so its length goes along.
QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void showOneInstanceMessage()
{
    // Qt breaks lines at "\n" alone; the blank that starts the second line stays.
    QMessageBox box(
        QMessageBox::Information, QStringLiteral("QUILMARK Loftbar"),
        QStringLiteral("Only one instance of this application\n can be loaded in same time"),
        QMessageBox::Ok);
    box.setObjectName(QStringLiteral("oneInstanceBox"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void showSessionFailure(const QString& text)
{
    // With no active window the owner is null and the box stands alone.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Loftbar"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("sessionErrorBox"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void showMciErrorBox()
{
    // The window may be deleted while exec() handles events; the guarded pointer then turns null
    // and nothing is activated.
    const QPointer<QWidget> active = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Warning"),
                    QStringLiteral("Error in MCI"), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("mciErrorBox"));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    if (active)
        active->activateWindow();
}

void QtExecuteErrorBox::showExecuteError(std::string_view text)
{
    QMessageBox box(QMessageBox::Warning, fromUtf8(ExecuteErrorCaption), fromUtf8(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("executeErrorBox"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace loftbar
