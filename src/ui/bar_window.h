#pragma once

#include "core/bar_commands.h"
#include "core/bar_model.h"
#include "core/cd_control.h"
#include "core/session_control.h"
#include "ui/window_hiding.h"
#include "ui/window_scale.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

class QAction;
class QMenu;

namespace loftbar {

class Clock;
class HelpWindow;
class Launcher;
class Panel;
class ScreenFollower;
class SystemInfo;
class WindowIdentity;
class WindowManager;
struct TBarSettings;

// What the bar's menus and keys start and end.
struct BarActions
{
    Launcher& launcher;
    SessionControl& session;
    // The command line for one of the three fixed tools.
    std::function<std::string(FixedTool)> toolCommand;
    CdPlayer& cdPlayer;
};

// The bar: a borderless strip of three panels that stays above all other
// windows. The status panel shows what the model reads out.
class Tsmalf : public QWidget, private BarView, private CdPanelView
{
    Q_OBJECT

public:
    Tsmalf(TBarSettings& settings, SystemInfo& system, const Clock& clock, BarActions actions,
           WindowIdentity* identity, QWidget* parent = nullptr);
    ~Tsmalf() override;

    // The run dialog, opened by a click on the status panel.
    void setRunDialog(QWidget* dialog);
    // The windows the Special menu opens.
    void setCompanions(QWidget* fontPreview, QWidget* calendar);
    // Draws the panels, their fonts and bevels this many times as large; who
    // sizes the bar sizes it by the same factor.
    void setScale(const WindowScale& scale);

    // Shows the application title as the bar's icon name, which task lists show.
    void showTitleAsIconName(const QString& title);

    // Keeps the bar at its place and size under `manager`; before the first show.
    void fitToWindowManager(WindowManager& manager);

    const BarModel& model() const { return m_model; }
    const CdControl& cd() const { return m_cd; }
    // The CD as the desktop's media controls drive it.
    CdRemote& cdRemote() { return m_cd; }

protected:
    // Opens the panels' menus.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void layOut();
    void Timer1Timer();
    void scheduleTick();
    void createMenus();
    void setUpUserMenu();
    QAction* addSpecial(const char* name, const QString& caption, const QKeySequence& key,
                        void (Tsmalf::*handler)());
    void FormKeyPress(char32_t character);
    void spanelClick();
    void askEndSession(QWidget* owner);
    void requestSession(SessionRequest what);
    void showWindow(QWidget* window);

    void Help1Click();
    void Fonts1Click();
    void Control1Click();
    void Calendar1Click();
    void Calc1Click();
    void Dosprompt1Click();
    void Exit1Click();
    void Reboot1Click();

    // BarView
    void setStatusCaption(const std::string& caption) override;
    void setDragCursor(bool drag) override;
    void moveBar(int left, int top) override;
    void setApplicationTitle(const std::string& title) override;
    void showRunDialog() override;
    void hideRunDialog() override;
    bool runDialogVisible() const override;

    // The CD panel and its menu.
    void createCdMenu();
    // CdPanelView
    void setCdCaption(const std::string& caption) override;
    void setCdHint(const std::string& hint) override;
    void showDeviceError(const std::string& reason) override;
    void cdDescriptionChanged();

    TBarSettings& m_settings;
    const Clock& m_clock;
    BarActions m_actions;
    WindowIdentity* m_identity;
    BarModel m_model;
    CdControl m_cd;
    QWidget* m_runDialog = nullptr;
    WindowHiding* m_runDialogHiding = new WindowHiding(this);
    QWidget* m_fontPreview = nullptr;
    QWidget* m_calendar = nullptr;
    HelpWindow* m_help = nullptr;
    ScreenFollower* m_screens = nullptr;
    WindowScale m_scale;

    Panel* m_bpanel;
    Panel* m_cdpan;
    Panel* m_spanel;
    QMenu* m_pmenu1;
    QMenu* m_special;
    QMenu* m_pmediam;
    QTimer m_Timer1;
};

} // namespace loftbar
