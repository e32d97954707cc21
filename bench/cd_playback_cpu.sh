#!/usr/bin/env bash
# CPU time and wake-ups (context switches of every thread) per second of
# audio while the bar's CD player plays a generated disc image, against
# cd-paranoia reading the same image to standard output piped into aplay.
# Both play to ALSA's file output and through a private PulseAudio server
# with a null sink; runs are interleaved, ours then the peer's, and the
# medians of RUNS runs reported.
# Needs a built tree (scripts/build) and the tools scripts/install-deps puts in.
#   bench/cd_playback_cpu.sh            RUNS=5 SECONDS_OF_AUDIO=20 by default
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-5}
audio=${SECONDS_OF_AUDIO:-20}
for lib in build/src/platform/libcd_audio.a build/src/core/libcore.a; do
  [[ -f $lib ]] || { echo "build first: scripts/build" >&2; exit 1; }
done
for tool in cd-paranoia aplay pulseaudio; do
  command -v $tool >/dev/null || { echo "$tool missing: scripts/install-deps" >&2; exit 1; }
done

work=$(mktemp -d /tmp/loftbar-bench-XXXXXX)
server=
cleanup() {
  [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

g++ -std=c++20 -O2 -Isrc bench/cd_play.cpp build/src/platform/libcd_audio.a \
  build/src/core/libcore.a $(pkg-config --libs libcdio alsa sndfile) \
  -pthread -o "$work/cd_play"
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

# A PulseAudio of our own, in private folders, with a null sink.
mkdir -m 700 "$work/run" && mkdir "$work/home"
env HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config" \
  DISPLAY= PULSE_SERVER= pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  -F /dev/null --load="module-null-sink sink_name=out rate=44100 channels=2" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$work/run/pulse-native" \
  >"$work/pulseaudio.log" 2>&1 &
server=$!
for _ in $(seq 200); do [[ -S $work/run/pulse-native ]] && break; sleep 0.05; done
export PULSE_SERVER=unix:$work/run/pulse-native

# CPU milliseconds (user + system) and context switches (voluntary and not)
# of a command and all its children and threads, and its wall seconds.
measure() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
began = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wall = time.monotonic() - began
used = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{(used.ru_utime + used.ru_stime) * 1000:.1f} {used.ru_nvcsw + used.ru_nivcsw} {wall:.2f}")
PY
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -A cpu wakes walls
for _ in $(seq "$runs"); do
  for out in file pulse; do
    if [[ $out == file ]]; then
      device="file:FILE=$work/out.raw,FORMAT=raw"
    else
      device=pulse
    fi
    read -r c w t < <(measure "$work/cd_play" "$work/disc.cue" "$device")
    cpu[ours-$out]+="$c "; wakes[ours-$out]+="$w "; walls[ours-$out]+="$t "
    read -r c w t < <(measure bash -c "cd-paranoia -q -d '$work/disc.cue' -- 1- - | aplay -q -D '$device' -t wav")
    cpu[peer-$out]+="$c "; wakes[peer-$out]+="$w "; walls[peer-$out]+="$t "
  done
done

of() { printf '%s\n' ${1} | median; }
printf 'Per second of audio, %d s of audio, medians of %d interleaved runs\n' "$audio" "$runs"
printf '%-8s %-22s %12s %14s %10s\n' output player "CPU ms/s" "wake-ups/s" "wall s"
for out in file pulse; do
  for who in ours peer; do
    name=$([[ $who == ours ]] && echo "loftbar player" || echo "cd-paranoia | aplay")
    awk -v o="$out" -v n="$name" -v c="$(of "${cpu[$who-$out]}")" -v w="$(of "${wakes[$who-$out]}")" \
      -v t="$(of "${walls[$who-$out]}")" -v s="$audio" \
      'BEGIN { printf "%-8s %-22s %12.2f %14.1f %10.1f\n", o, n, c / s, w / s, t }'
  done
  awk -v a="$(of "${cpu[ours-$out]}")" -v b="$(of "${cpu[peer-$out]}")" -v o="$out" \
    'BEGIN { printf "%-8s %-22s %12.3f\n", o, "ratio CPU ours/peer", a / b }'
done
