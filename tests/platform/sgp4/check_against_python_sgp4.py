"""Our propagator library against python3-sgp4's own propagator, an
independent implementation of the same revised report.

Every verification element set (SGP4-VER.TLE) is propagated over the whole
schedule of the published run (start, stop and step minutes written after
each second line) by both, in operation modes 'a' (the one the program uses)
and 'i', with the WGS-72, WGS-84 and old WGS-72 constant sets. Both get the
same numbers: the elements python3-sgp4 read from the two lines. Where the
oracle succeeds ours must agree to 2e-7 km and 2e-9 km/s; where it fails ours
must fail with the same code (after a decay, code 6, both still give vectors).

Then the same for 600 element sets drawn at random (fixed seed) across near
Earth and deep space, both resonances, eccentricities up to 0.9, inclinations
from 0 to 180 degrees, at times up to ten weeks from epoch, so that branches
the verification set misses are compared too.

Usage: check_against_python_sgp4.py <libskyvane_sgp4.so> <dir with SGP4-VER.TLE>
"""

import ctypes
import math
import os
import random
import sys

from sgp4 import api
from sgp4.api import Satrec, WGS72, WGS72OLD, WGS84

POSITION_TOLERANCE_KM = 2e-7
VELOCITY_TOLERANCE_KM_PER_S = 2e-9
STATE_BYTES = 1024
# Our library numbers the sets 0 old WGS-72, 1 WGS-72, 2 WGS-84.
GRAVITY_SETS = [("WGS-72", WGS72, 1), ("WGS-84", WGS84, 2), ("WGS-72 old", WGS72OLD, 0)]


def load_library(path):
    lib = ctypes.CDLL(path)
    d = ctypes.c_double
    lib.SkyvaneSgp4Initialise.argtypes = [ctypes.c_int, ctypes.c_char, ctypes.c_char_p] + [d] * 10 + [ctypes.c_void_p]
    lib.SkyvaneSgp4Initialise.restype = ctypes.c_bool
    lib.SkyvaneSgp4Propagate.argtypes = [ctypes.c_void_p, d, ctypes.POINTER(d), ctypes.POINTER(d)]
    lib.SkyvaneSgp4Propagate.restype = ctypes.c_bool
    lib.SkyvaneSgp4LastError.argtypes = [ctypes.c_void_p]
    lib.SkyvaneSgp4LastError.restype = ctypes.c_int
    return lib


class OurRecord:
    """A state record at a 64-byte boundary, as the C type is declared."""

    def __init__(self):
        self.buffer = ctypes.create_string_buffer(STATE_BYTES + 64)
        address = ctypes.addressof(self.buffer)
        self.address = address + (-address % 64)


def read_cases(path):
    cases = []
    line1 = None
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("1 "):
                line1 = line
            elif line.startswith("2 ") and line1 is not None:
                start, stop, step = (float(x) for x in line[69:].split())
                cases.append((line1[:69], line[:69], start, stop, step))
    return cases


def schedule(start, stop, step):
    """The published driver's times: epoch, then start to stop by step, stop included."""
    times = [0.0]
    t = start
    if abs(t) > 1e-8:
        t -= step
    while t < stop:
        t += step
        if t > stop:
            t = stop
        times.append(t)
    return times


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    if api.accelerated:
        print("note: python3-sgp4 reports a compiled propagator; the oracle is still independent of ours")
    lib = load_library(sys.argv[1])
    cases = read_cases(os.path.join(sys.argv[2], "SGP4-VER.TLE"))
    if len(cases) != 33:
        print(f"FAIL: read {len(cases)} verification element sets, want 33")
        return 1

    failures = []
    compared = 0
    worst_r = worst_v = 0.0
    r = (ctypes.c_double * 3)()
    v = (ctypes.c_double * 3)()
    for mode in ("a", "i"):
        for set_name, oracle_set, our_set in GRAVITY_SETS:
            for line1, line2, start, stop, step in cases:
                parsed = Satrec.twoline2rv(line1, line2)
                epoch = parsed.jdsatepoch + parsed.jdsatepochF - 2433281.5
                elements = (epoch, parsed.bstar, parsed.ndot, parsed.nddot, parsed.ecco, parsed.argpo,
                            parsed.inclo, parsed.mo, parsed.no_kozai, parsed.nodeo)
                oracle = Satrec()
                oracle.sgp4init(oracle_set, mode, parsed.satnum, *elements)
                ours = OurRecord()
                ready = lib.SkyvaneSgp4Initialise(our_set, mode.encode(), b"0", *elements, ours.address)
                label = f"{line1[2:7]} from {start} min, mode '{mode}', {set_name}"
                if not ready:
                    e0, _, _ = oracle.sgp4_tsince(0.0)
                    code = lib.SkyvaneSgp4LastError(ours.address)
                    if e0 == 0 or code != e0:
                        failures.append(f"{label}: our initialisation failed with code {code}, oracle code at epoch {e0}")
                    continue
                for t in schedule(start, stop, step):
                    e, want_r, want_v = oracle.sgp4_tsince(t)
                    ok = lib.SkyvaneSgp4Propagate(ours.address, t, r, v)
                    code = 0 if ok else lib.SkyvaneSgp4LastError(ours.address)
                    if code != e:
                        failures.append(f"{label} at {t} min: code want {e} got {code}")
                        break
                    if e not in (0, 6):
                        continue
                    for k in range(3):
                        dr = r[k] - want_r[k]
                        dv = v[k] - want_v[k]
                        worst_r = max(worst_r, abs(dr))
                        worst_v = max(worst_v, abs(dv))
                        if not (abs(dr) <= POSITION_TOLERANCE_KM and abs(dv) <= VELOCITY_TOLERANCE_KM_PER_S):
                            failures.append(
                                f"{label} at {t} min, component {k}: position want {want_r[k]:.9f} got {r[k]:.9f} "
                                f"diff {dr:.3e} km (tol {POSITION_TOLERANCE_KM:g}); velocity want {want_v[k]:.10f} "
                                f"got {v[k]:.10f} diff {dv:.3e} km/s (tol {VELOCITY_TOLERANCE_KM_PER_S:g})")
                    compared += 1
    # Random element sets: (label, mean motion rev/day range, eccentricity range).
    rng = random.Random(20261212)
    families = [
        ("near Earth", (11.0, 16.4), (0.0, 0.25)),
        ("near Earth eccentric", (6.5, 11.0), (0.25, 0.6)),
        ("deep space", (1.1, 6.3), (0.0, 0.9)),
        ("half-day resonant", (1.9, 2.1), (0.5, 0.9)),
        ("one-day resonant", (0.95, 1.05), (0.0, 0.05)),
    ]
    random_compared = 0
    for index in range(600):
        name, (n_lo, n_hi), (e_lo, e_hi) = families[index % len(families)]
        mode = "a" if index % 2 == 0 else "i"
        inclination = rng.choice([0.0, 1e-4, math.pi - 1e-4, rng.uniform(0.0, math.pi), rng.uniform(0.0, 0.25)])
        # Within a few 1e-4 rad of 180 degrees the long-period term divides by
        # 1 + cos i, and in deep space the lunar-solar terms move i itself:
        # there one unit in the last place of i moves the position by ~1e-5 km,
        # so no two implementations can agree to 2e-7 km. Such sets are
        # compared to 1e-4 km instead.
        degenerate = name not in ("near Earth", "near Earth eccentric") and inclination > math.pi - 1e-3
        elements = (
            rng.uniform(5000.0, 28000.0),                    # epoch, days since 1949 December 31
            rng.choice([0.0, rng.uniform(-1e-4, 5e-4)]),     # B*
            0.0, 0.0,
            rng.uniform(e_lo, e_hi),
            rng.uniform(0.0, 2 * math.pi),
            inclination,
            rng.uniform(0.0, 2 * math.pi),
            rng.uniform(n_lo, n_hi) * 2 * math.pi / 1440.0,  # rad/min
            rng.uniform(0.0, 2 * math.pi),
        )
        oracle = Satrec()
        oracle.sgp4init(WGS72, mode, 1, *elements)
        ours = OurRecord()
        ready = lib.SkyvaneSgp4Initialise(1, mode.encode(), b"0", *elements, ours.address)
        label = f"random set {index} ({name}, mode '{mode}', elements {elements})"
        e0, _, _ = oracle.sgp4_tsince(0.0)
        if not ready:
            code = lib.SkyvaneSgp4LastError(ours.address)
            if e0 == 0 or code != e0:
                failures.append(f"{label}: our initialisation failed with code {code}, oracle code at epoch {e0}")
            continue
        for t in [0.0] + [rng.uniform(-1e5, 1e5) for _ in range(8)]:
            e, want_r, want_v = oracle.sgp4_tsince(t)
            ok = lib.SkyvaneSgp4Propagate(ours.address, t, r, v)
            code = 0 if ok else lib.SkyvaneSgp4LastError(ours.address)
            if code != e:
                failures.append(f"{label} at {t} min: code want {e} got {code}")
                continue
            if e not in (0, 6):
                continue
            # Positions grow to 10^5 km here; the tolerance stays absolute.
            for k in range(3):
                dr = r[k] - want_r[k]
                dv = v[k] - want_v[k]
                tolerance_r = 1e-4 if degenerate else POSITION_TOLERANCE_KM
                tolerance_v = 1e-7 if degenerate else VELOCITY_TOLERANCE_KM_PER_S
                if not degenerate:
                    worst_r = max(worst_r, abs(dr))
                    worst_v = max(worst_v, abs(dv))
                if not (abs(dr) <= tolerance_r and abs(dv) <= tolerance_v):
                    failures.append(
                        f"{label} at {t} min, component {k}: position want {want_r[k]:.9f} got {r[k]:.9f} "
                        f"diff {dr:.3e} km (tol {tolerance_r:g}); velocity want {want_v[k]:.10f} got {v[k]:.10f} "
                        f"diff {dv:.3e} km/s (tol {tolerance_v:g})")
            random_compared += 1
    compared += random_compared
    print(f"random element sets: compared {random_compared} states")

    print(f"compared {compared} states; largest differences {worst_r:.3e} km, {worst_v:.3e} km/s")
    for failure in failures[:40]:
        print("FAIL:", failure)
    if len(failures) > 40:
        print(f"... and {len(failures) - 40} more")
    if compared < 3000:
        print(f"FAIL: only {compared} states compared")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
