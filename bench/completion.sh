#!/usr/bin/env bash
# The run dialog's first list after a key, with COUNT (5000) generated
# applications, each with an icon in a generated theme, read by the bar's own
# reader; medians of RUNS (21) in one process, on Qt's offscreen platform.
# The goal is a first list within 16 ms of the key (one frame at 60 Hz).
# Needs a built tree (scripts/build).
#   bench/completion.sh            COUNT=5000 RUNS=21 by default
set -euo pipefail
cd "$(dirname "$0")/.."

count=${COUNT:-5000}
runs=${RUNS:-21}
bench=build/bench/completion/completion_bench
[[ -x $bench ]] || { echo "build first: scripts/build" >&2; exit 1; }

work=$(mktemp -d /tmp/loftbar-completion-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "Generating $count applications..." >&2
/usr/bin/python3 - "$work" "$count" <<'PY'
import os, struct, sys, zlib
work, count = sys.argv[1], int(sys.argv[2])
apps = os.path.join(work, "applications")
icons = os.path.join(work, "icons", "hicolor", "16x16", "apps")
os.makedirs(apps)
os.makedirs(icons)
with open(os.path.join(work, "icons", "hicolor", "index.theme"), "w") as f:
    f.write("[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps\n[16x16/apps]\nSize=16\n")
def png(path, rgb):
    raw = b"".join(b"\0" + bytes(rgb) * 16 for _ in range(16))
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
for i in range(count):
    png(os.path.join(icons, f"gen-{i}.png"), (i % 256, (i * 7) % 256, 200))
    with open(os.path.join(apps, f"gen-{i}.desktop"), "w") as f:
        f.write(f"[Desktop Entry]\nType=Application\nName=Generated {i}\n"
                f"Name[de]=Erzeugt {i}\nGenericName=General tool {i}\n"
                f"Keywords=generated;number{i};\nIcon=gen-{i}\nExec=gen-{i} %U\n")
PY
QT_QPA_PLATFORM=offscreen "$bench" "$work" "$runs"
