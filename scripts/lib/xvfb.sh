# shellcheck shell=bash
# Sourced by the scripts that need a virtual display. Bash only.
#
# start_xvfb DIR SCREEN: starts Xvfb with one screen of SCREEN (WIDTHxHEIGHTxDEPTH) on a display number
# the server picks itself, never a guessed one, with an authorisation cookie so no other local user can
# connect to it. Its files go to DIR. Sets xvfb_pid and exports DISPLAY and XAUTHORITY; when the server
# does not come up it says why on stderr and returns 1.
# stop_xvfb: ends the server start_xvfb started, if any.

xvfb_pid=""

start_xvfb() {
    local dir="$1" screen="$2"
    local fifo="$dir/xvfb.displayfd" auth="$dir/Xauthority" log="$dir/xvfb.log" cookie num="" fd deadline
    if ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null; then
        echo "Xvfb or xauth is missing: run scripts/setup-deps" >&2
        return 1
    fi
    cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" || return 1
    # Xvfb loads every cookie of the file whatever its display; clients look theirs up by display, so
    # the entry for the real number is added once Xvfb has told us.
    : >"$auth" || return 1
    xauth -q -f "$auth" add :0 . "$cookie" || return 1
    rm -f "$fifo"
    mkfifo "$fifo" || return 1
    # Opened for reading and writing, so neither side waits for the other to open it.
    exec {fd}<>"$fifo"
    Xvfb -displayfd 3 -auth "$auth" -nolisten tcp -screen 0 "$screen" 3>"$fifo" >"$log" 2>&1 &
    xvfb_pid=$!
    deadline=$((SECONDS + 15))
    while [[ -z "$num" ]] && ((SECONDS < deadline)) && kill -0 "$xvfb_pid" 2>/dev/null; do
        read -r -t 0.2 -u "$fd" num || true
    done
    exec {fd}<&-
    if [[ ! "$num" =~ ^[0-9]+$ ]]; then
        echo "Xvfb did not start: it named no display within 15 s; its log follows:" >&2
        cat "$log" >&2
        stop_xvfb
        return 1
    fi
    xauth -q -f "$auth" add ":$num" . "$cookie" || return 1
    export DISPLAY=":$num" XAUTHORITY="$auth"
    echo "Xvfb on display :$num"
}

stop_xvfb() {
    [[ -n "$xvfb_pid" ]] || return 0
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}
