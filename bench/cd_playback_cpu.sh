#!/usr/bin/env bash
# CPU time per second of audio while the bar's CD player plays a generated
# disc image, against cd-paranoia reading the same image to standard output
# piped into aplay, both on ALSA's null output. CPU is user + system time of
# every thread and process involved; medians of RUNS runs, interleaved.
# Needs a built tree (scripts/build) and the tools scripts/install-deps puts in.
#   bench/cd_playback_cpu.sh            RUNS=5 SECONDS_OF_AUDIO=20 by default
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-5}
audio=${SECONDS_OF_AUDIO:-20}
output=${OUTPUT:-null}
for lib in build/src/platform/libcd_audio.a build/src/core/libcore.a; do
  [[ -f $lib ]] || { echo "build first: scripts/build" >&2; exit 1; }
done
for tool in cd-paranoia aplay; do
  command -v $tool >/dev/null || { echo "$tool missing: scripts/install-deps" >&2; exit 1; }
done

work=$(mktemp -d /tmp/loftbar-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

g++ -std=c++20 -O2 -Isrc bench/cd_play.cpp build/src/platform/libcd_audio.a \
  build/src/core/libcore.a $(pkg-config --libs libcdio alsa) -pthread -o "$work/cd_play"

# Three tracks of tones, as the tests make them: BIN/CUE, 2352-byte sectors.
python3 - "$work" "$audio" <<'PY'
import math, struct, sys
work, seconds = sys.argv[1], int(sys.argv[2])
sectors = [seconds * 75 // 3] * 2 + [seconds * 75 - 2 * (seconds * 75 // 3)]
with open(f"{work}/disc.bin", "wb") as out:
    for k, count in enumerate(sectors, 1):
        frames = count * 588
        out.write(b"".join(struct.pack("<hh", int(8000 * math.sin(2 * math.pi * 220 * k * n / 44100)),
                                       int(6000 * math.sin(2 * math.pi * 331 * k * n / 44100)))
                           for n in range(frames)))
with open(f"{work}/disc.cue", "w") as cue:
    cue.write('FILE "disc.bin" BINARY\n')
    start = 0
    for k, count in enumerate(sectors, 1):
        cue.write(f"  TRACK {k:02d} AUDIO\n    INDEX 01 {start // 4500:02d}:{start // 75 % 60:02d}:{start % 75:02d}\n")
        start += count
PY

# CPU milliseconds (user + system, all children) and wall seconds of a command.
cpu_of() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
began = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wall = time.monotonic() - began
used = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{(used.ru_utime + used.ru_stime) * 1000:.1f} {wall:.2f}")
PY
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

ours=() peer=() ours_wall=()
for _ in $(seq "$runs"); do
  read -r cpu wall < <(cpu_of "$work/cd_play" "$work/disc.cue" "$output")
  ours+=("$cpu") ours_wall+=("$wall")
  read -r cpu wall < <(cpu_of bash -c "cd-paranoia -q -d '$work/disc.cue' -- 1- - | aplay -q -D '$output' -t wav")
  peer+=("$cpu")
done

ours_ms=$(printf '%s\n' "${ours[@]}" | median)
peer_ms=$(printf '%s\n' "${peer[@]}" | median)
wall=$(printf '%s\n' "${ours_wall[@]}" | median)
awk -v o="$ours_ms" -v p="$peer_ms" -v s="$audio" -v w="$wall" -v n="$runs" 'BEGIN {
  printf "CPU per second of audio, %d s of audio, medians of %d runs\n", s, n
  printf "  loftbar player          %8.2f ms/s  (played in %.1f s)\n", o / s, w
  printf "  cd-paranoia | aplay     %8.2f ms/s\n", p / s
  printf "  ratio loftbar / peer    %8.3f\n", (o / s) / (p / s)
}'
