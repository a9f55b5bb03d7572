#!/usr/bin/env python3
"""Checks the pass design of every mode in models.py: in the body of a page
(away from its top and bottom) each line is reached by exactly g passes (g the
gather ratio) whose selectors are g different column phases, and the pass span
fits into the ring."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import models  # noqa: E402


def check_body(mode, group, table):
    gather = mode["hres"] // mode["unit_hres"]
    pitch = group["pitch"]
    feeds, ranges, selectors = table["feeds"], table["ranges"], table["selectors"]
    nozzles = max(end for _, end in ranges)
    span = (nozzles - 1) * pitch + 1
    errors = []
    for v in mode["variants"]:
        if span > v["ring"]:
            errors.append(f"mode {mode['id']}: pass span {span} exceeds the ring of {v['ring']} lines")
    hits = {}
    y = 0
    for p in range(400):
        first, end = ranges[p % len(feeds)]
        for i in range(first, end):
            hits.setdefault(y + i * pitch, []).append(selectors[p % len(selectors)])
        y += feeds[p % len(feeds)]
    lo, hi = span, y  # lines every pass of the window can reach
    for line in range(lo, hi):
        sel = sorted(hits.get(line, []))
        if sel != list(range(1, gather + 1)):
            errors.append(f"mode {mode['id']}: line {line} printed by selectors {sel}")
            break
    return errors


def main():
    errors = []
    for mode in models.MODES + [models.TINY_MODE]:
        for group in mode["groups"]:
            for table in group["tables"]:
                if table["type"] == 1:
                    errors += check_body(mode, group, table)
    for e in errors:
        print(e)
    print(f"{len(models.MODES) + 1} models checked, {len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
