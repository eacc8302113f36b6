#!/usr/bin/python3
"""The city database generator (tools/citydata/citydata.py).

A small fixture in the GeoNames dump layout (alternative names with
duplicates, an elevation beside a DEM value, a DEM value alone, a DEM of
-9999, an unknown first-level code, a country without cities) gives
expected_Cities.xml byte for byte; the build's Cities.xml, made from Debian's
dumps, lists both Heidelbergs; two runs give the same bytes; a missing dump
fails naming it.

Environment: CITYDATA_SCRIPT, CITYDATA_FIXTURE (folder), CITYDATA_EXPECTED,
CITYDATA_BUILT (the build's Data folder).
"""

import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

SCRIPT = os.environ["CITYDATA_SCRIPT"]
FIXTURE = os.environ["CITYDATA_FIXTURE"]
EXPECTED = os.environ["CITYDATA_EXPECTED"]
BUILT = os.environ["CITYDATA_BUILT"]
DUMPS = "/usr/share/libtimezonemap/ui"


def run(source, output):
    return subprocess.run([sys.executable, SCRIPT, "--source", source, output], capture_output=True, text=True)


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


class CityDataGenerator(unittest.TestCase):
    def generate(self, source):
        folder = tempfile.mkdtemp(prefix="citydata-")
        result = run(source, folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        return folder

    def test_fixture_gives_the_expected_file_byte_for_byte(self):
        folder = self.generate(FIXTURE)
        got = read_bytes(os.path.join(folder, "Cities.xml"))
        want = read_bytes(EXPECTED)
        if got != want:
            self.fail("Cities.xml differs from the expected file:\n--- want\n%s\n--- got\n%s"
                      % (want.decode("utf-8"), got.decode("utf-8")))

    def test_notice_carries_the_attribution(self):
        folder = self.generate(FIXTURE)
        notice = read_bytes(os.path.join(folder, "Cities.NOTICE")).decode("utf-8")
        for text in ("GeoNames", "https://www.geonames.org/", "Creative Commons Attribution 4.0", "libtimezonemap-data"):
            self.assertIn(text, notice)

    def test_two_runs_give_identical_bytes(self):
        for source in (FIXTURE, DUMPS):
            with self.subTest(source=source):
                first = self.generate(source)
                second = self.generate(source)
                for name in ("Cities.xml", "Cities.NOTICE"):
                    self.assertEqual(read_bytes(os.path.join(first, name)), read_bytes(os.path.join(second, name)))

    def test_the_build_holds_what_the_dumps_give(self):
        fresh = self.generate(DUMPS)
        for name in ("Cities.xml", "Cities.NOTICE"):
            self.assertEqual(read_bytes(os.path.join(BUILT, name)), read_bytes(os.path.join(fresh, name)), name)

    def test_a_missing_dump_fails_naming_it_and_leaves_no_output(self):
        for missing in ("cities15000.txt", "admin1Codes.txt", "countryInfo.txt"):
            with self.subTest(missing=missing):
                source = tempfile.mkdtemp(prefix="citydata-src-")
                for name in ("cities15000.txt", "admin1Codes.txt", "countryInfo.txt"):
                    if name != missing:
                        with open(os.path.join(source, name), "wb") as file:
                            file.write(read_bytes(os.path.join(FIXTURE, name)))
                output = tempfile.mkdtemp(prefix="citydata-out-")
                result = run(source, output)
                self.assertEqual(result.returncode, 1)
                self.assertIn(os.path.join(source, missing), result.stderr)
                self.assertEqual(os.listdir(output), [])

    def test_a_malformed_city_line_fails_naming_file_and_line(self):
        source = tempfile.mkdtemp(prefix="citydata-src-")
        for name in ("admin1Codes.txt", "countryInfo.txt"):
            with open(os.path.join(source, name), "wb") as file:
                file.write(read_bytes(os.path.join(FIXTURE, name)))
        lines = read_bytes(os.path.join(FIXTURE, "cities15000.txt")).decode("utf-8").splitlines()
        lines[1] = lines[1].replace("49.40768", "north")
        with open(os.path.join(source, "cities15000.txt"), "w", encoding="utf-8") as file:
            file.write("\n".join(lines) + "\n")
        result = run(source, tempfile.mkdtemp(prefix="citydata-out-"))
        self.assertEqual(result.returncode, 1)
        self.assertIn(os.path.join(source, "cities15000.txt") + ":2:", result.stderr)


class BuiltCityDatabase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = ElementTree.parse(os.path.join(BUILT, "Cities.xml")).getroot()

    def find(self, name):
        found = []
        for country in self.root:
            for region in country:
                for city in region:
                    if city.get("Name") == name:
                        found.append((country.get("Name"), country.get("Code"), region.get("Name"), city))
        return found

    def test_both_heidelbergs(self):
        found = self.find("Heidelberg")
        places = {(country, code, region, city.get("Lat"), city.get("Lon")) for country, code, region, city in found}
        self.assertIn(("Germany", "DE", "Baden-Württemberg", "49.40768", "8.69079"), places)
        self.assertTrue(any(code == "ZA" and country == "South Africa" for country, code, _, _ in found), places)

    def test_every_city_has_a_position_and_names_in_sequence(self):
        count = 0
        for country in self.root:
            self.assertEqual(country.tag, "Country")
            self.assertEqual(len(country.get("Code")), 2)
            for region in country:
                for city in region:
                    count += 1
                    float(city.get("Lat"))
                    float(city.get("Lon"))
                    self.assertNotIn("AdminII", city.attrib)
                    names = [key for key in city.attrib if key.startswith("Name") and key != "Name"]
                    self.assertEqual(names, ["Name%d" % index for index in range(len(names))])
                    values = [city.get("Name")] + [city.get(key) for key in names]
                    self.assertEqual(len(values), len(set(values)), city.get("Name"))
        self.assertGreater(count, 20000)


if __name__ == "__main__":
    unittest.main(verbosity=2)
