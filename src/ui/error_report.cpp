/*
 * Shows a modal error box and, once it is closed, hands activation back to the window that had it.
 */
#include "ui/error_report.h"

#include "ui/application.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace loftbar {

void showErrorReport(const QString& text)
{
    const auto* app = loftbarApp();
    // Guarded, since exec runs an event loop in which that window may be destroyed.
    const QPointer<QWidget> previous = QApplication::activeWindow();
    // No owner: the box is application-modal.
    QMessageBox box(QMessageBox::Critical, app ? app->title() : QString(), text + QLatin1Char('.'),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("errorReportBox"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
    if (previous && previous->isVisible())
        previous->activateWindow();
}

} // namespace loftbar
