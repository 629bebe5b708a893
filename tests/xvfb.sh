#!/bin/sh
# Runs a command on an X server of its own. The server picks a free display
# itself (-displayfd), never a number chosen here: any number of
# these may start at the same moment without two racing for one display.
#
# The server never resets (-noreset). An X server resets whenever its last
# client leaves, and a client that connects during that reset is refused
# ("could not connect to display"): a short-lived client such as the
# accessibility bus's launcher, or the readiness check below, leaves just
# before the command's program connects. scripts/xvfb-stress.sh measures it:
# on two cores, a client right after another's leaving was refused at 104 of
# 343 starts with resets, at none of 1,546 without.
#
#   tests/xvfb.sh [-a] [-s "SERVER ARGUMENTS"] COMMAND [ARGUMENTS...]
set -eu
server_args=""
while [ $# -gt 0 ]; do
    case $1 in
        -a) shift ;;
        -s) server_args=$2; shift 2 ;;
        *) break ;;
    esac
done
dir=$(mktemp -d "${TMPDIR:-/tmp}/vqd-xvfb.XXXXXX")
# shellcheck disable=SC2086
Xvfb -displayfd 3 -nolisten tcp -noreset $server_args 3>"$dir/display" 2>"$dir/log" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$dir"' EXIT
trap 'exit 143' INT TERM
tries=0
until grep -q '[0-9]' "$dir/display" 2>/dev/null; do
    if ! kill -0 "$server" 2>/dev/null; then
        cat "$dir/log" >&2
        echo "xvfb.sh: the X server did not start" >&2
        exit 1
    fi
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { echo "xvfb.sh: no display after 30 s" >&2; exit 1; }
    sleep 0.1
done
DISPLAY=:$(tr -dc 0-9 <"$dir/display")
export DISPLAY
# The number is written once the server listens; the command starts once
# the server has also answered a client (with -noreset its leaving costs
# nothing).
if command -v xdpyinfo >/dev/null 2>&1; then
    tries=0
    until xdpyinfo >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ "$tries" -ge 100 ] || ! kill -0 "$server" 2>/dev/null; then
            cat "$dir/log" >&2
            echo "xvfb.sh: the X server on $DISPLAY does not answer" >&2
            exit 1
        fi
        sleep 0.1
    done
fi
status=0
"$@" || status=$?
exit "$status"
