#!/usr/bin/env bash
# The font preview with many fonts, as ratios against a plain QListWidget of
# the same families: first opening to first paint, a full scroll of the grid
# by Page Down, and the bar's start-up to first map with and without the
# collection. COUNT small families (2000 by default) are generated into a
# private fontconfig configuration; medians of RUNS (5) interleaved runs on a
# private Xvfb without a window manager. Needs a built tree (scripts/build).
#   bench/font_preview.sh            COUNT=2000 RUNS=5 by default
set -euo pipefail
cd "$(dirname "$0")/.."

count=${COUNT:-2000}
runs=${RUNS:-5}
bench=build/bench/font_preview/font_preview_bench
map_time=build/bench/font_preview/map_time
bar=build/bin/loftbar
for program in "$bench" "$map_time" "$bar"; do
  [[ -x $program ]] || { echo "build first: scripts/build" >&2; exit 1; }
done

work=$(mktemp -d /tmp/loftbar-font-bench-XXXXXX)
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "Generating $count font families..." >&2
/usr/bin/python3 bench/font_preview/font_collection.py "$work/collection" "$count"
export FONTCONFIG_FILE_LARGE=$work/collection/fonts.conf
FONTCONFIG_FILE=$FONTCONFIG_FILE_LARGE fc-cache "$work/collection/fonts"

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
exec 3>&-
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
cp "$bar" "$work/loftbar"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
large() { FONTCONFIG_FILE=$FONTCONFIG_FILE_LARGE "$@"; }

modes=(open-plain open-uniform open-grid open-list scroll-plain scroll-grid)
for run in $(seq "$runs"); do
  for mode in "${modes[@]}"; do
    large "$bench" "$mode" | cut -d' ' -f1 >> "$work/$mode"
  done
  "$map_time" "stay buttons" "$work/loftbar" @ >> "$work/start-system"
  large "$map_time" "stay buttons" "$work/loftbar" @ >> "$work/start-large"
  echo "run $run of $runs done" >&2
done

families=$(large "$bench" open-list | cut -d' ' -f2)
m() { median < "$work/$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
printf '%s families (%s generated), medians of %s runs, in ms\n' "$families" "$count" "$runs"
printf '%-44s %9s %7s\n' "measure" "ms" "ratio"
printf '%-44s %9s %7s\n' "first opening: plain QListWidget" "$(m open-plain)" "1.00"
printf '%-44s %9s %7s\n' "first opening: QListWidget, uniform sizes" "$(m open-uniform)" \
  "$(ratio "$(m open-uniform)" "$(m open-plain)")"
printf '%-44s %9s %7s\n' "first opening: preview with the grid" "$(m open-grid)" \
  "$(ratio "$(m open-grid)" "$(m open-plain)")"
printf '%-44s %9s %7s\n' "first opening: preview, list in columns" "$(m open-list)" \
  "$(ratio "$(m open-list)" "$(m open-plain)")"
printf '%-44s %9s %7s\n' "Page Down to the end: plain QListWidget" "$(m scroll-plain)" "1.00"
printf '%-44s %9s %7s\n' "Page Down to the end: the preview's grid" "$(m scroll-grid)" \
  "$(ratio "$(m scroll-grid)" "$(m scroll-plain)")"
printf '%-44s %9s %7s\n' "bar start-up to map: system fonts" "$(m start-system)" "1.00"
printf '%-44s %9s %7s\n' "bar start-up to map: with the collection" "$(m start-large)" \
  "$(ratio "$(m start-large)" "$(m start-system)")"
