/*
 * Keeps the bar's position, its move mode and the text of its status caption, driven by timer and
 * pointer events and shown through the view. The timer shows the time and the free memory in turn;
 * pointer handlers overwrite that caption in between. A double-click opens move mode, a press
 * within it starts a drag, and moves then write the new corner to the settings and to the view.
 * The flags for move mode, dragging and allowed clicks link these handlers.
 */
#include "core/bar_model.h"

#include "core/clock.h"
#include "core/settings.h"
#include "core/system_info.h"

#include <algorithm>

namespace loftbar {

namespace {

// Window positions are 16-bit: sums wrap as they did there.
std::int16_t wrap16(std::int32_t value)
{
    // For example, 40000 becomes -25536.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

} // namespace

BarModel::BarModel(TBarSettings& settings, SystemInfo& system, const Clock& clock, BarView& view)
    : m_settings(settings), m_system(system), m_clock(clock), m_view(view)
{
}

void BarModel::FormCreate(int screenWidth, int screenHeight)
{
    m_clickAllowed = true;
    placeOnDesktop(screenWidth, screenHeight);
    m_view.moveBar(m_settings.Left, m_settings.Top);
}

void BarModel::desktopChanged(int screenWidth, int screenHeight)
{
    // From the place the bar holds, not from where a window manager may have
    // pushed the window while the screen shrank.
    if (placeOnDesktop(screenWidth, screenHeight))
        m_view.moveBar(m_settings.Left, m_settings.Top);
}

bool BarModel::placeOnDesktop(int screenWidth, int screenHeight)
{
    const std::int32_t left = m_settings.Left;
    const std::int32_t top = m_settings.Top;
    // Only a corner past the far edge is reset: at a width of 1024, a Left of 1024 stays and 1025
    // becomes 40. Negative values pass this check.
    if (screenHeight < m_settings.Top)
        m_settings.Top = 1;
    if (screenWidth < m_settings.Left)
        m_settings.Left = 40;
    // What lies past the 16-bit range cannot be placed as it is.
    m_settings.Left = std::clamp(m_settings.Left, -32768, 32767);
    m_settings.Top = std::clamp(m_settings.Top, -32768, 32767);
    return m_settings.Left != left || m_settings.Top != top;
}

void BarModel::Timer1Timer()
{
    // The phase rests at 0 or 1 between ticks: from 0 it goes to 1 and shows the time, from 1 it
    // reaches 2, shows memory and returns to 0.
    ++m_tickPhase;
    if (m_tickPhase == 2) {
        showFreeMemory();
        m_tickPhase = 0;
    }
    if (m_tickPhase == 1) {
        m_view.setStatusCaption(m_clock.timeText());
        if (m_moveMode)
            leaveMoveMode();
    }
}

void BarModel::showFreeMemory()
{
    const std::string kilobytes = std::to_string(m_system.freeMemoryBytes() / 1024);
    m_view.setStatusCaption(kilobytes + " kB");
    m_view.setApplicationTitle(kilobytes + " kB free");
}

void BarModel::leaveMoveMode()
{
    // `m_dragging` is left alone, so a drag under way goes on after move mode ends.
    m_moveMode = false;
    m_view.setDragCursor(false);
}

void BarModel::pmenu1Popup()
{
    const auto version = m_system.version();
    m_view.setStatusCaption(std::to_string(version.major) + ":" + std::to_string(version.minor));
}

void BarModel::bpanelClick()
{
    // A drag clears this flag and the release sets it again, so the click that ends a drag is held
    // back only if it arrives before bpanelMouseUp.
    if (m_clickAllowed)
        m_view.showRunDialog();
    m_dragging = false;
}

void BarModel::bpanelDblClick()
{
    if (m_settings.Moveable) {
        // From phase 0 the next tick is a time tick, which ends move mode; a drag has to begin
        // before it.
        m_tickPhase = 0;
        m_view.setDragCursor(true);
        m_moveMode = true;
        // The first click of the double-click has just opened it.
        if (m_view.runDialogVisible())
            m_view.hideRunDialog();
    }
    m_dragging = false;
}

void BarModel::bpanelMouseDown(int x, int y)
{
    if (!m_moveMode)
        return;
    m_dragging = true;
    m_dragStartX = wrap16(x);
    m_dragStartY = wrap16(y);
}

void BarModel::bpanelMouseMove(int x, int y)
{
    if (!m_moveMode)
        m_view.setStatusCaption(m_clock.dateText());
    if (!m_dragging)
        return;
    m_clickAllowed = false;
    // Pressed at 10 with Left at 100, a pointer at 15 gives 105. Left is then 105, so the next
    // position must be measured from the moved corner.
    std::int16_t left = wrap16(wrap16(x) - m_dragStartX + m_settings.Left);
    std::int16_t top = wrap16(wrap16(y) - m_dragStartY + m_settings.Top);
    m_view.setStatusCaption(std::to_string(left) + "," + std::to_string(top));
    // The caption has already shown the unclamped figures. A sum that wrapped past 32767 is
    // negative here and ends at 0 as well.
    left = std::max<std::int16_t>(left, 0);
    top = std::max<std::int16_t>(top, 0);
    m_settings.Left = left;
    m_settings.Top = top;
    m_view.moveBar(left, top);
}

void BarModel::bpanelMouseUp()
{
    m_clickAllowed = true;
    m_dragging = false;
}

void BarModel::spanelMouseMove()
{
    showFreeMemory();
}

void BarModel::cdpanMouseMove()
{
    // On failure the last figure stays, as the old record kept it.
    std::uint64_t pages = 0;
    if (m_system.freeLinearSpacePages(pages))
        m_freeLinearPages = pages;
    m_view.setStatusCaption(std::to_string(m_freeLinearPages) + " RAM");
}

void BarModel::menuOpened()
{
    m_dragging = false;
}

} // namespace loftbar
