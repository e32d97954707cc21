#pragma once

#include "core/completion.h"
#include "core/run_history.h"

#include <QObject>
#include <QString>
#include <string>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QListWidget;
class QWidget;

namespace loftbar {

// History and completion for the run dialog's edit line: Up and Down step
// through the lines that started, and a pop-up under the line offers
// programs, paths and kept lines. Keys the dialog gives a meaning reach it
// as before, except that Enter and Escape go to the pop-up while it is open.
class RunLineAssist : public QObject
{
    Q_OBJECT

public:
    // `history` may be null (history off); `names` may be null (no names).
    // Neither is asked anything before the dialog is first shown.
    RunLineAssist(QLineEdit& edit, QWidget& dialog, HistoryStore* history, NameSource* names);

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
    void showEntries(const std::vector<std::string>& entries);
    void hidePopup();
    void stopOffering();
    void moveHighlight(int step);
    void acceptEntry(int row);
    void placePopup();
    void announceHighlight();

    QLineEdit& m_edit;
    QWidget& m_dialog;
    HistoryStore* m_historyStore;
    NameSource* m_names;
    QListWidget* m_popup = nullptr;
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
