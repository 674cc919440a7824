# shellcheck shell=bash
# Sourced by the scripts that need a Wayland session without a screen: sway, headless, drawing in
# software. Bash only; needs the packages of scripts/setup-deps. sway refuses to run as root, so as root
# it runs as the system user vokrm-wl (setup-deps adds it); its clients may run as root.
#
# start_sway DIR OUTPUT...: starts sway with one output per OUTPUT, given as WIDTHxHEIGHT+X+Y in layout
# coordinates and named HEADLESS-1, HEADLESS-2, ... in order; windows tile without borders, no bar, no
# X server. Its log goes to DIR/sway.log; its sockets and configuration to a runtime directory of its
# own. Waits until it answers and lists every output. Sets sway_pid and sway_runtime, and exports
# WAYLAND_DISPLAY (the socket's absolute path) and SWAYSOCK; when sway does not come up it says why on
# stderr, ends it and returns 1.
# sway_pointer_to X Y: moves the pointer to (X, Y) of the layout.
# sway_screenshot FILE [OUTPUT]: writes what the outputs (or the one named) show to FILE as PNG.
# stop_sway: ends the sway start_sway started, if any, and removes its runtime directory.

sway_pid=""
sway_runtime=""
sway_user=vokrm-wl

start_sway() {
    local log="$1/sway.log" config output n=0 deadline socket ipc
    shift
    local -a as_user=()
    if ! command -v sway >/dev/null || ! command -v swaymsg >/dev/null || ! command -v grim >/dev/null; then
        echo "sway, swaymsg or grim is missing: run scripts/setup-deps" >&2
        return 1
    fi
    local -a lines=()
    for output in "$@"; do
        if [[ ! "$output" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
            echo "start_sway: '$output' is not WIDTHxHEIGHT+X+Y" >&2
            return 1
        fi
        n=$((n + 1))
        lines+=("output HEADLESS-$n resolution ${BASH_REMATCH[1]}x${BASH_REMATCH[2]}")
        lines[-1]+=" position ${BASH_REMATCH[3]} ${BASH_REMATCH[4]}"
    done
    if ((EUID == 0)); then
        if ! id -u "$sway_user" >/dev/null 2>&1; then
            echo "sway does not run as root and the user $sway_user is missing: run scripts/setup-deps" >&2
            return 1
        fi
        as_user=(runuser -u "$sway_user" --)
    fi
    sway_runtime="$(mktemp -d "${TMPDIR:-/tmp}/vokrm-sway.XXXXXX")" || return 1
    config="$sway_runtime/sway.conf"
    printf '%s\n' "${lines[@]}" "default_border none" "default_floating_border none" \
        "focus_follows_mouse no" "xwayland disable" >"$config" || return 1
    if ((EUID == 0)); then
        chown -R "$sway_user:" "$sway_runtime" || return 1
    fi
    # A session of its own, so stopping it ends everything it started.
    setsid "${as_user[@]}" env -i PATH="/usr/bin:/bin" XDG_RUNTIME_DIR="$sway_runtime" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS="$n" \
        sway -c "$config" >"$log" 2>&1 </dev/null &
    sway_pid=$!
    deadline=$((SECONDS + 20))
    while ((SECONDS < deadline)) && kill -0 "$sway_pid" 2>/dev/null; do
        socket="$(find "$sway_runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n 1)"
        ipc="$(find "$sway_runtime" -maxdepth 1 -type s -name 'sway-ipc.*.sock' | head -n 1)"
        if [[ -n "$socket" && -n "$ipc" ]] &&
            (($(SWAYSOCK="$ipc" swaymsg -p -t get_outputs 2>/dev/null | grep -c '^Output ') == n)); then
            export WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc"
            echo "sway (headless) on $WAYLAND_DISPLAY"
            return 0
        fi
        sleep 0.05
    done
    echo "sway did not come up with $n outputs within 20 s; its log follows:" >&2
    cat "$log" >&2
    stop_sway
    return 1
}

sway_pointer_to() {
    swaymsg -q seat - cursor set "$1" "$2"
}

sway_screenshot() {
    grim -t png ${2:+-o "$2"} "$1"
}

stop_sway() {
    if [[ -n "$sway_pid" ]]; then
        kill -- "-$sway_pid" 2>/dev/null || true
        wait "$sway_pid" 2>/dev/null || true
    fi
    [[ -z "$sway_runtime" ]] || rm -rf "$sway_runtime"
    sway_pid=""
    sway_runtime=""
}
