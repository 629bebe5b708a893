#!/bin/sh
# Typing into the Settings window while the main window's loop runs a block
# poll, under Wine with real keys (xdotool): the working-folder field is
# emptied with Ctrl+A, then keys go in from a few seconds before the poll
# starts until after it ends. Every character must be there, in order, with
# the caret after the last one; Ctrl+A then selects the whole field.
#
#   typing_during_poll.sh VQ-DAZ-ER.exe vqd-win-probe.exe
# Exits 77 (skipped) without a display or without xdotool.
set -u
program=$1 probe=$2

[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }
for tool in xdotool wine; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool missing: skipped"; exit 77; }
done

work=$(mktemp -d)
name=VQ-DAZ-ER-typingtest
section="HKCU\\Software\\VB and VBA Program Settings\\VQ-DAZ-ER\\$name"
title="TARNWICK - VQ-DAZ-ER - $name"
settings="TARNWICK - VQ-DAZ-ER - SETTINGS"
field=VQ_CLI_UI_LOCATION_TEXTBOX
cp "$program" "$work/$name.exe"

finish() {
    wine "$probe" close "$settings" >/dev/null 2>&1
    sleep 1
    wine "$probe" close "$title" >/dev/null 2>&1
    sleep 2
    wine reg delete "$section" /f >/dev/null 2>&1
    rm -rf "$work"
}
fail() {
    printf 'FAIL: %s\n' "$*"
    finish
    exit 1
}
probe() { wine "$probe" "$@" 2>/dev/null | tr -d '\r'; }
click() {
    set -- $(probe center "$1" "$2")
    [ $# -eq 2 ] || return 1
    xdotool mousemove "$1" "$2" click 1
}

# The poll runs a batch file that does nothing and reads a count put where its
# log goes: once the block box shows it, the poll has run to its end.
log="$work/GBC.LOG"
printf '777\r\n' >"$log"
printf '@exit 0\r\n' >"$work/GBC.BAT"
wine reg delete "$section" /f >/dev/null 2>&1
wine reg add "$section" /v CLI_GBC_FULL_LOG_LOCATION_TEXTBOX /t REG_SZ /d "$(winepath -w "$log")" /f >/dev/null 2>&1 &&
    wine reg add "$section" /v CLI_GBC_FULL_BAT_LOCATION_TEXTBOX /t REG_SZ /d "$(winepath -w "$work/GBC.BAT")" /f \
        >/dev/null 2>&1 || fail "cannot seed the registry"
wine "$work/$name.exe" </dev/null >"$work/program.log" 2>&1 &

for _ in $(seq 1 60); do
    [ -n "$(probe center "$title" CLI_GBC_BAT_TICKBOX)" ] && break
    sleep 0.5
done
sleep 1
# Ticking the block poll arms the 60-second loop; the Settings button stays usable.
click "$title" CLI_GBC_BAT_TICKBOX || fail "the main window did not appear"
armed=$(date +%s)
sleep 1
click "$title" SETTINGS_BUTTON || fail "no Settings button"
for _ in $(seq 1 20); do
    [ -n "$(probe center "$settings" $field)" ] && break
    sleep 0.5
done
click "$settings" $field || fail "the Settings window did not open"
sleep 0.5
xdotool key ctrl+a BackSpace
sleep 0.5
[ "$(probe text "$settings" $field)" = "" ] || fail "Ctrl+A and Backspace left \"$(probe text "$settings" $field)\""

# The poll starts 60 s after the loop was armed and waits about six seconds;
# keys go in ten at a time from 6 s before it until 12 s after it starts.
pattern=abcdefghijklmnopqrstuvwxyz0123456789
typed=""
while [ $(($(date +%s) - armed)) -lt 54 ]; do sleep 0.2; done
[ "$(probe text "$title" CURRENT_BLOCK_TEXTBOX)" != "777" ] || fail "the poll ran before the typing"
started=$(($(date +%s) - armed))
while [ $(($(date +%s) - armed)) -lt 72 ] && [ ${#typed} -lt 1000 ]; do
    keys=$(printf '%s' "$pattern$pattern" | cut -c$((${#typed} % 36 + 1))-$((${#typed} % 36 + 10)))
    xdotool type --delay 60 "$keys"
    typed="$typed$keys"
done
ended=$(($(date +%s) - armed))
block=""
for _ in $(seq 1 30); do
    block=$(probe text "$title" CURRENT_BLOCK_TEXTBOX)
    [ "$block" = "777" ] && break
    sleep 0.5
done
sleep 1
shown=$(probe text "$settings" $field)
caret=$(probe selection "$settings" $field)
xdotool key ctrl+a
sleep 0.5
all=$(probe selection "$settings" $field)
printf '%s\n' "typed ${#typed} keys from ${started} s to ${ended} s after arming the loop; the block box then read \"$block\"; the field holds ${#shown} characters, in order: $([ "$shown" = "$typed" ] && echo yes || echo no), caret \"$caret\", after Ctrl+A \"$all\""
[ "$shown" = "$typed" ] || printf '%s\n' "typed: $typed" "shown: $shown"
[ "$block" = "777" ] || fail "no poll ran while the keys went in (the block box shows \"$block\", the log is \"$(probe text "$title" CLI_GBC_FULL_LOG_LOCATION_TEXTBOX)\")"
[ "$shown" = "$typed" ] || fail "the field holds \"$shown\""
[ "$caret" = "${#typed} ${#typed}" ] || fail "the caret is at \"$caret\""
[ "$all" = "0 ${#typed}" ] || fail "Ctrl+A selected \"$all\""
finish
echo "PASS"
