#!/usr/bin/env python3
"""The evening memory run's files and figures.

  evening.py catalogue COUNT ISO_DATE > catalogue.tle
      COUNT synthetic Earth satellites as three-line sets: mostly low orbits in
      the common inclination bands, then eccentric low orbits, navigation,
      geostationary, transfer and Molniya orbits. Fixed seed, valid checksums,
      epochs up to six days before the date.
  evening.py document catalogue.tle evening.skv
      One observer (Zurich) and three views side by side in a 1600 x 1000
      workspace, each showing every satellite of the file in the default style:
      Passes (50 a satellite), a cylindrical map, the sky plot in tracks mode.
  evening.py summary samples.tsv samples_5s.tsv [END_SECOND]
      The resident and anonymous memory at chosen minutes, the change from the
      30th minute to the last sample, the slope after it, and short peaks.
      Samples from END_SECOND on (the program ending) are left out.
"""
import math
import random
import statistics
import sys
from datetime import datetime, timedelta, timezone

MU = 398600.4418  # km^3/s^2
RE = 6378.137


def mean_motion(perigee_km, apogee_km):
    rp, ra = RE + perigee_km, RE + apogee_km
    a = 0.5 * (rp + ra)
    return math.sqrt(MU / a ** 3) * 86400.0 / (2 * math.pi), (ra - rp) / (ra + rp)


def checksum(line):
    return str(sum(int(c) if c.isdigit() else c == '-' for c in line[:68]) % 10)


def exponent_field(v):
    """Sign, five digits of an assumed leading decimal point, the exponent's sign and digit."""
    if v == 0:
        return " 00000-0"
    sign = '-' if v < 0 else ' '
    e = math.floor(math.log10(abs(v))) + 1
    mantissa = int(round(abs(v) / 10 ** e * 1e5))
    if mantissa >= 100000:
        mantissa //= 10
        e += 1
    return f"{sign}{mantissa:05d}{'-' if e < 0 else '+'}{abs(e):1d}"


def element_set(num, name, year, launch, piece, epoch, incl, raan, ecc, argp, ma, n, ndot, bstar, rev):
    day = (epoch - datetime(epoch.year, 1, 1, tzinfo=timezone.utc)).total_seconds() / 86400.0 + 1.0
    ndot_text = ('-' if ndot < 0 else ' ') + f"{abs(ndot):.8f}"[1:]
    l1 = (f"1 {num:05d}U {year % 100:02d}{launch:03d}{piece:<3s} {epoch.year % 100:02d}{day:012.8f} "
          f"{ndot_text} {exponent_field(0.0)} {exponent_field(bstar)} 0 {num % 1000:4d}")
    l1 += checksum(l1)
    l2 = (f"2 {num:05d} {incl:8.4f} {raan:8.4f} {f'{ecc:.7f}'[2:]} {argp:8.4f} {ma:8.4f} "
          f"{n:11.8f}{rev % 100000:5d}")
    l2 += checksum(l2)
    assert len(l1) == 69 and len(l2) == 69, (l1, l2)
    return f"{name}\n{l1}\n{l2}\n"


def catalogue(count, now):
    rng = random.Random(47085)
    u = rng.random
    low_bands = [28.5, 51.6, 53.0, 65.0, 71.0, 74.0, 82.5, 86.4, 97.5, 98.2, 99.0]
    out = []
    for num in sorted(rng.sample(range(1, 70000), count)):
        pick = u()
        if pick < 0.78:
            kind, perigee = "LEO", 300.0 + 1200.0 * u() * u() + 250.0 * u()
            apogee, incl = perigee + 60.0 * u() * u(), rng.choice(low_bands) + (u() - 0.5)
        elif pick < 0.82:
            kind, perigee, apogee, incl = "HEO-LOW", 200.0 + 600.0 * u(), 1500.0 + 4000.0 * u(), 20.0 + 80.0 * u()
        elif pick < 0.89:
            kind, perigee = "MEO", 19000.0 + 4000.0 * u()
            apogee, incl = perigee + 200.0 * u(), 55.0 + 10.0 * u()
        elif pick < 0.96:
            kind, altitude = "GEO", 35786.0 + 200.0 * (u() - 0.5)
            perigee, apogee, incl = altitude - 20.0 * u(), altitude + 20.0 * u(), 15.0 * u() * u()
        elif pick < 0.985:
            kind, perigee, apogee, incl = "GTO", 200.0 + 400.0 * u(), 35000.0 + 1500.0 * u(), 5.0 + 25.0 * u()
        else:
            kind, perigee, apogee, incl = "MOLNIYA", 500.0 + 500.0 * u(), 39000.0 + 1000.0 * u(), 63.4
        n, ecc = mean_motion(perigee, apogee)
        if perigee < 2000.0:
            bstar = 10 ** (-5.5 + 2.0 * u())
            ndot = 10 ** (-7.0 + 2.5 * u()) * (1.0 if perigee < 700 else 0.2)
        else:
            bstar, ndot = 0.0, (-1e-7 * u() if kind == "GEO" else 0.0)
        year = rng.randint(1970, 2026)
        launch = rng.randint(1, 200 if year > 2018 else 120)
        piece = rng.choice(["A", "A", "A", "B", "C", "D", "E", "F", "AB", "ZZ"])
        epoch = now - timedelta(days=0.2 + 6.0 * u())
        out.append(element_set(num, f"SYN {kind} {num}", year, launch, piece, epoch, incl, 360.0 * u(), ecc,
                               360.0 * u(), 360.0 * u(), n, ndot, bstar, rng.randint(1, 60000)))
    sys.stdout.write("".join(out))


def document(tle, out):
    lines = open(tle).read().splitlines()
    numbers = sorted({int(lines[i + 1][2:7]) for i in range(0, len(lines), 3)})
    satellites = "".join(f'<ID{n} DISPLAY="1" DISPLAYLABEL="1" SHADOW="1"/>' for n in numbers)
    observers = '<ObserverGroup Name=""><ID1 DISPLAY="1" DISPLAYLABEL="1"/></ObserverGroup>'
    zurich = ('CENTER_TYPE="2" CENTER_OBSERVER="1" CENTER_OBSERVER_NAME="Zurich" CENTER_OBSERVER_LONGITUDE="8.5" '
              'CENTER_OBSERVER_LATITUDE="47.4" CENTER_OBSERVER_ALTITUDE="500"')

    def view(element, name, left, top, right, bottom, properties):
        return (f'<{element}><ViewBase NAME="{name}" SHOWCMD="1" LEFT="{left}" TOP="{top}" RIGHT="{right}" '
                f'BOTTOM="{bottom}" TOPLEVEL="0"><SatelliteGroup Name="">{satellites}</SatelliteGroup>{observers}'
                f'<SPICEBodyGroup Name=""/></ViewBase><Properties {properties}/></{element}>\n')

    with open(out, "w") as f:
        f.write('<?xml version="1.0"?>\n<Skyvane VERSION="1.0.0" FORMAT="0">'
                '<Observers><ID1 NAME="Zurich" LON="8.5" LAT="47.4" ALT="500" MSK=""/></Observers>'
                '<HorizonMasks/>\n<Views>\n'
                + view("ViewPasses", "Passes", 0, 0, 1170, 320, 'TIME_NUM_INTERVALS="50" SATELLITE_ON_HEADER="0"')
                + view("ViewCylindrical", "Map", 0, 320, 680, 860, '')
                + view("ViewRadar", "Sky plot", 680, 320, 1170, 860, 'SHOWNEXTPASS="0" ' + zurich)
                + '</Views></Skyvane>\n')


def read_samples(path, end):
    rows = []
    with open(path) as f:
        next(f)
        for line in f:
            c = line.rstrip('\n').split('\t')
            if len(c) >= 4 and c[2] and c[3] and int(c[1]) < end:
                rows.append(dict(utc=c[0], t=int(c[1]), rss=int(c[2]) / 1024.0, anon=int(c[3]) / 1024.0))
    return rows


def summary(minutes_path, seconds_path, end):
    s60, s5 = read_samples(minutes_path, end), read_samples(seconds_path, end)
    if not s60:
        sys.exit("no samples")
    last = s60[-1]
    print(f"{len(s60)} samples a minute, the last at minute {last['t'] / 60:.1f}")
    print("minute  VmRSS_MiB  RssAnon_MiB")
    at = lambda minute: min(s60, key=lambda r: abs(r['t'] - minute * 60))
    for minute in [m for m in (5, 30, 60, 90, 120, 150, 180, 240) if m * 60 <= last['t']]:
        r = at(minute)
        print(f"{minute:>6}  {r['rss']:9.1f}  {r['anon']:11.1f}")
    print(f"{'last':>6}  {last['rss']:9.1f}  {last['anon']:11.1f}")
    later = [r for r in s60 if r['t'] >= 30 * 60]
    if len(later) > 2:
        base = at(30)
        for key, name in (('rss', 'VmRSS'), ('anon', 'RssAnon')):
            x = [r['t'] / 3600.0 for r in later]
            y = [r[key] for r in later]
            mx, my = statistics.fmean(x), statistics.fmean(y)
            slope = sum((a - mx) * (b - my) for a, b in zip(x, y)) / sum((a - mx) ** 2 for a in x)
            change = last[key] - base[key]
            print(f"{name}: minute 30 to the last {change:+.1f} MiB ({100.0 * change / base[key]:+.2f} %), "
                  f"slope {slope:+.2f} MiB/h, from {min(y):.1f} to {max(y):.1f} MiB")
    print("short peaks (a 5 s sample 20 MiB over the median of the 5 minutes around it):")
    peaks = 0
    for r in s5:
        around = [q['rss'] for q in s5 if abs(q['t'] - r['t']) <= 150]
        if r['t'] >= 300 and r['rss'] - statistics.median(around) > 20 and r['rss'] >= max(around):
            peaks += 1
            print(f"  minute {r['t'] / 60:.1f}: {r['rss']:.1f} MiB, "
                  f"{r['rss'] - statistics.median(around):+.1f} MiB over its neighbours")
    if not peaks:
        print("  none")


if __name__ == "__main__":
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "catalogue" and len(sys.argv) == 4:
        catalogue(int(sys.argv[2]), datetime.fromisoformat(sys.argv[3]))
    elif command == "document" and len(sys.argv) == 4:
        document(sys.argv[2], sys.argv[3])
    elif command == "summary" and len(sys.argv) in (4, 5):
        summary(sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) == 5 else 10 ** 9)
    else:
        sys.exit(__doc__)
