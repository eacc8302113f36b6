// The statements the web map sends its page, in their exact text forms, and
// the batches of its updates: built without a browser from a snapshot.

#include "webmap_test_support.h"

#include "model/astro/Geometry.h"
#include "model/astro/GeodeticPosition.h"
#include "model/core/Numbers.h"
#include "views/graphics/webmap/WebEngineSwitches.h"
#include "views/graphics/webmap/WebMapScript.h"
#include "views/graphics/webmap/WebMapUpdate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace webmaptest;
namespace ws = webmap_script;

namespace {

// Checks the text the web map sends its page and the calls the page makes back to the host. The
// statement tests compare whole strings. The update tests give BuildWebMapUpdate a snapshot, a set
// of inputs and a WebMapSentState, which carries what was sent from one batch to the next so that
// unchanged settings are not repeated. The host tests call methods by name on a RecordingTarget
// and check the returned code and the posted messages. The last tests check how remote debugging
// switches are taken out of flags and arguments.
bool StartsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Makes a snapshot with one satellite in it. A null style leaves the entry without an instance,
// which the update treats like a hidden satellite; otherwise a new instance is made from the
// satellite and the style.
ViewObjectSnapshot SnapshotOf(Satellite* satellite, SatelliteInstance* style)
{
    ViewObjectSnapshot snapshot;
    ViewObjectSnapshot::Entry<SatelliteInstance, Satellite> entry;
    entry.id = MakeSatelliteId(25544);
    if (style)
        entry.instance = CSharedPtr<SatelliteInstance>(new SatelliteInstance(satellite, style));
    entry.object = CSharedPtr<Satellite>(satellite);
    snapshot.satellites.push_back(entry);
    return snapshot;
}

WebMapUpdateInputs Inputs()
{
    WebMapUpdateInputs inputs;
    inputs.julianDate = kIssEpochJd;
    inputs.centerLatitudeDeg = 10;
    inputs.centerLongitudeDeg = -190; // below -180: sent plus 360
    // Alpha values run to 255 and are sent as fractions: 128 becomes 0.501961, and the footprint's
    // 51 becomes 0.2.
    inputs.gridAlpha = 128;
    inputs.terminatorAlpha = 64;
    inputs.footprintAlpha = 51;
    inputs.sunKnown = true;
    inputs.sunLatitudeDeg = 1.5;
    inputs.sunLongitudeDeg = -20.25;
    inputs.fontName = "DejaVu Sans";
    inputs.svgPaths[5] = "M -1,-1 1,1 M -1,1 1,-1";
    return inputs;
}

// The argument texts of the first call of a function in the batch, split at
// ", " outside quotes.
std::vector<std::string> Arguments(const std::string& batch, const std::string& function)
{
    // The bracket belongs to the search, so updateSatellite does not find updateSatelliteTrack. A
    // function that is not in the batch gives an empty list, as does a call whose closing bracket
    // is not found.
    const size_t at = batch.find(function + "(");
    std::vector<std::string> out;
    if (at == std::string::npos)
        return out;
    std::string current;
    char quote = 0;
    for (size_t i = at + function.size() + 1; i < batch.size(); ++i) {
        const char c = batch[i];
        // Inside quotes, commas and brackets are plain text. The quotes stay in the argument, so
        // an id reads '25544' with them, and only the kind that opened the text closes it.
        if (quote) {
            current += c;
            // An escaped character is taken together with its backslash, so the \' in 'A\'B' does
            // not end the text.
            if (c == '\\' && i + 1 < batch.size())
                current += batch[++i];
            else if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
            current += c;
        } else if (c == ')') {
            out.push_back(current);
            return out;
        } else if (c == ',' && i + 1 < batch.size() && batch[i + 1] == ' ') {
            out.push_back(current);
            current.clear();
            ++i;
        } else {
            current += c;
        }
    }
    return {};
}

} // namespace

TEST(WebMapScript, EscapesEveryTextForBothQuotes)
{
    struct Case {
        std::string in, want;
    };
    // A backslash is doubled, and the < of </script> becomes \x3c so that a name cannot end the
    // script element. U+2028 is escaped because JavaScript has treated it as a line end. The bytes
    // FF and C3 are not valid UTF-8 here and become one U+FFFD each. The NUL case gives its
    // length, 5, or the string would stop before the zero byte.
    const Case cases[] = {
        {"ISS (ZARYA)", "ISS (ZARYA)"},
        {"it's", "it\\'s"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\maps\\a.kmz", "C:\\\\maps\\\\a.kmz"},
        {"');alert(1);//", "\\');alert(1);//"},
        {"line\nbreak\r\t", "line\\nbreak\\r\\t"},
        {"</script>", "\\x3c/script>"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"K\xC3\xB6ln \xE2\x80\xA8", "K\xC3\xB6ln \\u2028"},
        {"bad \xFF\xC3", "bad \\ufffd\\ufffd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ws::EscapeJs(c.in), c.want) << c.in;
}

TEST(WebMapScript, OverlayAndSaveStatements)
{
    SymbolExtra symbol;
    symbol.text = "A'B";
    // Colours hold red in the lowest byte: 0x0000FF is sent as #ff0000. The text's 0xFF0000
    // further down goes out as 0000ff, without the leading #.
    symbol.color = 0x0000FF; // red
    symbol.latitude = 1.5;
    symbol.longitude = -2.25;
    // Radians here, degrees in the statement: pi/4 goes out as 45. Shape 3 sends 0 for the same
    // heading, shape 11 sends the angle.
    symbol.heading = std::numbers::pi / 4;
    symbol.size = 10;
    symbol.shape = 3;
    EXPECT_EQ(ws::SymbolStatement("n", symbol, "P"),
              "updateSymbol('n', '#ff0000', 'A\\'B', 1.500000, -2.250000, 0.000000, 'P', 1.000000)");
    symbol.shape = 11;
    EXPECT_EQ(ws::SymbolStatement("n", symbol, "P"),
              "updateSymbol('n', '#ff0000', 'A\\'B', 1.500000, -2.250000, 45.000000, 'P', 1.000000)");

    LineExtra line;
    line.color = 0x00FF00;
    // A point's first value is sent second: {10, 20, 0} becomes 20.000000 10.000000 and a colon.
    line.points = {{10, 20, 0}};
    EXPECT_EQ(ws::LineStatement("L", line), "") << "fewer than two points";
    line.points.push_back({11, 21, 0});
    EXPECT_EQ(ws::LineStatement("L", line), "updateLine('L', '20.000000 10.000000:21.000000 11.000000:', '#00ff00')");

    TextExtra text;
    text.text = "T";
    text.color = 0xFF0000; // blue
    text.x = 0.25;
    text.y = 0.5;
    EXPECT_EQ(ws::TextStatement("t", text), "updateText('t', 'T', '0000ff', 0.250000, 0.500000)");
    EXPECT_EQ(ws::DeleteOverlayStatement("deleteText", "x'y"), "deleteText('x\\'y')");

    // The ending picks the call and its case does not matter, so a.KMZ gives saveKMZ. /tmp/kmz
    // below has no dot before kmz and goes to saveKML.
    EXPECT_EQ(ws::SaveStatement("C:\\maps\\a.KMZ"), "saveKMZ('C:\\\\maps\\\\a.KMZ')");
    EXPECT_EQ(ws::SaveStatement("/tmp/o'rbit.kmz"), "saveKMZ('/tmp/o\\'rbit.kmz')");
    EXPECT_EQ(ws::SaveStatement("/tmp/orbit.kml"), "saveKML('/tmp/orbit.kml')");
    EXPECT_EQ(ws::SaveStatement("/tmp/kmz"), "saveKML('/tmp/kmz')");
}

TEST(WebMapUpdate, FirstAndLaterBatches)
{
    SatelliteCatalog catalog;
    Satellite* iss = AddIss(catalog);
    ASSERT_NE(iss, nullptr);
    const CSharedPtr<SatelliteInstance> style = MakeStyle({});
    const ViewObjectSnapshot snapshot = SnapshotOf(iss, style.Get());
    WebMapUpdateInputs inputs = Inputs();
    inputs.settings.showTerminator = false;
    WebMapSentState sent;

    const std::string first = BuildWebMapUpdate(snapshot, inputs, sent);
    EXPECT_TRUE(StartsWith(first, "setMinMaxZoomLevel(0, 12);setLookAt(10.000000, 170.000000);")) << first;
    EXPECT_TRUE(Contains(first, "setStyles(1, false, '#000080', false, '#007f00', false, false, '#808080', 'ROADMAP');"))
        << first;
    EXPECT_TRUE(Contains(first, "drawLonLatGrid(true, '#808080', 0.501961);")) << first;
    // The first batch sends the terminator call even when it is off; the second, with the
    // terminator still off, leaves it out.
    EXPECT_TRUE(Contains(first, "drawTerminator(false, ")) << first;
    EXPECT_TRUE(Contains(first, "updateSatellite('25544', ")) << first;
    EXPECT_TRUE(Contains(first, "updateSatelliteTrack('25544', '#e0f010', '');")) << "UNITTRACKS 0";
    EXPECT_TRUE(first.ends_with("commandEnd();"));

    const std::string second = BuildWebMapUpdate(snapshot, inputs, sent);
    EXPECT_TRUE(StartsWith(second, "setLookAt(")) << second;
    for (const char* absent : {"setMinMaxZoomLevel", "setStyles", "drawLonLatGrid", "drawTerminator"})
        EXPECT_FALSE(Contains(second, absent)) << absent;

    // Only the zoom level and the terminator change, so the styles, which carry the zoom, are sent
    // again and the grid is not.
    inputs.settings.zoomLevel = 4;
    inputs.settings.showTerminator = true;
    const std::string third = BuildWebMapUpdate(snapshot, inputs, sent);
    EXPECT_TRUE(Contains(third, "setStyles(4, ")) << third;
    EXPECT_FALSE(Contains(third, "drawLonLatGrid"));
    // The last value is a quarter of the Earth's circumference in metres: 6378.137 km * 1000 * pi
    // / 2 = 10018754.17.
    const std::string terminator =
        StrFormat("drawTerminator(true, 1.500000, -20.250000, '#ffffff', %f, %f);", 64 / 255.0,
                  6378.137 * 1000 * std::numbers::pi / 2);
    EXPECT_TRUE(Contains(third, terminator)) << third;
    // Shown at the last update: sent again even unchanged.
    EXPECT_TRUE(Contains(BuildWebMapUpdate(snapshot, inputs, sent), terminator));
    EXPECT_TRUE(Contains(terminator, "10018754.171395);"));
}

TEST(WebMapUpdate, SatelliteEdgeCases)
{
    SatelliteCatalog catalog;
    Satellite* iss = AddIss(catalog, "Q'uote \"D\" back\\slash");
    ASSERT_NE(iss, nullptr);
    WebMapSentState sent;

    // DISPLAY off and no instance both delete the satellite.
    StyleOptions hidden;
    hidden.display = false;
    const CSharedPtr<SatelliteInstance> hiddenStyle = MakeStyle(hidden);
    // Both rounds share sent, so the second shows that the delete call is repeated although the
    // first has sent it. The cast gives the null the pointer type the list needs.
    for (SatelliteInstance* style : {hiddenStyle.Get(), static_cast<SatelliteInstance*>(nullptr)}) {
        const std::string batch = BuildWebMapUpdate(SnapshotOf(iss, style), Inputs(), sent);
        EXPECT_TRUE(Contains(batch, "deleteSatellite('25544');")) << batch;
        EXPECT_FALSE(Contains(batch, "updateSatellite("));
    }

    // Two footprint elevations: two radii, the horizon's the larger.
    StyleOptions footprints;
    footprints.footprint = true;
    footprints.elevations = "0,10";
    const CSharedPtr<SatelliteInstance> footprintStyle = MakeStyle(footprints);
    const std::string batch = BuildWebMapUpdate(SnapshotOf(iss, footprintStyle.Get()), Inputs(), sent);
    const std::vector<std::string> args = Arguments(batch, "updateSatellite");
    ASSERT_EQ(args.size(), 20u) << batch;
    EXPECT_EQ(args[0], "'25544'");
    // The name is sent in double quotes, yet its apostrophe is escaped too.
    EXPECT_EQ(args[5], "\"Q\\'uote \\\"D\\\" back\\\\slash\"");
    EXPECT_EQ(args[9], "'#e0f010'");
    EXPECT_EQ(args[11], "'M -1,-1 1,1 M -1,1 1,-1'");
    EXPECT_EQ(args[13], "1");
    EXPECT_EQ(args[15], "0.2");
    EXPECT_EQ(args[19], "\"DejaVu Sans\"");
    // Takes off the two quotes. The radii stand in the order of the elevations, so the part before
    // the comma is the one for 0 degrees.
    const std::string radii = args[16].substr(1, args[16].size() - 2);
    const size_t comma = radii.find(',');
    ASSERT_NE(comma, std::string::npos) << radii;
    const double horizon = std::stod(radii.substr(0, comma)), tenDegrees = std::stod(radii.substr(comma + 1));
    EXPECT_GT(horizon, tenDegrees);
    GeodeticPosition position;
    ASSERT_TRUE(iss->GetGeodeticPosition(kIssEpochJd, position));
    // A radius is the footprint's half angle in radians times 6378137 m. It is written in whole
    // metres, hence the tolerance of 0.5.
    EXPECT_NEAR(horizon, 6378137 * FootprintHalfAngle(position.GetAltitude(), 0, false), 0.5);
    EXPECT_NEAR(std::stod(args[6]), position.GetLatitudeDeg(), 1e-5);
    EXPECT_NEAR(std::stod(args[7]), position.GetLongitudeDeg(), 1e-5);
    EXPECT_NEAR(std::stod(args[8]), position.GetAltitudeKm(), 1e-5);

    // No elevations: one radius at the horizon.
    EXPECT_EQ(FootprintRadiiText(400000, {}, false),
              StrFormat("%1.0f", 6378137 * FootprintHalfAngleAtHorizon(400000, false)));
}

TEST(WebMapUpdate, TrackListsItsPointsInOrder)
{
    SatelliteCatalog catalog;
    Satellite* iss = AddIss(catalog);
    ASSERT_NE(iss, nullptr);
    StyleOptions tracked;
    tracked.unitTracks = 1; // one period forward
    const CSharedPtr<SatelliteInstance> style = MakeStyle(tracked);
    WebMapSentState sent;
    const std::string batch = BuildWebMapUpdate(SnapshotOf(iss, style.Get()), Inputs(), sent);
    const std::vector<std::string> args = Arguments(batch, "updateSatelliteTrack");
    ASSERT_EQ(args.size(), 3u) << batch;
    const std::string track = args[2];
    GeodeticPosition start;
    ASSERT_TRUE(iss->GetGeodeticPosition(kIssEpochJd, start));
    EXPECT_TRUE(StartsWith(track, "'" + StrFormat("%1.3f %1.3f:", start.GetLatitudeDeg(), start.GetLongitudeDeg())))
        << track;
    // One period in steps of at least 0.0002 days and 0.5 % of the period.
    const size_t points = size_t(std::count(track.begin(), track.end(), ':'));
    EXPECT_GT(points, 100u);
    EXPECT_LT(points, 250u);
}

// ---- The host object ------------------------------------------------------------------------

TEST(WebMapHost, MethodNamesAreCaseSensitive)
{
    EXPECT_EQ(webmap_host::DispatchId("satellite"), 12345);
    EXPECT_EQ(webmap_host::DispatchId("loaded"), 12357);
    EXPECT_EQ(webmap_host::DispatchId("Satellite"), -1);
    EXPECT_EQ(webmap_host::InvokeByName("Satellite", {1, "S1"}), DISP_E_UNKNOWNNAME);
}

TEST(WebMapHost, CallsAnswerTheirCodes)
{
    RecordingTarget target;
    const double n = target.number;
    // 4194304 letters S and no digit: a text that starts correctly but holds no number must be
    // refused at this length too.
    const QString huge(1 << 22, QChar(u'S'));
    struct Case {
        const char* what;
        const char* name;
        QVariantList arguments;
        HRESULT want;
        size_t posts;
    };
    // S_OK with 0 posts marks a call that is accepted but posts nothing, such as a report of NaN
    // or an info that is no text. Surplus arguments are refused by loaded and resetPosition but
    // ignored by reset. The view number may be a text of digits, but not a fraction.
    const Case cases[] = {
        {"no arguments", "loaded", {}, DISP_E_BADPARAMCOUNT, 0},
        {"view number a text", "loaded", {"x"}, DISP_E_BADVARTYPE, 0},
        {"view number NaN (JSON null)", "loaded", {QVariant::fromValue(nullptr)}, DISP_E_BADVARTYPE, 0},
        {"view number fraction", "loaded", {n + 0.5}, DISP_E_BADVARTYPE, 0},
        {"no such view", "loaded", {n + 1000}, DISP_E_BADCALLEE, 0},
        {"loaded with extra", "loaded", {n, 1}, DISP_E_BADPARAMCOUNT, 0},
        {"satellite S", "satellite", {n, "S"}, DISP_E_BADVARTYPE, 0},
        {"satellite number", "satellite", {n, 25544}, DISP_E_BADVARTYPE, 0},
        {"satellite two", "satellite", {n, "S1", "S2"}, DISP_E_BADPARAMCOUNT, 0},
        {"satellite huge letters", "satellite", {n, huge}, DISP_E_BADVARTYPE, 0},
        {"reportZoom text", "reportZoom", {n, "5"}, DISP_E_BADVARTYPE, 0},
        {"reportZoom fraction", "reportZoom", {n, 2.5}, DISP_E_BADVARTYPE, 0},
        {"report one", "report", {n, 1.0}, DISP_E_BADPARAMCOUNT, 0},
        {"report NaN", "report", {n, QVariant::fromValue(nullptr), 1.0}, S_OK, 0},
        {"resetPosition extra", "resetPosition", {n, 1}, DISP_E_BADPARAMCOUNT, 0},
        {"info two", "info", {n, "a", "b"}, DISP_E_BADPARAMCOUNT, 0},
        {"info number", "info", {n, 5}, S_OK, 0},
        {"saveKML one", "saveKML", {n, "/tmp/x.kml"}, DISP_E_BADPARAMCOUNT, 0},
        {"saveKML not texts", "saveKML", {n, 1, 2}, S_OK, 0},
        {"reset anything", "reset", {n, 1, "x", QVariantMap()}, S_OK, 1},
        {"loaded", "loaded", {n}, S_OK, 1},
        {"resetPosition", "resetPosition", {n}, S_OK, 1},
        {"view number as text", "resetPosition", {QString::number(target.number)}, S_OK, 1},
    };
    for (const Case& c : cases) {
        target.posted.clear();
        EXPECT_EQ(webmap_host::InvokeByName(QString::fromLatin1(c.name), c.arguments), c.want) << c.what;
        EXPECT_EQ(target.posted.size(), c.posts) << c.what;
    }
    // 12345 is the number of satellite, so it is the false flag and not the method that is
    // refused; 12399 below belongs to no method.
    EXPECT_EQ(webmap_host::Invoke(12345, false, {n, "S1"}), DISP_E_TYPEMISMATCH) << "a property get";
    EXPECT_EQ(webmap_host::Invoke(12399, true, {n}), DISP_E_MEMBERNOTFOUND);
}

TEST(WebMapHost, PostsCarryTheirValues)
{
    RecordingTarget target;
    const double n = target.number;
    // The letter gives the kind of object and the digits its number: S25544 arrives as 0x40000000
    // | 25544. Text after the digits is dropped, so O7x is observer 7.
    ASSERT_EQ(webmap_host::InvokeByName("satellite", {n, "S25544"}), S_OK);
    ASSERT_EQ(webmap_host::InvokeByName("observer", {n, "O7x"}), S_OK);
    // 4194305 is 2^22 + 1; its low 22 bits are kept, which leaves 1.
    ASSERT_EQ(webmap_host::InvokeByName("spiceBody", {n, "B4194305"}), S_OK); // beyond 22 bits
    // Angles are brought back by whole turns: 370.5 - 360 = 10.5 and -725 + 720 = -5.
    ASSERT_EQ(webmap_host::InvokeByName("report", {n, 370.5, -725.0}), S_OK);
    ASSERT_EQ(webmap_host::InvokeByName("report", {n}), S_OK);
    ASSERT_EQ(webmap_host::InvokeByName("reportZoom", {n, 5}), S_OK);
    ASSERT_EQ(target.posted.size(), 6u);
    EXPECT_EQ(target.posted[0].message, UWM_SET_CURRENT_OBJECT);
    EXPECT_EQ(target.posted[0].wParam, WParam(0x40000000u | 25544u));
    EXPECT_EQ(target.posted[1].wParam, WParam(MakeObserverId(7)));
    EXPECT_EQ(target.posted[2].wParam, WParam(MakeSPICEBodyId(1)));
    EXPECT_EQ(target.posted[3].message, UWM_WEBMAP_MOUSE_POSITION);
    ASSERT_TRUE(target.posted[3].hasPosition && target.posted[3].position.present);
    EXPECT_DOUBLE_EQ(target.posted[3].position.latitudeDeg, 10.5);
    EXPECT_DOUBLE_EQ(target.posted[3].position.longitudeDeg, -5.0);
    ASSERT_TRUE(target.posted[4].hasPosition);
    EXPECT_FALSE(target.posted[4].position.present);
    EXPECT_EQ(target.posted[5].message, UWM_WEBMAP_ZOOM);
    EXPECT_EQ(target.posted[5].wParam, WParam(5));
}

// Track points are written without printf: the text must be printf's.
TEST(WebMapScript, TrackPointsReadAsPrintfWritesThem)
{
    // Values on which hand-written rounding easily differs from printf: -0.0 and -0.0004 both keep
    // their sign as -0.000, 0.0005 and 0.0015 lie next to a half step, and 1e-320 is below the
    // normal range of a double and reads 0.000.
    const double values[] = {0.0, -0.0, -0.0004, 0.0005, 0.0015, 2.675, -179.9995, 89.99949999, 1e-320, 123456.7891,
                             -45.12345, 0.1 + 0.2};
    for (double lat : values)
        for (double lon : {lat, -lat, 179.5}) {
            std::string track;
            ws::AppendTrackPoint(track, lat, lon);
            EXPECT_EQ(track, StrFormat("%1.3f %1.3f:", lat, lon)) << lat << " " << lon;
        }
}

// The browser's flags from the environment lose every switch that would open
// the page to remote debugging, however it is written; the rest is kept.
TEST(WebEngineSwitches, RemoteDebuggingSwitchesAreTakenOut)
{
    // A switch counts in upper or lower case, with one dash or two, and once its quotes are taken
    // away, so --remote-"debugging-pipe" is caught. Without a dash it is plain text and stays.
    // What is kept is joined by single spaces, and an argument that holds a space is put in quotes
    // as a whole.
    struct Case {
        const char* flags;
        const char* kept;
        size_t refused;
    } cases[] = {
        {"--remote-debugging-port=9222", "", 1},
        {"--disable-gpu --remote-debugging-port=9222 --no-sandbox", "--disable-gpu --no-sandbox", 1},
        {"-remote-debugging-port=1 --REMOTE-DEBUGGING-ADDRESS=0.0.0.0", "", 2},
        {"\"--remote-debugging-port=9222\"", "", 1},
        {"--remote-\"debugging-pipe\"", "", 1},
        {"--remote-allow-origins=* --auto-open-devtools-for-tabs", "", 2},
        {"--remote-debugging-socket-name=x --lang=\"en US\"", "\"--lang=en US\"", 1},
        {"--remote-debugging-targets=a  --user-agent=x", "--user-agent=x", 1},
        {"remote-debugging-port=9222", "remote-debugging-port=9222", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> refused;
        EXPECT_EQ(webengine_switches::WithoutRemoteDebugging(c.flags, &refused), c.kept) << c.flags;
        EXPECT_EQ(refused.size(), c.refused) << c.flags;
    }
}

// The program's own arguments lose the same switches, after --webEngineArgs
// (where the browser reads them) or anywhere else; the program's name and
// every other argument stay, in order.
TEST(WebEngineSwitches, RemoteDebuggingSwitchesLeaveTheArguments)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> kept;
        size_t refused;
    } cases[] = {
        {{"skyvane", "--webEngineArgs", "--remote-debugging-port=9222"}, {"skyvane", "--webEngineArgs"}, 1},
        {{"skyvane", "a.svd", "--webEngineArgs", "--disable-gpu", "-REMOTE-DEBUGGING-PIPE", "--remote-allow-origins=*",
          "--lang=de"},
         {"skyvane", "a.svd", "--webEngineArgs", "--disable-gpu", "--lang=de"},
         2},
        {{"skyvane", "--remote-debugging-port=1", "a.svd"}, {"skyvane", "a.svd"}, 1},
        {{"skyvane", "remote-debugging-port=1"}, {"skyvane", "remote-debugging-port=1"}, 0},
        // The program's name is never read as a switch.
        {{"--remote-debugging-port=2"}, {"--remote-debugging-port=2"}, 0},
        {{}, {}, 0},
    };
    for (const Case& c : cases) {
        // argv points into these strings, so storage must stay alive and unchanged while argv is
        // read.
        std::vector<std::string> storage = c.arguments;
        std::vector<char*> argv;
        for (std::string& argument : storage)
            argv.push_back(argument.data());
        // As in main, argv ends in a null pointer after argc entries. The call lowers argc, and
        // the null has to move down with it: in the first case argc goes from 3 to 2 and argv[2]
        // must be null.
        argv.push_back(nullptr);
        int argc = static_cast<int>(storage.size());
        std::vector<std::string> refused;
        webengine_switches::TakeRemoteDebuggingOutOfArguments(argc, argv.data(), &refused);
        std::vector<std::string> kept(argv.begin(), argv.begin() + argc);
        EXPECT_EQ(kept, c.kept) << testing::PrintToString(c.arguments);
        EXPECT_EQ(argv[static_cast<size_t>(argc)], nullptr);
        EXPECT_EQ(refused.size(), c.refused) << testing::PrintToString(c.arguments);
    }
}
