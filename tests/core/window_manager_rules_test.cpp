/*
 * Checks two decisions about the bar's window: whether a window manager of a given name gets to
 * manage it, and what to do once its first map shows where the manager really put it. The second
 * is a table of cases, each comparing the rectangle asked for with the one shown on a 1024 by 768
 * screen.
 */
#include "core/window_manager_rules.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace loftbar {
namespace {

TEST(BarManagement, I3AndSwayAreBypassedUnlessTheUserWantsThemManaged)
{
    EXPECT_EQ(barManagementFor("i3", false), BarManagement::Unmanaged);
    EXPECT_EQ(barManagementFor("i3", true), BarManagement::Managed);
    EXPECT_EQ(barManagementFor("wlroots wm", false), BarManagement::Unmanaged);
    EXPECT_EQ(barManagementFor("wlroots wm", true), BarManagement::Managed);
    // Names match whole and by case, so i3bar, I3 and wlroots are near misses; an unknown or empty
    // name means managed.
    for (const char* name : {"", "Openbox", "Xfwm4", "IceWM", "Fluxbox", "i3bar", "I3", "wlroots"})
        EXPECT_EQ(barManagementFor(name, false), BarManagement::Managed) << name;
}

struct FirstMapCase
{
    std::string name;
    WindowRect asked;
    WindowRect shown;
    FirstMapStep step;
    bool managedWanted = false;
};

class FirstMap : public testing::TestWithParam<FirstMapCase>
{
};

TEST_P(FirstMap, StepFollowsWhatTheManagerDid)
{
    const FirstMapCase& row = GetParam();
    EXPECT_EQ(firstMapStep(row.asked, row.shown, 1024, 768, row.managedWanted), row.step);
}

// A changed size leads to Unmanage, or to None if the user wants the bar managed. With the size
// kept, a wrong place is asked for again only if it was wholly on screen: 914 + 110 = 1024 just
// fits, while 1000 + 110 = 1110 does not, so the manager's correction stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstMap,
    testing::Values(
        FirstMapCase{"PlaceKept", {50, 1, 110, 17}, {50, 1, 110, 17}, FirstMapStep::None},
        FirstMapCase{
            "PlaceIgnored", {50, 1, 110, 17}, {0, 0, 110, 17}, FirstMapStep::AskPlaceAgain},
        FirstMapCase{"BottomRightCornerStillOnScreen",
                     {914, 751, 110, 17},
                     {0, 0, 110, 17},
                     FirstMapStep::AskPlaceAgain},
        FirstMapCase{"PulledInFromTheLeft", {-20, 1, 110, 17}, {0, 1, 110, 17}, FirstMapStep::None},
        FirstMapCase{
            "PulledUpFromBelow", {50, 768, 110, 17}, {50, 767, 110, 17}, FirstMapStep::None},
        FirstMapCase{
            "PartlyOffTheRight", {1000, 5, 110, 17}, {914, 5, 110, 17}, FirstMapStep::None},
        FirstMapCase{
            "GrownByTheManager", {50, 1, 110, 17}, {52, 19, 110, 50}, FirstMapStep::Unmanage},
        FirstMapCase{
            "StretchedAsADock", {50, 1, 110, 17}, {0, 0, 1024, 17}, FirstMapStep::Unmanage},
        FirstMapCase{"ResizedInPlace", {50, 1, 110, 17}, {50, 1, 110, 18}, FirstMapStep::Unmanage},
        FirstMapCase{
            "GrownButWantedManaged", {50, 1, 110, 17}, {52, 19, 110, 50}, FirstMapStep::None, true},
        FirstMapCase{"IgnoredAndWantedManaged",
                     {50, 1, 110, 17},
                     {0, 0, 110, 17},
                     FirstMapStep::AskPlaceAgain,
                     true}),
    testing_support::CaseName());

} // namespace
} // namespace loftbar
