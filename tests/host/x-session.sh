# Shared by the scripts that run the standalone program under a virtual X server of their
# own: the tool check (exit 77, ctest's "skipped", when one is missing), clean-up of the
# program and the server on exit, polling, and the server itself. The caller sets $program and
# $work and has `set -euo pipefail`; afterwards DISPLAY names the server.
convert=/usr/bin/convert     # ImageMagick's own, by full path
identify=/usr/bin/identify

for tool in Xvfb xdotool xwd "$convert" "$identify"; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is missing (scripts/install-deps installs it)"
        exit 77
    fi
done
[ -x "$program" ] || { echo "FAIL: no program at $program"; exit 1; }

rm -rf "$work"
mkdir -p "$work"
xvfb_pid="" app_pid=""

cleanup() {
    for pid in $app_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $app_pid $xvfb_pid; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- program output ---"
    cat "$work/program.log" 2>/dev/null || true
    exit 1
}

# Polls the command until it succeeds or the seconds run out.
wait_for() {
    local seconds=$1; shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Xvfb on a free display number of 100 and up, never 0: the framework falls back to display 0
# when DISPLAY is unset, and a process of another test that found this server there would die
# with it. Xvfb writes the number once it accepts connections, and ends when it is taken.
display_ready() { grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; }
xvfb_ended() { ! kill -0 "$xvfb_pid" 2>/dev/null; }
number=$((100 + $$ % 800))
for _ in $(seq 50); do
    : >"$work/display"
    Xvfb ":$number" -displayfd 3 -screen 0 2600x1700x24 -nolisten tcp -noreset \
        3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    until display_ready || xvfb_ended; do sleep 0.05; done
    display_ready && break
    xvfb_pid=""
    number=$((number + 1))
done
[ -n "$xvfb_pid" ] || fail "Xvfb did not start: $(tail -3 "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"

