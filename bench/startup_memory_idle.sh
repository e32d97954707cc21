#!/usr/bin/env bash
# Start-up to first map, resident memory and idle CPU of the bar, against
# xclock -digital -update 1 as a peer, on a private Xvfb with openbox.
# Medians of RUNS starts; idle CPU over IDLE_SECONDS. Needs a built bar
# (scripts/build) and x11-apps for xclock.
#   bench/startup_memory_idle.sh            RUNS=5 IDLE_SECONDS=30 by default
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-5}
idle=${IDLE_SECONDS:-30}
bar=build/bin/loftbar
[[ -x $bar ]] || { echo "build first: scripts/build" >&2; exit 1; }
command -v xclock >/dev/null || { echo "xclock missing: apt-get install x11-apps" >&2; exit 1; }

work=$(mktemp -d /tmp/loftbar-bench-XXXXXX)
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
exec 3>&-
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
openbox >/dev/null 2>&1 &
sleep 1
mkdir -m 700 "$work/runtime"
cp "$bar" "$work/loftbar"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Milliseconds from start to a mapped window titled $1, then resident kB.
measure() {
  local title=$1; shift
  local start end pid
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  pid=$!
  # Not a pipe into grep -q: under pipefail its early exit fails the test.
  until [[ $(xwininfo -root -tree 2>/dev/null) == *"\"$title\""* ]]; do sleep 0.002; done
  end=$(date +%s%N)
  sleep 1
  echo "$(( (end - start) / 1000000 )) $(awk '/VmRSS/ {print $2}' /proc/$pid/status)"
  kill $pid; wait $pid 2>/dev/null || true
}

# CPU milliseconds a minute while the program sits there.
idle_cpu() {
  "$@" >/dev/null 2>&1 &
  local pid=$! ticks before after
  ticks=$(getconf CLK_TCK)
  sleep 2
  before=$(awk '{print $14 + $15}' /proc/$pid/stat)
  sleep "$idle"
  after=$(awk '{print $14 + $15}' /proc/$pid/stat)
  kill $pid; wait $pid 2>/dev/null || true
  echo $(( (after - before) * 1000 / ticks * 60 / idle ))
}

report() {
  local name=$1 title=$2; shift 2
  local samples
  samples=$(for _ in $(seq "$runs"); do measure "$title" "$@"; done)
  [[ -n ${VERBOSE:-} ]] && echo "$name: $samples" >&2
  printf '%s %s %s %s\n' "$name" \
    "$(cut -d' ' -f1 <<<"$samples" | median)" \
    "$(cut -d' ' -f2 <<<"$samples" | median)" \
    "$(idle_cpu "$@")"
}

{
  report xclock xclock xclock -digital -update 1
  # Its own runtime folder, no settings of the user's, and no session bus.
  report loftbar "stay buttons" env XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$work/loftbar" @
} > "$work/results"

awk 'NR == 1 {split($0, p)} NR == 2 {split($0, b)}
     END {
       printf "%-8s %12s %12s %16s\n", "program", "start (ms)", "RSS (kB)", "idle CPU (ms/min)"
       printf "%-8s %12s %12s %16s\n", b[1], b[2], b[3], b[4]
       printf "%-8s %12s %12s %16s\n", p[1], p[2], p[3], p[4]
       printf "%-8s %12.2f %12.2f %16s\n", "ratio", b[2] / p[2], b[3] / p[3], (p[4] > 0 ? sprintf("%.2f", b[4] / p[4]) : "-")
     }' "$work/results"
