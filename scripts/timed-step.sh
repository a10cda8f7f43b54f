#!/usr/bin/env bash
# Compiler and linker launcher of scripts/build-profile.sh: runs one build step and appends a line to
# the log named first: its user+system CPU seconds, its wall seconds, and the file it writes (-o).
log="$1"
shift
output=unknown
previous=
for argument in "$@"; do
    [ "$previous" = -o ] && output="$argument"
    previous="$argument"
done
times="$(mktemp)"
TIMEFORMAT='%U %S %R'
{ time "$@" 2>&3; } 3>&2 2>"$times"
status=$?
awk -v output="$output" '{ printf "%.2f %.2f %s\n", $1 + $2, $3, output }' "$times" >>"$log"
rm -f "$times"
exit "$status"
