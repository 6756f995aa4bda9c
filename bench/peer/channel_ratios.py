#!/usr/bin/python3
"""Ratios of the channel cases in a reverb-bench CSV, taken within each round: a stereo and a
true-stereo room against the same room's one channel, and against LSP with the same file.

usage: channel_ratios.py results.csv
"""
import csv
import statistics
import sys
from collections import defaultdict

by_case = defaultdict(dict)
for row in csv.DictReader(open(sys.argv[1])):
    by_case[row["case"]][row["round"]] = row


def ratios(num, den, key):
    a, b = by_case[num], by_case[den]
    return [float(a[k][key]) / float(b[k][key]) for k in a if k in b and float(b[k][key]) > 0]


def summary(values):
    return f"{statistics.median(values):.2f} ({min(values):.2f}–{max(values):.2f})" if values else "n/a"


print("| case | / | avg ratio | p99 ratio |")
print("|---|---|---|---|")
for num, den in (("zeveru-stereo10s-64", "zeveru-mono10s-64"), ("zeveru-true10s-64", "zeveru-mono10s-64"),
                 ("zeveru-stereo10s-64", "lsp-stereo10s-64"), ("zeveru-true10s-64", "lsp-true10s-64"),
                 ("zeveru-room-64", "dragonfly-hall-64"), ("zeveru-hall-64", "dragonfly-hall-64")):
    if num in by_case and den in by_case:
        print(f"| {num} | {den} | {summary(ratios(num, den, 'avg_cpu_pct'))} | "
              f"{summary(ratios(num, den, 'p99_cpu_pct'))} |")
