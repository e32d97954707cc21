#pragma once

#include <cstdint>
#include <string>

namespace loftbar {

class Clock;
class SystemInfo;
struct TBarSettings;

// What the bar's model asks of its window.
class BarView
{
public:
    virtual ~BarView() = default;
    virtual void setStatusCaption(const std::string& caption) = 0;
    virtual void setDragCursor(bool drag) = 0;
    virtual void moveBar(int left, int top) = 0;
    virtual void setApplicationTitle(const std::string& title) = 0;
    virtual void showRunDialog() = 0;
    virtual void hideRunDialog() = 0;
    virtual bool runDialogVisible() const = 0;
};

// The bar's read-outs and its move state. Pointer positions are in the
// status panel's pixels, which start at the bar's origin.
class BarModel
{
public:
    BarModel(TBarSettings& settings, SystemInfo& system, const Clock& clock, BarView& view);

    // Places the bar: a corner beyond the desktop moves back onto it.
    void FormCreate(int screenWidth, int screenHeight);
    // The same check on a desktop that changed size; the bar moves only when
    // its corner no longer lies within it.
    void desktopChanged(int screenWidth, int screenHeight);

    void Timer1Timer();
    void pmenu1Popup();
    void bpanelClick();
    void bpanelDblClick();
    void bpanelMouseDown(int x, int y);
    // `x`, `y` are where the pointer is relative to the bar's corner as
    // `Left`/`Top` hold it, so they stay right while the window system is
    // still moving the window.
    void bpanelMouseMove(int x, int y);
    void bpanelMouseUp();
    void spanelMouseMove();
    void cdpanMouseMove();
    // A menu took the pointer: no button is held for the bar any more.
    void menuOpened();

    std::uint8_t TickPhase() const { return m_tickPhase; }
    bool MoveMode() const { return m_moveMode; }
    bool Dragging() const { return m_dragging; }

private:
    // Returns whether `Left` or `Top` changed.
    bool placeOnDesktop(int screenWidth, int screenHeight);
    void showFreeMemory();
    void leaveMoveMode();

    TBarSettings& m_settings;
    SystemInfo& m_system;
    const Clock& m_clock;
    BarView& m_view;

    std::uint8_t m_tickPhase = 0;
    bool m_moveMode = false;
    bool m_dragging = false;
    bool m_clickAllowed = true;
    std::int16_t m_dragStartX = 0;
    std::int16_t m_dragStartY = 0;
    std::uint64_t m_freeLinearPages = 0;
};

} // namespace loftbar
