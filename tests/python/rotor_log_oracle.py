"""A rotor log's TRACK and SLEW lines against an independent computation.

The oracle is look_angles_oracle.py's (python3-sgp4 in mode 'a' with WGS-72,
TEME to Earth-fixed by the IAU 1982 GMST, east-north-up on WGS-84). Each
TRACK or SLEW line's commanded angles must agree with the oracle's look
angles at the line's time (whole UTC seconds) within the deadband plus one
second of the satellite's motion (the command may lag the line's second by
up to one update, and a move is sent only when the deadband is left).
Elevations below 0 are commanded at the limit 0; azimuths compare modulo 360.

Usage: rotor_log_oracle.py <log> <pass_cases.tle> <set name> <lon deg> <lat deg> <alt m> <deadband deg>
"""

import calendar
import csv
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from look_angles_oracle import look_angles, read_sets, satrec_mode_a  # noqa: E402


def julian_date(text):
    seconds = calendar.timegm(time.strptime(text, "%Y-%m-%d %H:%M:%S"))
    return seconds / 86400.0 + 2440587.5


def main():
    log, tle_path, name = sys.argv[1], sys.argv[2], sys.argv[3]
    lon, lat, alt, deadband = (float(v) for v in sys.argv[4:8])
    sat = satrec_mode_a(*read_sets(tle_path)[name])
    checked = failures = 0
    with open(log, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    for row in rows[1:]:
        if len(row) != 10:
            failures += 1
            print(f"FAIL line of {len(row)} fields: {row}")
            continue
        if row[5] not in ("TRACK", "SLEW"):
            continue
        jd = julian_date(row[0])
        az, el = float(row[1]), float(row[2])
        want = look_angles(sat, lon, lat, alt, jd)
        after = look_angles(sat, lon, lat, alt, jd + 1.0 / 86400.0)
        before = look_angles(sat, lon, lat, alt, jd - 1.0 / 86400.0)
        motion_el = max(abs(after[0] - want[0]), abs(want[0] - before[0]))
        motion_az = max(abs((after[1] - want[1] + 180) % 360 - 180), abs((want[1] - before[1] + 180) % 360 - 180))
        d_el = el - max(want[0], 0.0)
        d_az = (az - want[1] + 180.0) % 360.0 - 180.0
        checked += 1
        if abs(d_el) > deadband + motion_el + 1e-6 or abs(d_az) > deadband + motion_az + 1e-6:
            failures += 1
            print(f"FAIL {row[0]} {row[5]}: want az {want[1]:.3f} el {want[0]:.3f}, "
                  f"got az {az:.3f} el {el:.3f}, difference az {d_az:.3f} el {d_el:.3f} deg "
                  f"(allowed {deadband} + motion az {motion_az:.3f} el {motion_el:.3f})")
    print(f"{checked} moves checked, {failures} failures")
    if checked < 10:
        print("too few moves")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
