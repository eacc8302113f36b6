"""The sub-satellite point of an element set at a Julian date (UTC), for the
altitude plot's marker test: python3-sgp4 in the AFSPC-compatible mode 'a'
with WGS-72 constants (the program's mode), the TEME position turned
Earth-fixed by the IAU 1982 Greenwich mean sidereal time (UT1 taken as UTC,
as the program does), then geodetic longitude, latitude and altitude on the
WGS-84 ellipsoid (Bowring's iteration to 1e-12 radians).

Usage: sgp4_subpoint.py <line 1> <line 2> <julian date>
Prints: longitude_deg latitude_deg altitude_km
"""

import math
import os
import sys

# The look-angle oracle's propagation and sidereal time, shared.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "python"))
from look_angles_oracle import WGS84_A_KM, WGS84_F, gmst_1982, satrec_mode_a  # noqa: E402


def main():
    line1, line2, jd = sys.argv[1], sys.argv[2], float(sys.argv[3])
    sat = satrec_mode_a(line1, line2)
    error, r, _ = sat.sgp4(math.floor(jd), jd - math.floor(jd))
    if error:
        sys.exit("sgp4 error %d" % error)
    theta = gmst_1982(jd)
    x = r[0] * math.cos(theta) + r[1] * math.sin(theta)
    y = -r[0] * math.sin(theta) + r[1] * math.cos(theta)
    z = r[2]
    e2 = WGS84_F * (2.0 - WGS84_F)
    p = math.hypot(x, y)
    lat = math.atan2(z, p * (1.0 - e2))
    for _ in range(50):
        n = WGS84_A_KM / math.sqrt(1.0 - e2 * math.sin(lat) ** 2)
        alt = p / math.cos(lat) - n
        new = math.atan2(z, p * (1.0 - e2 * n / (n + alt)))
        if abs(new - lat) < 1e-12:
            lat = new
            break
        lat = new
    n = WGS84_A_KM / math.sqrt(1.0 - e2 * math.sin(lat) ** 2)
    alt = p / math.cos(lat) - n
    print("%.9f %.9f %.6f" % (math.degrees(math.atan2(y, x)), math.degrees(lat), alt))


if __name__ == "__main__":
    main()
