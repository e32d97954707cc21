/*
 * Pins down two related factors computed from the same pair, the Scale setting and the font
 * resolution. barScale gives the whole number the bar is drawn at, and windowScale the possibly
 * fractional one for the other windows. Both tables include settings out of range and resolutions
 * that are missing or absurd, since these must still give a usable factor.
 */
#include "core/bar_scale.h"
#include "support/case_name.h"

#include <gtest/gtest.h>
#include <limits>

namespace loftbar {
namespace {

struct ScaleCase
{
    const char* name;
    std::int32_t setting;
    double fontDpi;
    int expected;
};

class BarScale : public testing::TestWithParam<ScaleCase>
{
};

TEST_P(BarScale, FromSettingAndFontResolution)
{
    const auto& c = GetParam();
    EXPECT_EQ(barScale(c.setting, c.fontDpi), c.expected);
}

// Comparisons with NaN are false, so a range check that only looks for bad values would let it
// through.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Setting 0 follows the desktop, rounded and kept within 1 to 4: 144 / 96 = 1.5 gives 2, 140 / 96
// = 1.46 gives 1, and 9600 / 96 = 100 stops at 4. Settings 5 and -2 give 1 even at 192 dpi, so
// they don't count as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarScale,
    testing::Values(ScaleCase{"oneIgnoresTheDesktop", 1, 192, 1}, ScaleCase{"twoAsGiven", 2, 96, 2},
                    ScaleCase{"fourAsGiven", 4, 96, 4}, ScaleCase{"fiveGivesOne", 5, 192, 1},
                    ScaleCase{"negativeGivesOne", -2, 192, 1}, ScaleCase{"zeroAt96", 0, 96, 1},
                    ScaleCase{"zeroAt192", 0, 192, 2}, ScaleCase{"zeroRoundsHalfUp", 0, 144, 2},
                    ScaleCase{"zeroRoundsDown", 0, 140, 1}, ScaleCase{"zeroAt288", 0, 288, 3},
                    ScaleCase{"zeroBelow96", 0, 48, 1}, ScaleCase{"zeroUnknownResolution", 0, 0, 1},
                    ScaleCase{"zeroNotANumber", 0, nan, 1},
                    ScaleCase{"zeroMistypedResolution", 0, 9600, 4}),
    testing_support::CaseName());

struct WindowScaleCase
{
    const char* name;
    std::int32_t setting;
    double fontDpi;
    double expected;
};

class OtherWindows : public testing::TestWithParam<WindowScaleCase>
{
};

TEST_P(OtherWindows, GrowWithTheBarAndTheDesktop)
{
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(windowScale(c.setting, c.fontDpi), c.expected);
}

// The larger of the bar's scale and dpi / 96 wins: setting 2 at 288 dpi gives 3, while setting 0
// at 144 takes the bar's rounded 2 over 1.5. Setting 9 counts as 1 for the bar, so the desktop's 2
// decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, OtherWindows,
    testing::Values(WindowScaleCase{"oneFollowsTheDesktop", 1, 192, 2},
                    WindowScaleCase{"oneAt96", 1, 96, 1}, WindowScaleCase{"oneAt120", 1, 120, 1.25},
                    WindowScaleCase{"twoAt96", 2, 96, 2}, WindowScaleCase{"twoAt288", 2, 288, 3},
                    WindowScaleCase{"fourAt96", 4, 96, 4}, WindowScaleCase{"zeroAt192", 0, 192, 2},
                    WindowScaleCase{"zeroAt144IsTheBars", 0, 144, 2},
                    WindowScaleCase{"badSettingFollowsTheDesktop", 9, 192, 2},
                    WindowScaleCase{"unknownResolution", 2, nan, 2},
                    WindowScaleCase{"mistypedResolution", 1, 9600, 4}),
    testing_support::CaseName());

} // namespace
} // namespace loftbar
