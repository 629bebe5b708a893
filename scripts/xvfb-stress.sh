#!/bin/sh
# Figures, not a test: how often a client is refused by a fresh X server
# right after another client has left it, with the server's reset (the X
# default) and without it (-noreset, as tests/xvfb.sh starts every server).
# Two loops start servers side by side for SECONDS each way; each start
# connects one client and lets it leave, then connects ten more.
#
#   scripts/xvfb-stress.sh [SECONDS]   (60 by default; needs Xvfb, xdpyinfo)
set -eu
secs=${1:-60}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vqd-xstress.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# loop MODE OUT: servers started with the given extra arguments until the
# time is up; one line per start, "start" or "refused".
loop() {
    end=$(($(date +%s) + secs))
    while [ "$(date +%s)" -lt "$end" ]; do
        d=$(mktemp -d "$scratch/s.XXXXXX")
        # shellcheck disable=SC2086
        Xvfb -displayfd 3 -nolisten tcp $1 3>"$d/display" 2>/dev/null &
        server=$!
        while ! grep -q '[0-9]' "$d/display" 2>/dev/null; do sleep 0.05; done
        display=:$(tr -dc 0-9 <"$d/display")
        until DISPLAY=$display xdpyinfo >/dev/null 2>&1; do sleep 0.05; done
        outcome=start
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            DISPLAY=$display xdpyinfo >/dev/null 2>&1 || outcome=refused
        done
        echo "$outcome" >>"$2"
        kill "$server"
        wait "$server" 2>/dev/null || true
    done
}

for mode in reset noreset; do
    args=""
    [ "$mode" = noreset ] && args=-noreset
    loop "$args" "$scratch/$mode.a" &
    a=$!
    loop "$args" "$scratch/$mode.b" &
    b=$!
    wait "$a" "$b"
    starts=$(cat "$scratch/$mode.a" "$scratch/$mode.b" | wc -l)
    refused=$(cat "$scratch/$mode.a" "$scratch/$mode.b" | grep -c refused || true)
    echo "xvfb_${mode}_starts: $starts"
    echo "xvfb_${mode}_starts_with_a_refused_client: $refused"
done
