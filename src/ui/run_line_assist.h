#pragma once

#include "core/applications.h"
#include "core/completion.h"
#include "core/run_history.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QListWidget;
class QWidget;

namespace loftbar {

// History and completion for the run dialog's edit line: Up and Down step
// through the lines that started, and a pop-up under the line offers
// installed applications, programs, paths and kept lines. Keys the dialog
// gives a meaning reach it as before, except that Enter and Escape go to the
// pop-up while it is open. While an application is highlighted the line
// shows its name; taking it runs it.
class RunLineAssist : public QObject
{
    Q_OBJECT

public:
    // `history` may be null (history off); `names` and `applications` may
    // be null (none offered). None is asked anything before the dialog is
    // first shown.
    RunLineAssist(QLineEdit& edit, QWidget& dialog, HistoryStore* history, NameSource* names,
                  ApplicationSource* applications = nullptr);

    // Runs an application taken from the pop-up; `eventTime` is the X
    // server time of the key or click that took it.
    using RunApplication =
        std::function<void(const Application& application, unsigned long eventTime)>;
    void setApplicationRunner(RunApplication run) { m_runApplication = std::move(run); }

    // The line as the user typed it, in place of a highlighted
    // application's name.
    void restoreTypedLine();

    // A line that started: kept in front of the history.
    void remember(const QString& line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget& popup();
    bool popupOpen() const;
    void firstShown();
    bool editKey(const QKeyEvent& key);
    void refreshPopup();
    void showEntries(const std::vector<CompletionEntry>& entries);
    void hidePopup();
    void stopOffering();
    void moveHighlight(int step);
    void acceptEntry(int row, unsigned long eventTime);
    void showHighlighted();
    const Application* highlightedApplication() const;
    void placePopup();
    void announceHighlight();
    int iconSize() const;
    void askForIcons(const std::vector<std::string>& icons);
    void showIcons();

    QLineEdit& m_edit;
    QWidget& m_dialog;
    HistoryStore* m_historyStore;
    NameSource* m_names;
    ApplicationSource* m_applicationSource;
    RunApplication m_runApplication;
    QListWidget* m_popup = nullptr;
    std::vector<Application> m_applications;
    // What the pop-up shows, row by row: an application's own copy, or none.
    std::vector<std::optional<Application>> m_shownApplications;
    // The line as typed while an application's name stands in it.
    std::optional<QString> m_typedLine;
    // Icons by name at m_iconsSize; a null icon for a name with none.
    QHash<QString, QIcon> m_icons;
    QSet<QString> m_askedIcons;
    int m_iconsSize = 0;
    RunHistory m_history;
    HistoryStepper m_stepper;
    std::vector<std::string> m_programs;
    std::string m_listedFolder;
    std::string m_askedFolder;
    std::vector<FolderEntry> m_folderEntries;
    int m_pendingWrites = 0;
    bool m_shown = false;
    bool m_stepping = false;
    bool m_typing = false;
};

} // namespace loftbar
