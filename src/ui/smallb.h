#pragma once

#include "core/bar_model.h"

#include <QTimer>
#include <QWidget>
#include <memory>

class QMenu;

namespace loftbar {

class Clock;
class Panel;
class SystemInfo;
class WindowIdentity;
struct TBarSettings;

// The bar: a borderless strip of three panels that stays above all other
// windows. The status panel shows what the model reads out.
class Tsmalf : public QWidget, private BarView
{
    Q_OBJECT

public:
    Tsmalf(TBarSettings& settings, SystemInfo& system, const Clock& clock, WindowIdentity* identity,
           QWidget* parent = nullptr);
    ~Tsmalf() override;

    // The run dialog, opened by a click on the status panel.
    void setRunDialog(QWidget* dialog) { m_runDialog = dialog; }

    // Shows the application title as the bar's icon name, which task lists show.
    void showTitleAsIconName(const QString& title);

    const BarModel& model() const { return m_model; }

private:
    void FormCreate();
    void Timer1Timer();
    void scheduleTick();

    // BarView
    void setStatusCaption(const std::string& caption) override;
    void setDragCursor(bool drag) override;
    void moveBar(int left, int top) override;
    void setApplicationTitle(const std::string& title) override;
    void showRunDialog() override;
    void hideRunDialog() override;
    bool runDialogVisible() const override;

    TBarSettings& m_settings;
    const Clock& m_clock;
    WindowIdentity* m_identity;
    BarModel m_model;
    QWidget* m_runDialog = nullptr;

    Panel* m_bpanel;
    Panel* m_cdpan;
    Panel* m_spanel;
    QMenu* m_pmenu1;
    QTimer m_Timer1;
};

} // namespace loftbar
