#!/bin/sh
# The program started where it cannot open its window (no display) says so in
# one line on stderr, writes nothing to stdout, and exits non-zero.
app=$1
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY "$app" >"$out" 2>"$err"
status=$?
expected="ошибка запуска приложения Velmar: не удалось подключиться к графическому дисплею"
[ "$status" -ne 0 ] || { echo "exit status 0"; exit 1; }
[ ! -s "$out" ] || { echo "stdout not empty:"; cat "$out"; exit 1; }
[ "$(cat "$err")" = "$expected" ] || { echo "stderr:"; cat "$err"; exit 1; }
