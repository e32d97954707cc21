// Plays a disc image to an ALSA output to its end, through the bar's own
// CD player. Built and run by bench/cd_playback_cpu.sh.
#include "platform/cdio_alsa_player.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: cd_play IMAGE ALSA-OUTPUT\n");
        return 2;
    }
    loftbar::CdioAlsaPlayer player(argv[1], argv[2]);
    loftbar::CdResult result = player.open();
    if (result.ok())
        result = player.play(std::nullopt);
    if (!result.ok()) {
        std::fprintf(stderr, "cd_play: %s\n", result.error.c_str());
        return 1;
    }
    while (player.mode() == loftbar::CdMode::Playing)
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return 0;
}
