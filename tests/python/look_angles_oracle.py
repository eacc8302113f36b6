"""Our look angles against an independent computation.

The oracle propagates each element set with python3-sgp4 (its own SGP4, in
the AFSPC-compatible mode 'a' with WGS-72 constants, the mode the program
uses), turns the TEME position into Earth-fixed coordinates by the IAU 1982
Greenwich mean sidereal time (UT1 taken as UTC, as the program does), and
computes elevation and azimuth in the observer's east-north-up frame on the
WGS-84 ellipsoid. Both must agree to 0.001 degrees (azimuth only where the
elevation is below 89.9 degrees, where it is well defined) and the range to
1 m.

Usage: look_angles_oracle.py <look_angles_dump> <pass_cases.tle>
"""

import math
import subprocess
import sys

from sgp4.api import Satrec, WGS72

ANGLE_TOLERANCE_DEG = 0.001
RANGE_TOLERANCE_KM = 0.001
SETS = ["ISS-LIKE", "MOLNIYA-LIKE", "SUN-SYNC", "GEO-LIKE", "LOW-INCLINATION"]

WGS84_A_KM = 6378.137
WGS84_F = 1.0 / 298.257223563


def read_sets(path):
    sets = {}
    lines = [l.rstrip("\n") for l in open(path) if l.strip() and not l.startswith("#")]
    for i in range(0, len(lines) - 2, 3):
        sets[lines[i]] = (lines[i + 1], lines[i + 2])
    return sets


def satrec_mode_a(line1, line2):
    parsed = Satrec.twoline2rv(line1, line2, WGS72)
    sat = Satrec()
    sat.sgp4init(WGS72, "a", parsed.satnum, parsed.jdsatepoch - 2433281.5 + parsed.jdsatepochF, parsed.bstar,
                 parsed.ndot, parsed.nddot, parsed.ecco, parsed.argpo, parsed.inclo, parsed.mo, parsed.no_kozai,
                 parsed.nodeo)
    return sat


def gmst_1982(jd):
    """Greenwich mean sidereal time (radians), IAU 1982 (Aoki et al. 1982)."""
    t = (jd - 2451545.0) / 36525.0
    seconds = 67310.54841 + (876600.0 * 3600.0 + 8640184.812866) * t + 0.093104 * t * t - 6.2e-6 * t ** 3
    return math.radians((seconds % 86400.0) / 240.0)


def geodetic_to_ecef(lon_deg, lat_deg, alt_m):
    lon, lat, h = math.radians(lon_deg), math.radians(lat_deg), alt_m / 1000.0
    e2 = WGS84_F * (2.0 - WGS84_F)
    n = WGS84_A_KM / math.sqrt(1.0 - e2 * math.sin(lat) ** 2)
    return ((n + h) * math.cos(lat) * math.cos(lon), (n + h) * math.cos(lat) * math.sin(lon),
            (n * (1.0 - e2) + h) * math.sin(lat))


def look_angles(sat, lon_deg, lat_deg, alt_m, jd):
    jd_whole = math.floor(jd - 0.5) + 0.5
    error, r, _ = sat.sgp4(jd_whole, jd - jd_whole)
    if error != 0:
        return None
    g = gmst_1982(jd)
    x = math.cos(g) * r[0] + math.sin(g) * r[1]
    y = -math.sin(g) * r[0] + math.cos(g) * r[1]
    z = r[2]
    ox, oy, oz = geodetic_to_ecef(lon_deg, lat_deg, alt_m)
    dx, dy, dz = x - ox, y - oy, z - oz
    lon, lat = math.radians(lon_deg), math.radians(lat_deg)
    east = -math.sin(lon) * dx + math.cos(lon) * dy
    north = -math.sin(lat) * math.cos(lon) * dx - math.sin(lat) * math.sin(lon) * dy + math.cos(lat) * dz
    up = math.cos(lat) * math.cos(lon) * dx + math.cos(lat) * math.sin(lon) * dy + math.sin(lat) * dz
    rng = math.sqrt(dx * dx + dy * dy + dz * dz)
    elevation = math.degrees(math.asin(up / rng))
    azimuth = math.degrees(math.atan2(east, north)) % 360.0
    # The range of the program is taken between inertial positions: the same
    # length, as the rotation keeps distances.
    return elevation, azimuth, rng


def main():
    dump, tle_path = sys.argv[1], sys.argv[2]
    sets = read_sets(tle_path)
    output = subprocess.run([dump, tle_path] + SETS, check=True, capture_output=True, text=True).stdout
    failures = 0
    cases = 0
    for row in output.splitlines():
        fields = row.split()
        name, lon, lat, alt, jd = fields[0], float(fields[1]), float(fields[2]), float(fields[3]), float(fields[4])
        want = look_angles(satrec_mode_a(*sets[name]), lon, lat, alt, jd)
        cases += 1
        if fields[5] == "FAILED":
            if want is not None:
                failures += 1
                print(f"FAIL {name} at ({lon}, {lat}, {alt} m) JD {jd}: ours fails, the oracle gives {want}")
            continue
        if want is None:
            failures += 1
            print(f"FAIL {name} at ({lon}, {lat}, {alt} m) JD {jd}: the oracle fails, ours gives {fields[5:]}")
            continue
        got = float(fields[5]), float(fields[6]), float(fields[7])
        d_el = got[0] - want[0]
        d_az = (got[1] - want[1] + 180.0) % 360.0 - 180.0
        d_range = got[2] - want[2]
        bad = abs(d_el) > ANGLE_TOLERANCE_DEG or abs(d_range) > RANGE_TOLERANCE_KM or \
            (want[0] < 89.9 and abs(d_az) > ANGLE_TOLERANCE_DEG)
        if bad:
            failures += 1
            print(f"FAIL {name} at ({lon}, {lat}, {alt} m) JD {jd}:\n"
                  f"  elevation want {want[0]:.6f} got {got[0]:.6f} difference {d_el:.2e} deg\n"
                  f"  azimuth   want {want[1]:.6f} got {got[1]:.6f} difference {d_az:.2e} deg\n"
                  f"  range     want {want[2]:.6f} got {got[2]:.6f} difference {d_range:.2e} km")
    print(f"{cases} cases, {failures} failures")
    if cases < 200:
        print("too few cases")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
