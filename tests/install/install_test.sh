#!/usr/bin/env bash
# Installs the build into a private prefix and checks what a user and a
# packager get: the files in their places, valid desktop entries and AppStream
# description, a manual page, the desktop entry's command starting the bar on
# a private X server, a Debian package with its dependencies that lintian
# passes, and the README's install command as root without sudo.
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
  bin/loftbar libexec/loftbar/loftbar share/loftbar/loftbar.html \
  share/doc/loftbar/copyright share/doc/loftbar/changelog.gz \
  share/metainfo/org.quilmark.loftbar.metainfo.xml \
  share/applications/loftbar.desktop \
  share/icons/hicolor/scalable/apps/loftbar.svg \
  share/icons/hicolor/16x16/apps/loftbar.png share/icons/hicolor/32x32/apps/loftbar.png \
  share/icons/hicolor/48x48/apps/loftbar.png share/icons/hicolor/256x256/apps/loftbar.png \
  share/doc/loftbar/examples/loftbar.ini share/doc/loftbar/examples/loftbar-autostart.desktop \
  share/man/man1/loftbar.1.gz; do
  [[ -e "$prefix/$file" ]] || fail "not installed: $file"
done
# The command on PATH runs the program in its own folder.
[[ "$(readlink -f "$prefix/bin/loftbar")" == "$(readlink -f "$prefix/libexec/loftbar/loftbar")" ]] ||
  fail "bin/loftbar does not lead to the program"
desktop-file-validate "$prefix/share/applications/loftbar.desktop" \
  "$prefix/share/doc/loftbar/examples/loftbar-autostart.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.quilmark.loftbar.metainfo.xml" \
  >"$work/appstream.log" 2>&1 || fail "AppStream description: $(cat "$work/appstream.log")"
gzip -dc "$prefix/share/doc/loftbar/changelog.gz" | grep -q '^loftbar (' ||
  fail "the changelog is no Debian changelog"
grep -q 'Permission is hereby granted' "$prefix/share/doc/loftbar/copyright" ||
  fail "the copyright file holds no licence"
# No compiler notes in the program.
readelf -S "$prefix/libexec/loftbar/loftbar" | grep -q '\.comment' && fail "the program has a .comment section"
manual=$(gzip -dc "$prefix/share/man/man1/loftbar.1.gz")
grep -q '^\.TH LOFTBAR 1' <<<"$manual" || fail "manual page has no title"
grep -q "$prefix/share/loftbar/loftbar.html" <<<"$manual" || fail "manual page names another help file"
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
for needed in libqt6widgets6 qt6-qpa-plugins libsndfile1 libc6; do
  grep -q "$needed" <<<"$depends" || fail "package does not depend on $needed: $depends"
done
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/loftbar ./usr/share/loftbar/loftbar.html ./usr/share/applications/loftbar.desktop \
  ./usr/share/doc/loftbar/copyright ./usr/share/doc/loftbar/changelog.gz; do
  grep -q " $file" <<<"$contents" || fail "package lacks $file"
done
maintainer=$(dpkg-deb -f "$deb" Maintainer)
grep -q '@localhost' <<<"$maintainer" && fail "the maintainer is on localhost: $maintainer"
# lintian: no error and no warning (information and pedantic notes may stay).
lintian --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || true
grep -E '^[EW]: ' "$work/lintian.log" && fail "lintian: $(cat "$work/lintian.log")"

# The README's install command, as root and with no sudo: a sudo that is
# called fails the run. apt-get only simulates here.
if ((EUID == 0)); then
  mkdir -p "$work/nosudo"
  printf '#!/bin/sh\necho "sudo was called" >&2\nexit 1\n' >"$work/nosudo/sudo"
  chmod +x "$work/nosudo/sudo"
  source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
  command=$(grep -o '^scripts/install-package' "$source_dir/README.md" | head -1)
  [[ -n "$command" ]] || fail "the README has no install command"
  (cd "$source_dir" && PATH=$work/nosudo:$PATH LOFTBAR_BUILD=$build "$command" --simulate) >"$work/apt.log" 2>&1 ||
    fail "the README's install command as root: $(cat "$work/apt.log")"
  grep -q 'Inst loftbar' "$work/apt.log" || fail "apt-get would not install loftbar: $(cat "$work/apt.log")"
fi
echo "installed, started and packaged"
