/*
 * Reduces three readings to one CdMode by returning at the first that decides, so an open tray or
 * a missing disc hides whatever the audio status says.
 */
#include "core/cd_drive_state.h"

namespace loftbar {

CdMode cdModeOf(bool ownPlay, CdDriveStatus status, CdDriveAudio audio)
{
    // Wins even over TrayOpen and NoDisc.
    if (ownPlay)
        return CdMode::Playing;
    switch (status) {
    case CdDriveStatus::TrayOpen:
        return CdMode::Open;
    case CdDriveStatus::NoDisc:
    case CdDriveStatus::NotReady:
        return CdMode::NotReady;
    case CdDriveStatus::NoInfo:
    case CdDriveStatus::DiscOk:
        break;
    }
    switch (audio) {
    case CdDriveAudio::Playing:
        return CdMode::Playing;
    case CdDriveAudio::Paused:
        return CdMode::Paused;
    case CdDriveAudio::None:
        break;
    }
    return CdMode::Stopped;
}

} // namespace loftbar
