#!/usr/bin/env bash
# Validates the LV2 bundle's Turtle against the LV2 vocabularies Debian installs (lv2_validate,
# from lv2-dev). lv2_validate splits its arguments at spaces, so it reads a copy at a plain path.
# One kind of error is expected and allowed: lv2:portProperty (enumeration, toggled) on the
# plug-in's parameters, which lv2core defines for ports only. JUCE writes it, and
# hosts read it on parameters: JUCE's LV2 host shows a choice's names and a switch as a switch
# only with it, so removing it would cost users more than it gains a validator.
# Usage: lv2_validate.sh LV2_VALIDATE BUNDLE WORK_FOLDER PLUGIN_URI
set -euo pipefail
validate=$1 bundle=$2 work=$3 uri=$4
rm -rf "$work" && mkdir -p "$work/bundle"
cp "$bundle"/*.ttl "$work/bundle/"
output=$("$validate" "$work"/bundle/*.ttl 2>&1) || true
echo "$output"

errors=$(grep -c "^error:" <<<"$output" || true)
allowed=$(awk -v subject="$uri:" '
    /^error: Subject not in domain <http:\/\/lv2plug.in\/ns\/lv2core#Port>$/ {
        getline s; getline p; gsub(/^[ \t]+/, "", s); gsub(/^[ \t]+/, "", p)
        if (index(s, subject) == 1 && p == "http://lv2plug.in/ns/lv2core#portProperty") n++
    }
    END { print n + 0 }' <<<"$output")
echo "lv2_validate: $errors errors, of which $allowed are lv2:portProperty on a parameter"
grep -qE "checked [0-9]+ restrictions" <<<"$output" || { echo "lv2_validate did not run to its end"; exit 1; }
[ "$errors" -eq "$allowed" ]
