"""Where the maps put satellites and the Sun, against independent computations.

The sub-satellite point: python3-sgp4 (AFSPC mode 'a', WGS-72, as the program
propagates) in TEME, turned Earth-fixed by the IAU 1982 Greenwich mean
sidereal time (UT1 taken as UTC), then geodetic on WGS-84. The sub-solar
point: ERFA (python3-erfa): the Earth's heliocentric position (eraEpv00) as
the geocentric Sun, to the terrestrial frame by the IAU 2006/2000A matrix
(eraC2t06a, no polar motion), longitude and latitude of that direction.

Each point is projected with the projections' formulas written out here
(equirectangular, Mollweide, Robinson's table, sinusoidal) on the 1199 x 699
drawing area of the marker tests, and the program's pixel (printed by
map_oracle_dump, the pixel the marker tests find the marker's centroid at)
must lie within 1 pixel of it. The positions themselves must agree to 0.05
degrees (the Sun: 0.02 degrees; the oracle leaves out aberration, 0.006).
A grid from pole to pole, every 2.5 degrees of latitude (each row of the
Robinson table and the midpoints between them), is projected by both at full
precision and must agree to 0.001 pixel: one wrong digit in the fourth place
of a table row moves a point by a tenth of a pixel or more.

Usage: map_oracle.py <map_oracle_dump> <program folder> <pass_cases.tle>
"""

import math
import subprocess
import sys

import erfa
from sgp4.api import Satrec, WGS72

SETS = ["ISS-LIKE", "GEO-LIKE"]
POSITION_TOLERANCE_DEG = 0.05
SUN_TOLERANCE_DEG = 0.02
PIXEL_TOLERANCE = 1.0
GRID_TOLERANCE = 1e-3
GRID_POINTS = 4 * 2 * 73 * 8
WGS84_A_KM = 6378.137
WGS84_F = 1.0 / 298.257223563

# Robinson (1974), every 5 degrees: latitude, X (the parallel's length relative
# to the equator's), Y (its distance from the equator relative to the pole's).
ROBINSON = [(0, 1.0000, 0.0000), (5, 0.9986, 0.0620), (10, 0.9954, 0.1240), (15, 0.9900, 0.1860),
            (20, 0.9822, 0.2480), (25, 0.9730, 0.3100), (30, 0.9600, 0.3720), (35, 0.9427, 0.4340),
            (40, 0.9216, 0.4958), (45, 0.8962, 0.5571), (50, 0.8679, 0.6176), (55, 0.8350, 0.6769),
            (60, 0.7986, 0.7346), (65, 0.7597, 0.7903), (70, 0.7186, 0.8435), (75, 0.6732, 0.8936),
            (80, 0.6213, 0.9394), (85, 0.5722, 0.9761), (90, 0.5322, 1.0000)]


def read_sets(path):
    lines = [l.rstrip("\n") for l in open(path) if l.strip() and not l.startswith("#")]
    return {lines[i]: (lines[i + 1], lines[i + 2]) for i in range(0, len(lines) - 2, 3)}


def satrec_mode_a(line1, line2):
    p = Satrec.twoline2rv(line1, line2, WGS72)
    sat = Satrec()
    sat.sgp4init(WGS72, "a", p.satnum, p.jdsatepoch - 2433281.5 + p.jdsatepochF, p.bstar, p.ndot, p.nddot,
                 p.ecco, p.argpo, p.inclo, p.mo, p.no_kozai, p.nodeo)
    return sat


def gmst_1982(jd):
    t = (jd - 2451545.0) / 36525.0
    seconds = 67310.54841 + (876600.0 * 3600.0 + 8640184.812866) * t + 0.093104 * t * t - 6.2e-6 * t ** 3
    return math.radians((seconds % 86400.0) / 240.0)


def sub_satellite_point(sat, jd):
    error, r, _ = sat.sgp4(jd, 0.0)
    if error != 0:
        return None
    g = gmst_1982(jd)
    x = r[0] * math.cos(g) + r[1] * math.sin(g)
    y = -r[0] * math.sin(g) + r[1] * math.cos(g)
    z = r[2]
    e2 = WGS84_F * (2.0 - WGS84_F)
    p = math.hypot(x, y)
    lat = math.atan2(z, p * (1.0 - e2))
    for _ in range(10):
        n = WGS84_A_KM / math.sqrt(1.0 - e2 * math.sin(lat) ** 2)
        lat = math.atan2(z + e2 * n * math.sin(lat), p)
    return math.degrees(math.atan2(y, x)), math.degrees(lat)


def sub_solar_point(jd_utc):
    tai1, tai2 = erfa.utctai(jd_utc, 0.0)
    tt1, tt2 = erfa.taitt(tai1, tai2)
    pvh, _ = erfa.epv00(tt1, tt2)
    sun = [-c for c in pvh[0]]
    rc2t = erfa.c2t06a(tt1, tt2, jd_utc, 0.0, 0.0, 0.0)
    v = [sum(rc2t[i][k] * sun[k] for k in range(3)) for i in range(3)]
    return math.degrees(math.atan2(v[1], v[0])), math.degrees(math.atan2(v[2], math.hypot(v[0], v[1])))


def wrap_above(lon, low):
    """lon brought into (low, low + 360]."""
    while lon <= low:
        lon += 360.0
    while lon > low + 360.0:
        lon -= 360.0
    return lon


def reduce_180(a):
    while a > 180.0:
        a -= 360.0
    while a < -180.0:
        a += 360.0
    return a


def project(kind, lon, lat, c, w, h):
    # Wrapped as the layers do: into (r, r + 360] with r = c - 180 in (-180, 180], centre r + 180.
    r = wrap_above(c - 180.0, -180.0)
    lon = wrap_above(lon, r)
    c = r + 180.0
    a = lon - c
    if kind == 0:
        return w * (a + 180.0) / 360.0, h / 2 - h * lat / 180.0
    if kind == 1:
        phi = math.radians(lat)
        d = 2 * math.asin(2 * phi / math.pi)
        if -math.pi < d < math.pi:
            for _ in range(500):
                step = (math.sin(d) + d - math.pi * math.sin(phi)) / (math.cos(d) + 1)
                d -= step
                if abs(step) <= 1e-12:
                    break
        theta = d / 2
        a = reduce_180(a)
        return w * (math.cos(theta) * ((a + 180) / 360 - 0.5) + 0.5), h / 2 * (1 - math.sin(theta))
    if kind == 2:
        a = reduce_180(a)
        f = abs(lat)
        i = min(int(f / 5), 17)
        (l0, x0, y0), (l1, x1, y1) = ROBINSON[i], ROBINSON[i + 1]
        big_x = ((l1 - f) * x0 + (f - l0) * x1) / (l1 - l0)
        big_y = math.copysign(((l1 - f) * y0 + (f - l0) * y1) / (l1 - l0), lat)
        return w * (big_x * a / 360 + 0.5), h / 2 * (1 - big_y)
    return w * (math.cos(math.radians(lat)) * ((a + 180) / 360 - 0.5) + 0.5), h / 2 - h * lat / 180


def lon_difference(a, b):
    return abs(reduce_180(a - b))


def main():
    dump, folder, tle = sys.argv[1:4]
    out = subprocess.run([dump, folder, tle] + SETS, check=True, capture_output=True, text=True).stdout
    sets = read_sets(tle)
    sats = {name: satrec_mode_a(*sets[name]) for name in SETS}
    failures = []
    counts = {"SAT": 0, "PIX": 0, "GRID": 0, "SUN": 0}
    for line in out.splitlines():
        f = line.split()
        if "FAILED" in f:
            failures.append(f"program failed: {line}")
            continue
        counts[f[0]] += 1
        if f[0] == "SAT":
            name, jd, lon, lat = f[1], float(f[2]), float(f[3]), float(f[4])
            ours = sub_satellite_point(sats[name], jd)
            if ours is None:
                failures.append(f"oracle failed: {line}")
            elif lon_difference(lon, ours[0]) > POSITION_TOLERANCE_DEG or abs(lat - ours[1]) > POSITION_TOLERANCE_DEG:
                failures.append(f"{line}: oracle {ours}")
        elif f[0] == "GRID":
            kind, centre = int(f[1]), float(f[2])
            w, h, lon, lat, x, y = (float(v) for v in f[3:9])
            ex, ey = project(kind, lon, lat, centre, w, h)
            if abs(x - ex) > GRID_TOLERANCE or abs(y - ey) > GRID_TOLERANCE:
                failures.append(f"{line}: oracle ({ex:.6f}, {ey:.6f})")
        elif f[0] == "PIX":
            name, jd, kind, centre = f[1], float(f[2]), int(f[3]), float(f[4])
            w, h, x, y = (float(v) for v in f[5:9])
            ours = sub_satellite_point(sats[name], jd)
            if ours is None:
                continue
            ex, ey = project(kind, ours[0], ours[1], centre, w, h)
            if abs(x - ex) > PIXEL_TOLERANCE or abs(y - ey) > PIXEL_TOLERANCE:
                failures.append(f"{line}: oracle pixel ({ex:.2f}, {ey:.2f})")
        else:
            jd, lon, lat = float(f[1]), float(f[2]), float(f[3])
            ours = sub_solar_point(jd)
            if lon_difference(lon, ours[0]) > SUN_TOLERANCE_DEG or abs(lat - ours[1]) > SUN_TOLERANCE_DEG:
                failures.append(f"{line}: oracle {ours}")
    expected = {"SAT": 3 * len(SETS), "PIX": 3 * len(SETS) * 8, "GRID": GRID_POINTS, "SUN": 4}
    if counts != expected:
        failures.append(f"cases {counts}, expected {expected}")
    for f in failures:
        print(f)
    print(f"{sum(counts.values())} cases, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
