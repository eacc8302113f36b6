"""The look angles of an element set from a site at a Julian date (UTC), for
the radar's marker test: look_angles_oracle.py's computation (python3-sgp4 in
mode 'a' with WGS-72, the IAU 1982 sidereal time, the site's east-north-up
frame on the WGS-84 ellipsoid; no refraction).

Usage: sgp4_look_angles.py <line 1> <line 2> <longitude deg> <latitude deg> <altitude m> <julian date>
Prints: elevation_deg azimuth_deg
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "python"))
from look_angles_oracle import look_angles, satrec_mode_a  # noqa: E402


def main():
    line1, line2 = sys.argv[1], sys.argv[2]
    lon, lat, alt, jd = (float(v) for v in sys.argv[3:7])
    angles = look_angles(satrec_mode_a(line1, line2), lon, lat, alt, jd)
    if angles is None:
        sys.exit("sgp4 failed")
    print("%.9f %.9f" % (angles[0], angles[1]))


if __name__ == "__main__":
    main()
