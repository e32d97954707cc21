#pragma once

#include <QWidget>

class QTextBrowser;

namespace loftbar {

// The program's own help window: the HTML help file, opened at its contents.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows `file` at its contents, or says in a box which file is missing.
    void showHelp(const QString& file);

private:
    QTextBrowser* m_browser;
};

} // namespace loftbar
