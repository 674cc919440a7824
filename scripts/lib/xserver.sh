# shellcheck shell=bash
# Sourced by scripts/lib/xvfb.sh and scripts/lib/xorg-dummy.sh. Bash only.
#
# start_x_server DIR NAME SECONDS SERVER [ARGS...]: starts the X server SERVER with ARGS on a display
# number the server picks itself, never a guessed one, with an authorisation cookie so no other local
# user can connect to it. Its files go to DIR (NAME.log, NAME.displayfd). Waits SECONDS for it. Sets
# x_server_pid and exports DISPLAY and XAUTHORITY; when the server does not come up it says why on stderr,
# ends it and returns 1.
# stop_x_server PID: ends a server start_x_server started.

x_server_pid=""

start_x_server() {
    local dir="$1" name="$2" seconds="$3"
    shift 3
    local fifo="$dir/$name.displayfd" auth="$dir/Xauthority" log="$dir/$name.log" cookie num="" fd deadline
    if ! command -v "$1" >/dev/null || ! command -v xauth >/dev/null; then
        echo "$1 or xauth is missing: run scripts/setup-deps" >&2
        return 1
    fi
    cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" || return 1
    # The server loads every cookie of the file whatever its display; clients look theirs up by display,
    # so the entry for the real number is added once the server has told us.
    : >"$auth" || return 1
    xauth -q -f "$auth" add :0 . "$cookie" || return 1
    rm -f "$fifo"
    mkfifo "$fifo" || return 1
    # Opened for reading and writing, so neither side waits for the other to open it.
    exec {fd}<>"$fifo"
    "$@" -displayfd 3 -auth "$auth" 3>"$fifo" >"$log" 2>&1 &
    x_server_pid=$!
    deadline=$((SECONDS + seconds))
    while [[ -z "$num" ]] && ((SECONDS < deadline)) && kill -0 "$x_server_pid" 2>/dev/null; do
        read -r -t 0.2 -u "$fd" num || true
    done
    exec {fd}<&-
    if [[ ! "$num" =~ ^[0-9]+$ ]]; then
        echo "$1 did not start: it named no display within $seconds s; its log follows:" >&2
        cat "$log" >&2
        stop_x_server "$x_server_pid"
        x_server_pid=""
        return 1
    fi
    xauth -q -f "$auth" add ":$num" . "$cookie" || return 1
    export DISPLAY=":$num" XAUTHORITY="$auth"
}

stop_x_server() {
    [[ -n "$1" ]] || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
