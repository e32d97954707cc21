/*
 * Shows a local HTML file in a text browser inside a window of its own. showHelp checks first that
 * the path is a readable file, then that it holds no zero byte; either failure ends in a warning
 * box and leaves the window as it was. A file that passes has its page loaded before the window is
 * shown and brought to the front.
 */
#include "ui/help_window.h"

#include "ui/message_box.h"
#include "ui/window_scale.h"

#include <QFile>
#include <QFileInfo>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace loftbar {

namespace {

// A help page is text; a zero byte means some other file took its name, which
// the browser would show as a page of noise.
bool holdsZeroByte(const QString& file)
{
    QFile in(file);
    // A file that cannot be opened counts as holding no zero byte.
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Read in pieces, so a large file is never held whole; an empty read, at the end or on an
    // error, stops the loop.
    for (QByteArray chunk; !(chunk = in.read(64 * 1024)).isEmpty();) {
        if (chunk.contains('\0'))
            return true;
    }
    return false;
}

} // namespace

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
    resize(WindowScale::forWindow(this, QSize(560, 600))(QSize(560, 600)));
}

void HelpWindow::showHelp(const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        LoftbarMessageBox::warn(parentWidget(), QStringLiteral("Quilmark Loftbar"),
                                QStringLiteral("The help file cannot be found."),
                                QStringLiteral("Tried the file %1").arg(file));
        return;
    }
    if (holdsZeroByte(file)) {
        LoftbarMessageBox::warn(parentWidget(), QStringLiteral("Quilmark Loftbar"),
                                QStringLiteral("The help file is not a help page."),
                                QStringLiteral("Tried the file %1").arg(file));
        return;
    }
    // The fragment is set apart from the path, so a "#" in the file name is not taken for an
    // anchor.
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    url.setFragment(QStringLiteral("contents"));
    m_browser->setSource(url);
    m_browser->scrollToAnchor(QStringLiteral("contents"));
    show();
    // Showing alone would leave a window that is already open behind the others.
    raise();
    activateWindow();
}

} // namespace loftbar
