#!/bin/sh
# pluginval PLUGINVAL BUNDLE SEED: Tracktion's validator at strictness 10 under a virtual display.
# Passes only when it exits 0 and says SUCCESS.
set -u
out=$(xvfb-run -a "$1" --strictness-level 10 --random-seed "$3" --timeout-ms 120000 --validate "$2" 2>&1)
status=$?
printf '%s\n' "$out" | tail -n 60
[ "$status" -eq 0 ] && printf '%s\n' "$out" | grep -q '^SUCCESS'
