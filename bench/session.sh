# Sourced by the benchmarks: a private Xvfb with openbox and a session bus
# in a fresh folder $work, removed on exit with every program started from
# the script. Gives $display, run_env (the one small environment every
# measured program gets), cpu_ns PID (CPU time of every thread so far) and
# median KIND NAME (over the lines "KIND NAME VALUE" of $samples).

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
for _ in $(seq 200); do [[ -s $work/display ]] && break; sleep 0.05; done
display=":$(cat "$work/display")"
DISPLAY=$display openbox >/dev/null 2>&1 &

# A session bus of its own that starts no services on demand, so that no
# program pays for an accessibility bus another one started.
cat > "$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/bus</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
dbus-daemon --config-file="$work/bus.conf" --nofork >/dev/null 2>&1 &
for _ in $(seq 200); do [[ -S $work/bus ]] && break; sleep 0.05; done

mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"

# Every program gets the same small environment.
run_env=(env -i DISPLAY="$display" HOME="$work/home" PATH=/usr/bin:/bin LANG=C.UTF-8
  XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus")

# Until openbox manages windows, a first map would be timed without it.
for _ in $(seq 200); do
  DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
  sleep 0.05
done

cpu_ns() {
  cat /proc/"$1"/task/*/schedstat | awk '{sum += $1} END {print sum}'
}

median() {
  awk -v kind="$1" -v name="$2" '$1 == kind && $2 == name {print $3}' "$samples" | sort -g |
    awk '{a[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print a[(NR + 1) / 2];
      else print (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}
