#pragma once

#include <QMessageBox>

namespace loftbar {

// A message box as the bar shows it: the box's own text, then what was tried
// (the command line, the file, the device, the date) under it; centred on
// the screen under the pointer, never over its owner (the bar sits in a
// corner); wide enough for the window manager to show its whole title.
class LoftbarMessageBox : public QMessageBox
{
    Q_OBJECT

public:
    LoftbarMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                      QWidget* owner = nullptr);

    // What was tried, as plain text under the main text; empty shows nothing.
    void setTried(const QString& tried);

    // A warning with OK, waited for.
    static void warn(QWidget* owner, const QString& title, const QString& text,
                     const QString& tried = {});

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int widthForTitle() const;
};

} // namespace loftbar
