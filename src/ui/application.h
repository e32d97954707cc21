#pragma once

#include <QApplication>
#include <QString>

namespace loftbar {

// The application object: its title (what task lists show for the bar), the
// help file, hints, and the error box for failures no handler took.
class LoftbarApplication : public QApplication
{
    Q_OBJECT

public:
    LoftbarApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    QString helpFile() const { return m_helpFile; }
    void setHelpFile(const QString& path) { m_helpFile = path; }

    // Hints are tooltips, shown in pure yellow.
    void showHints();

signals:
    void titleChanged(const QString& title);

private:
    void styleHint(QObject* receiver);

    QString m_title;
    QString m_helpFile;
    bool m_hintsStyled = false;
};

LoftbarApplication* loftbarApp();

} // namespace loftbar
