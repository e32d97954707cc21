#pragma once

#include "core/cd_player.h"

namespace loftbar {

// A drive's tray, as it reports it.
enum class CdDriveStatus
{
    NoInfo,
    NoDisc,
    TrayOpen,
    NotReady,
    DiscOk
};

// The subchannel's audio status: the drive's own play.
enum class CdDriveAudio
{
    None,
    Playing,
    Paused
};

// The mode a drive reports: our own play first, then the tray, then the
// drive's own play. Drives that cannot tell are taken to hold a disc.
CdMode cdModeOf(bool ownPlay, CdDriveStatus status, CdDriveAudio audio);

} // namespace loftbar
