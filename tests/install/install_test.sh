#!/usr/bin/env bash
# Installs the build into a private prefix and checks what a user and a
# packager get: the files in their places, valid desktop entries, a manual
# page, the desktop entry's command starting the bar on a private X server,
# and a Debian package with its dependencies.
set -euo pipefail
build=$1
work=$(mktemp -d)
xvfb=
cleanup() {
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
# Under the loosest umask, so that a folder left to it shows: another user
# could put a settings file beside the program in one they may write.
(umask 000 && cmake --install "$build" --prefix "$prefix" >/dev/null)
loose=$(find "$prefix" -type d -perm /022)
[[ -z "$loose" ]] || fail "installed folders writable by group or others: $loose"

for file in \
  bin/loftbar libexec/loftbar/loftbar libexec/loftbar/loftbar.html \
  share/applications/loftbar.desktop \
  share/icons/hicolor/scalable/apps/loftbar.svg \
  share/icons/hicolor/16x16/apps/loftbar.png share/icons/hicolor/32x32/apps/loftbar.png \
  share/icons/hicolor/48x48/apps/loftbar.png share/icons/hicolor/256x256/apps/loftbar.png \
  share/doc/loftbar/examples/loftbar.ini share/doc/loftbar/examples/loftbar-autostart.desktop \
  share/man/man1/loftbar.1.gz; do
  [[ -e "$prefix/$file" ]] || fail "not installed: $file"
done
# The command on PATH runs the program that keeps its help file beside it.
[[ "$(readlink -f "$prefix/bin/loftbar")" == "$(readlink -f "$prefix/libexec/loftbar/loftbar")" ]] ||
  fail "bin/loftbar does not lead to the program beside its help file"
desktop-file-validate "$prefix/share/applications/loftbar.desktop" \
  "$prefix/share/doc/loftbar/examples/loftbar-autostart.desktop"
manual=$(gzip -dc "$prefix/share/man/man1/loftbar.1.gz")
grep -q '^\.TH LOFTBAR 1' <<<"$manual" || fail "manual page has no title"
grep -q "$prefix/libexec/loftbar/loftbar.html" <<<"$manual" || fail "manual page names another help file"
grep -q '@[A-Z_]*@' <<<"$manual" && fail "manual page keeps a placeholder"

# The menu entry's command starts the bar: its window becomes viewable.
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/loftbar.desktop")
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -nolisten tcp -noreset -screen 0 640x480x24 >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 20 -u "$displayfd" number || fail "Xvfb did not start"
export DISPLAY=:$number HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -m 0700 -p "$HOME" "$XDG_RUNTIME_DIR"
unset XDG_CONFIG_HOME DBUS_SESSION_BUS_ADDRESS
PATH=$prefix/bin:$PATH $exec_line >"$work/bar.log" 2>&1 &
bar=$!
viewable=
for _ in $(seq 200); do
  if xwininfo -name "stay buttons" 2>/dev/null | grep -q 'Map State: IsViewable'; then
    viewable=yes
    break
  fi
  kill -0 "$bar" 2>/dev/null || break
  sleep 0.1
done
kill "$bar" 2>/dev/null || true
wait "$bar" 2>/dev/null || true
[[ -n "$viewable" ]] || fail "the desktop entry's command showed no bar: $(cat "$work/bar.log")
Xvfb: $(cat "$work/xvfb.log")"

# The Debian package holds the same tree under /usr, with its dependencies.
(cd "$build" && umask 000 && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/loftbar_*.deb)
loose=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print $1, $6}')
[[ -z "$loose" ]] || fail "package folders other than rwxr-xr-x: $loose"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 qt6-qpa-plugins libc6; do
  grep -q "$needed" <<<"$depends" || fail "package does not depend on $needed: $depends"
done
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/loftbar ./usr/libexec/loftbar/loftbar.html ./usr/share/applications/loftbar.desktop; do
  grep -q " $file" <<<"$contents" || fail "package lacks $file"
done
echo "installed, started and packaged"
