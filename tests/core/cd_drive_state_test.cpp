/*
 * Checks how one CdMode is chosen from three sources: the program's own play, the drive's status
 * and the drive's audio state.
 */
#include "core/cd_drive_state.h"

#include <gtest/gtest.h>

namespace loftbar {
namespace {

TEST(CdModeOf, OwnPlayThenTrayThenTheDrivesPlay)
{
    using S = CdDriveStatus;
    using A = CdDriveAudio;
    // The own play wins first, then a status that rules out playing. The audio state counts last,
    // so NotReady stays NotReady despite Playing, while NoInfo with Playing gives Playing.
    const struct
    {
        bool own;
        S status;
        A audio;
        CdMode mode;
    } rows[] = {
        {true, S::DiscOk, A::None, CdMode::Playing},
        {false, S::DiscOk, A::None, CdMode::Stopped},
        {false, S::DiscOk, A::Playing, CdMode::Playing},
        {false, S::DiscOk, A::Paused, CdMode::Paused},
        {false, S::NoInfo, A::Playing, CdMode::Playing},
        {false, S::TrayOpen, A::None, CdMode::Open},
        {false, S::NoDisc, A::None, CdMode::NotReady},
        {false, S::NotReady, A::Playing, CdMode::NotReady},
    };
    for (const auto& row : rows)
        EXPECT_EQ(cdModeOf(row.own, row.status, row.audio), row.mode)
            << row.own << static_cast<int>(row.status) << static_cast<int>(row.audio);
}

} // namespace
} // namespace loftbar
