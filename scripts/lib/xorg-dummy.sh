# shellcheck shell=bash
# Sourced by the scripts that need an X server with several monitors. Bash only. Needs root (the X
# server with a video driver refuses to start otherwise) and the packages of scripts/setup-deps.
#
# start_xorg_dummy DIR: starts Xorg with the dummy video driver (tests/x11/xorg-dummy.conf) on a display
# number the server picks itself, with an authorisation cookie. Its files go to DIR. One monitor,
# DUMMY0, shows the driver's first mode at the origin until the caller places monitors
# (add_dummy_monitor).
# Sets xorg_pid and exports DISPLAY and XAUTHORITY; when the server does not come up it says why on
# stderr and returns 1.
# add_dummy_monitor OUTPUT WIDTH HEIGHT X Y [primary]: gives OUTPUT (DUMMY0..DUMMY15) a mode of that size
# and puts it at (X, Y) of the desktop.
# stop_xorg_dummy: ends the server start_xorg_dummy started, if any.

# shellcheck source=scripts/lib/xserver.sh
source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"

xorg_pid=""
xorg_dummy_conf="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tests/x11/xorg-dummy.conf"

start_xorg_dummy() {
    local dir="$1"
    if ! command -v xrandr >/dev/null || ! command -v gtf >/dev/null; then
        echo "xrandr or gtf is missing: run scripts/setup-deps" >&2
        return 1
    fi
    # The config is named by its full path: Xorg looks for a relative one in its own folders only.
    start_x_server "$dir" xorg 20 Xorg -config "$xorg_dummy_conf" -noreset -nolisten tcp \
        -logfile "$dir/xorg.server.log" || return 1
    xorg_pid="$x_server_pid"
    echo "Xorg (dummy driver) on display $DISPLAY"
}

add_dummy_monitor() {
    local output="$1" width="$2" height="$3" x="$4" y="$5" primary="${6:-}"
    local mode="${width}x${height}" line
    # A CVT timing at 60 Hz, as gtf computes it; the dummy driver takes any timing within its ranges.
    line="$(gtf "$width" "$height" 60 | awk '/Modeline/ {for (i = 3; i <= NF; i++) printf "%s ", $i}')"
    xrandr --newmode "$mode" $line 2>/dev/null || true
    xrandr --addmode "$output" "$mode" || return 1
    xrandr --output "$output" --mode "$mode" --pos "${x}x${y}" ${primary:+--primary} || return 1
    # Measured: until a client asks the server for its screen resources afresh (as a query does), Wine
    # reads the layout from before the last change.
    xrandr --query >/dev/null
}

stop_xorg_dummy() {
    stop_x_server "$xorg_pid"
    xorg_pid=""
}
