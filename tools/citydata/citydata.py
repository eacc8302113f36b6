#!/usr/bin/python3
"""citydata: the city database Data/Cities.xml and its Data/Cities.NOTICE.

Made at build time from the GeoNames dumps that Debian's libtimezonemap-data
ships (cities15000.txt, admin1Codes.txt, countryInfo.txt; CC BY 4.0,
geonames.org), without the network.

Output layout (what the observer editor's city search reads):

  <Cities>
    <Country Name="Germany" Code="DE">
      <Region Name="Baden-Württemberg">
        <City Name="Heidelberg" Name0=".." Lat="49.40768" Lon="8.69079" Ele="115"/>

One Country per country that has cities, one Region per first-level
division (its name from admin1Codes by "country.code", an empty name for a
code the list lacks), one City per city: Name, then Name0, Name1, ... (the
ASCII name when it differs, then the alternative names, each name once and
never the primary name again), Lat and Lon as the dump writes them, Ele from
the elevation, else from the DEM unless that is -9999, else left out.
Countries, regions and cities are in name order (ties by code, then by the
GeoNames id), so every run on the same input gives the same bytes.

Usage: citydata.py [--source DIR] OUTPUT_FOLDER
A missing or malformed input stops the run naming the file (exit status 1);
the outputs are replaced only when everything was read.
"""

import os
import sys

DEFAULT_SOURCE = "/usr/share/libtimezonemap/ui"
PACKAGE = "libtimezonemap-data"
CITIES = "cities15000.txt"
ADMIN1 = "admin1Codes.txt"
COUNTRIES = "countryInfo.txt"

NOTICE = """Cities.xml: the city database of the observer editor's "Search" page.

Made from the GeoNames data dumps cities15000.txt, admin1Codes.txt and
countryInfo.txt as Debian's libtimezonemap-data package ships them
(/usr/share/libtimezonemap/ui/). GeoNames (https://www.geonames.org/) licenses
its data under the Creative Commons Attribution 4.0 License
(https://creativecommons.org/licenses/by/4.0/). The data are given as is,
without warranty.

Changes: only the cities' names, alternative names, positions and elevations
are kept, grouped by country and first-level administrative division, and
written as XML.
"""

# Columns of the GeoNames "geoname" table (readme.txt of the dumps).
COL_ID, COL_NAME, COL_ASCII, COL_ALTERNATES, COL_LAT, COL_LON = 0, 1, 2, 3, 4, 5
COL_COUNTRY, COL_ADMIN1, COL_ELEVATION, COL_DEM = 8, 10, 15, 16
CITY_COLUMNS = 19
NO_DEM = "-9999"


class InputError(Exception):
    pass


def read_lines(path):
    if not os.path.isfile(path):
        raise InputError(f"{path}: missing (Debian package {PACKAGE})")
    try:
        with open(path, encoding="utf-8", newline="") as source:
            text = source.read()
    except (OSError, UnicodeDecodeError) as error:
        raise InputError(f"{path}: cannot be read: {error}")
    for number, line in enumerate(text.split("\n"), start=1):
        line = line.rstrip("\r")
        if line:
            yield number, line


def read_countries(path):
    names = {}
    for number, line in read_lines(path):
        if line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) < 5 or len(fields[0]) != 2 or not fields[4]:
            raise InputError(f"{path}:{number}: not a country line")
        names[fields[0]] = fields[4]
    if not names:
        raise InputError(f"{path}: no countries")
    return names


def read_admin1(path):
    names = {}
    for number, line in read_lines(path):
        fields = line.split("\t")
        if len(fields) < 2 or "." not in fields[0]:
            raise InputError(f"{path}:{number}: not a division line")
        names[fields[0]] = fields[1]
    return names


def whole_number(text):
    text = text.strip()
    digits = text[1:] if text.startswith("-") else text
    return text if digits.isdigit() else None


def is_coordinate(text, limit):
    try:
        value = float(text)
    except ValueError:
        return False
    return -limit <= value <= limit


def elevation_of(fields):
    elevation = whole_number(fields[COL_ELEVATION])
    if elevation is not None:
        return str(int(elevation))
    dem = whole_number(fields[COL_DEM])
    if dem is not None and int(dem) != int(NO_DEM):
        return str(int(dem))
    return None


def alternative_names(fields):
    name = fields[COL_NAME]
    seen = {name}
    names = []
    for candidate in [fields[COL_ASCII]] + fields[COL_ALTERNATES].split(","):
        if candidate and candidate not in seen:
            seen.add(candidate)
            names.append(candidate)
    return names


def read_cities(path):
    cities = []
    for number, line in read_lines(path):
        fields = line.split("\t")
        if len(fields) != CITY_COLUMNS:
            raise InputError(f"{path}:{number}: {len(fields)} columns instead of {CITY_COLUMNS}")
        if not fields[COL_NAME] or len(fields[COL_COUNTRY]) != 2:
            raise InputError(f"{path}:{number}: a city without name or country code")
        if not is_coordinate(fields[COL_LAT], 90.0) or not is_coordinate(fields[COL_LON], 180.0):
            raise InputError(f"{path}:{number}: latitude or longitude is not a number in range")
        if not fields[COL_ID].isdigit():
            raise InputError(f"{path}:{number}: the GeoNames id is not a number")
        cities.append(fields)
    if not cities:
        raise InputError(f"{path}: no cities")
    return cities


def name_key(name):
    # Case-folded first so "de" and "De" stand together; the plain text
    # breaks the tie, so the order never depends on the input's order.
    return (name.casefold(), name)


def escape(text):
    out = []
    for char in text:
        code = ord(char)
        if char == "&":
            out.append("&amp;")
        elif char == "<":
            out.append("&lt;")
        elif char == ">":
            out.append("&gt;")
        elif char == '"':
            out.append("&quot;")
        elif char in "\t\n\r":
            # Kept as references: a parser normalises them to blanks otherwise.
            out.append(f"&#{code};")
        elif code < 0x20 or code in (0xFFFE, 0xFFFF) or 0xD800 <= code <= 0xDFFF:
            continue  # not allowed in XML 1.0
        else:
            out.append(char)
    return "".join(out)


def attribute(name, value):
    return f' {name}="{escape(value)}"'


def build_document(countries, admin1, cities):
    tree = {}
    for fields in cities:
        code = fields[COL_COUNTRY]
        region = admin1.get(f"{code}.{fields[COL_ADMIN1]}", "")
        tree.setdefault(code, {}).setdefault(region, []).append(fields)

    def country_name(code):
        # A code the country list lacks keeps its cities under the code.
        return countries.get(code, code)

    out = ['<?xml version="1.0" encoding="UTF-8"?>\n', "<Cities>\n"]
    for code in sorted(tree, key=lambda c: (name_key(country_name(c)), c)):
        out.append(f"\t<Country{attribute('Name', country_name(code))}{attribute('Code', code)}>\n")
        regions = tree[code]
        for region in sorted(regions, key=name_key):
            out.append(f"\t\t<Region{attribute('Name', region)}>\n")
            for fields in sorted(regions[region], key=lambda f: (name_key(f[COL_NAME]), int(f[COL_ID]))):
                line = ["\t\t\t<City", attribute("Name", fields[COL_NAME])]
                for index, alternative in enumerate(alternative_names(fields)):
                    line.append(attribute(f"Name{index}", alternative))
                line.append(attribute("Lat", fields[COL_LAT]))
                line.append(attribute("Lon", fields[COL_LON]))
                elevation = elevation_of(fields)
                if elevation is not None:
                    line.append(attribute("Ele", elevation))
                line.append("/>\n")
                out.append("".join(line))
            out.append("\t\t</Region>\n")
        out.append("\t</Country>\n")
    out.append("</Cities>\n")
    return "".join(out).encode("utf-8")


def write_replacing(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as target:
        target.write(data)
    os.replace(temporary, path)


def main(argv):
    source = DEFAULT_SOURCE
    args = argv[1:]
    if len(args) == 3 and args[0] == "--source":
        source, args = args[1], args[2:]
    if len(args) != 1:
        print("usage: citydata.py [--source DIR] OUTPUT_FOLDER", file=sys.stderr)
        return 2
    output = args[0]
    try:
        countries = read_countries(os.path.join(source, COUNTRIES))
        admin1 = read_admin1(os.path.join(source, ADMIN1))
        cities = read_cities(os.path.join(source, CITIES))
    except InputError as error:
        print(f"citydata: {error}", file=sys.stderr)
        return 1
    document = build_document(countries, admin1, cities)
    os.makedirs(output, exist_ok=True)
    write_replacing(os.path.join(output, "Cities.xml"), document)
    write_replacing(os.path.join(output, "Cities.NOTICE"), NOTICE.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
