#include "ui/help_window.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace loftbar {

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Quilmark Loftbar help"));
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    // As in every help viewer.
    new QShortcut(QKeySequence::Cancel, this, this, &QWidget::close);
    resize(560, 600);
}

void HelpWindow::showHelp(const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        QMessageBox::warning(parentWidget(), QStringLiteral("Quilmark Loftbar"),
                             QStringLiteral("The help file %1 cannot be found.").arg(file));
        return;
    }
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    url.setFragment(QStringLiteral("contents"));
    m_browser->setSource(url);
    m_browser->scrollToAnchor(QStringLiteral("contents"));
    show();
    raise();
    activateWindow();
}

} // namespace loftbar
