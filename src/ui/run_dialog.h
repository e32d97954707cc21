#pragma once

#include "ui/controls_on_demand.h"
#include "ui/window_scale.h"

#include <QRect>
#include <utility>
#include <vector>

class QKeyEvent;
class QLineEdit;

namespace loftbar {

class ApplicationSource;
class HistoryStore;
class Launcher;
class NameSource;
class RunLineAssist;
class SessionControl;
class WindowIdentity;
struct Application;

// The run dialog, in which a command is typed or browsed and started. It is
// shown and hidden, never destroyed, so its line survives between openings.
class Tbigf : public ControlsOnDemandDialog
{
    Q_OBJECT

public:
    Tbigf(Launcher& launcher, SessionControl& session, WindowIdentity* identity,
          QWidget* parent = nullptr);

    // The windows that Fonts and Calendar bring up; a null one is skipped.
    void setCompanions(QWidget* fontPreview, QWidget* calendar);
    // Draws the dialog, its controls and their fonts this many times as large.
    void setScale(const WindowScale& scale);

    // History (null: off), completion names and installed applications
    // (null: none) for the edit line; asked nothing before the dialog is
    // first shown.
    void setLineAssist(HistoryStore* history, NameSource* names,
                       ApplicationSource* applications = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Made once the bar has been mapped, or at the first opening: the edit
    // line loads a face as soon as it exists.
    void makeControls() override;

private:
    void FormShow();
    void FormClick();
    // Returns whether the key is used up here.
    bool Edit1KeyPress(const QKeyEvent& key);
    void brunClick();
    void bbrowseClick();
    void brestClick();
    void showCompanion(QWidget* window);
    void makeLineAssist();
    void runApplication(const Application& application, unsigned long eventTime);

    Launcher& m_launcher;
    SessionControl& m_session;
    QLineEdit* m_edit1 = nullptr;
    WindowScale m_scale;
    QWidget* m_fontPreview = nullptr;
    QWidget* m_calendar = nullptr;
    // Each control's place at scale 1.
    std::vector<std::pair<QWidget*, QRect>> m_places;
    HistoryStore* m_history = nullptr;
    NameSource* m_names = nullptr;
    ApplicationSource* m_applications = nullptr;
    bool m_lineAssistSet = false;
    RunLineAssist* m_assist = nullptr;
    bool m_placed = false;
    bool m_backgroundPressed = false;
};

} // namespace loftbar
