# shellcheck shell=bash
# Sourced by the scripts that need a virtual display. Bash only.
#
# start_xvfb DIR SCREEN: starts Xvfb with one screen of SCREEN (WIDTHxHEIGHTxDEPTH) on a display number
# the server picks itself, never a guessed one, with an authorisation cookie so no other local user can
# connect to it. Its files go to DIR. Sets xvfb_pid and exports DISPLAY and XAUTHORITY; when the server
# does not come up it says why on stderr and returns 1.
# stop_xvfb: ends the server start_xvfb started, if any.

# shellcheck source=scripts/lib/xserver.sh
source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"

xvfb_pid=""

start_xvfb() {
    local dir="$1" screen="$2"
    start_x_server "$dir" xvfb 15 Xvfb -nolisten tcp -screen 0 "$screen" || return 1
    xvfb_pid="$x_server_pid"
    echo "Xvfb on display $DISPLAY"
}

stop_xvfb() {
    stop_x_server "$xvfb_pid"
    xvfb_pid=""
}
