#!/bin/sh
# The command line conventions, checked on the program itself and without a
# display: each case is "arguments | exit status | stdout pattern | stderr pattern"
# (grep -E patterns over the whole text, lines joined by "@"; an empty pattern
# means empty output).
app=$1
version=$2
name=$(basename "$app")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {
  args=$1 want_status=$2 want_out=$3 want_err=$4
  # shellcheck disable=SC2086 # the arguments are split on purpose
  env -u DISPLAY -u WAYLAND_DISPLAY "$app" $args >"$work/out" 2>"$work/err"
  status=$?
  problem=""
  [ "$status" -eq "$want_status" ] || problem="exit status $status, expected $want_status"
  for stream in out err; do
    if [ "$stream" = out ]; then want=$want_out; else want=$want_err; fi
    if [ -z "$want" ]; then
      [ ! -s "$work/$stream" ] || problem="$problem; std$stream not empty"
    else
      tr '\n' '@' <"$work/$stream" | grep -Eq "$want" || problem="$problem; std$stream does not match $want"
    fi
  done
  if [ -n "$problem" ]; then
    echo "FAIL: $name $args: $problem"
    echo "--- stdout:"; cat "$work/out"; echo "--- stderr:"; cat "$work/err"
    failures=$((failures + 1))
  fi
}

check "--help" 0 "^Использование: $name \[ПАРАМЕТР\].*--version.*--automation" ""
check "-h" 0 "^Использование: $name " ""
check "--version" 0 "^Velmar $version@Сервер CRM: https?://[^@]+@$" ""
check "--automation --help" 0 "^Использование: " ""
check "--frobnicate" 2 "" "^$name: неизвестный параметр «--frobnicate»@Справка: $name --help@$"
check "--help=yes" 2 "" "неизвестный параметр «--help=yes»"
check "-x --help" 2 "" "неизвестный параметр «-x»"
check "https://crm.velmar.ru" 2 "" "^$name: лишний аргумент «https://crm.velmar.ru»@"
check "velmar-crmx://leads/5" 2 "" "лишний аргумент «velmar-crmx://leads/5»"
check "/tmp/velmar-crm:" 2 "" "лишний аргумент «/tmp/velmar-crm:»"
[ "$failures" -eq 0 ]
