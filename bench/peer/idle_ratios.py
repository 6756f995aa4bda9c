#!/usr/bin/python3
"""Idle cost in a reverb-bench CSV of cases-idle.txt: each "-idle" case's average CPU as a ratio to
the same case on noise, taken within each round, and the idle figures beside the harness's own
floor (null) and a plug-in that does nothing (empty), where the run has them.

usage: idle_ratios.py results.csv
"""
import csv
import statistics
import sys
from collections import defaultdict

by_case = defaultdict(dict)
for row in csv.DictReader(open(sys.argv[1])):
    by_case[row["case"]][row["round"]] = float(row["avg_cpu_pct"])


def summary(values, digits=2):
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}–{max(values):.{digits}f})" if values else "n/a"


print("| case | on noise, % core | idle, % core | idle / noise |")
print("|---|---|---|---|")
for idle in [c for c in by_case if c.endswith("-idle")]:
    noise = idle[: -len("-idle")]
    if noise not in by_case:
        continue
    rounds = [r for r in by_case[idle] if r in by_case[noise] and by_case[noise][r] > 0]
    print(f"| {noise} | {summary(list(by_case[noise].values()))} | {summary(list(by_case[idle].values()))} | "
          f"{summary([by_case[idle][r] / by_case[noise][r] for r in rounds], 3)} |")
for floor in [c for c in by_case if c.startswith(("null-", "empty-"))]:
    print(f"| {floor} | | {summary(list(by_case[floor].values()))} | |")
