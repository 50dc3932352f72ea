#!/usr/bin/env python3
"""Writes tests/data/breakdown_table.inc: pairs of wall-clock readings from 1900 to 2199 and their
breakdowns into years, months, days, hours, minutes and seconds as python-dateutil's relativedelta
counts them (Debian package python3-dateutil), for the field evaluation test to check against.

Each row: earlier, later, then for the format YMDHMS the years, months, days, hours, minutes and
seconds; for MD the months and days; for YD the years and days; for YMW the weeks and days.
Run from the top of the source tree: scripts/make-breakdown-table.py > tests/data/breakdown_table.inc
"""
import datetime as dt
import random

from dateutil.relativedelta import relativedelta

FIRST = dt.datetime(1900, 1, 1)
LAST = dt.datetime(2199, 12, 31, 23, 59, 59)


def month_ends():
    """Readings on the days that make breakdowns hard: month ends, 29 February, 1 March."""
    days = []
    for y in (1900, 1999, 2000, 2023, 2024, 2027, 2100, 2104):
        for m, d in ((1, 31), (2, 28), (3, 1), (3, 31), (4, 30), (5, 31), (8, 31), (12, 31)):
            days.append(dt.datetime(y, m, d, 12, 0, 0))
        if y % 4 == 0 and (y % 100 != 0 or y % 400 == 0):
            days.append(dt.datetime(y, 2, 29, 12, 0, 0))
    return days


def random_reading(rng):
    span = int((LAST - FIRST).total_seconds())
    return FIRST + dt.timedelta(seconds=rng.randrange(span))


def pairs():
    rng = random.Random(19)
    ends = month_ends()
    out = []
    for a in ends:
        for b in ends:
            if a < b:
                out.append((a, b))
    # Near pairs: within a few months of each other, at any time of day.
    for _ in range(300):
        a = random_reading(rng)
        b = a + dt.timedelta(seconds=rng.randrange(1, 200 * 86400))
        if b <= LAST:
            out.append((a, b))
    for _ in range(300):
        a, b = sorted((random_reading(rng), random_reading(rng)))
        if a < b:
            out.append((a, b))
    return out


def row(a, b):
    r = relativedelta(b, a)
    md = relativedelta(b, a)
    md_months = md.years * 12 + md.months
    md_rest = b - (a + relativedelta(months=md_months))
    yd_rest = b - (a + relativedelta(years=r.years))
    ym_rest = b - (a + relativedelta(years=r.years, months=r.months))
    text = lambda t: t.strftime("%Y-%m-%d %H:%M:%S")
    values = [r.years, r.months, r.days, r.hours, r.minutes, r.seconds,
              md_months, md_rest.days, r.years, yd_rest.days, ym_rest.days // 7, ym_rest.days % 7]
    return '{"%s", "%s", {%s}},' % (text(a), text(b), ", ".join(str(v) for v in values))


def main():
    print("// Made by scripts/make-breakdown-table.py from python-dateutil's relativedelta; do not edit.")
    for a, b in pairs():
        print(row(a, b))


if __name__ == "__main__":
    main()
