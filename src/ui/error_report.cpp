#include "ui/error_report.h"

#include "ui/application.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QPointer>

namespace loftbar {

void showErrorReport(const QString& text, const QString& tried)
{
    const auto* app = loftbarApp();
    const QPointer<QWidget> previous = QApplication::activeWindow();
    // No owner: the box is application-modal.
    LoftbarMessageBox box(QMessageBox::Critical, app ? app->title() : QString(),
                          text + QLatin1Char('.'), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("errorReportBox"));
    box.setTried(tried);
    box.exec();
    if (previous && previous->isVisible())
        previous->activateWindow();
}

} // namespace loftbar
