// The catalogue store is held to the readers' element-set checks, and the
// revolution number stays in range whatever the counter at the epoch and the
// date asked for.

#include "test_observer_support.h"

#include "model/core/Messages.h"
#include "model/core/Notifications.h"
#include "model/core/Xml.h"
#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/SatelliteCatalog.h"

#include "data_folders.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using observer_test::RecordingSink;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The OMM attribute of the compact form with one field replaced (fields in
// the file's order: OBJECT_ID, EPOCH, MEAN_MOTION, ECCENTRICITY, INCLINATION,
// RA_OF_ASC_NODE, ARG_OF_PERICENTER, MEAN_ANOMALY, ELEMENT_SET_NO,
// REV_AT_EPOCH, BSTAR, MEAN_MOTION_DOT, MEAN_MOTION_DDOT).
std::string OmmWith(size_t field, const std::string& value)
{
    std::vector<std::string> fields = {"1998-067A", "2024-01-01T12:00:00.000000", "15.4982", "0.0006703", "51.6416",
                                       "247.463",   "130.536",  "325.029",  "999", "43000", "0.0001027", "0.00016717",
                                       "0"};
    if (field < fields.size())
        fields[field] = value;
    std::string text;
    for (const std::string& f : fields)
        text += (text.empty() ? "" : ",") + f;
    return text;
}

// Regression: the store kept element sets with NaN (only VRSN was checked)
// and saved them back. Each is left out with the readers' log line, and the
// good satellites around it load and save.
TEST(CatalogueStore, ElementSetsTheReadersRefuseAreLeftOutWithAWarning)
{
    struct Case {
        const char* what;
        size_t field;
        const char* value;
        const char* reason; // part of the log line
    };
    const Case cases[] = {
        {"mean motion nan", 2, "nan", "not finite"},
        {"inclination inf", 4, "inf", "not finite"},
        {"mean anomaly 1e400", 7, "1e400", "not finite"},
        {"eccentricity 1.5", 3, "1.5", "eccentricity"},
        {"mean motion 0", 2, "0", "mean motion"},
        {"mean motion 100", 2, "100", "mean motion 100 rev/day is above"},
        {"epoch 9999-99-99T99:99:99", 1, "9999-99-99T99:99:99", "epoch '9999-99-99T99:99:99'"},
        {"epoch 2025-02-30", 1, "2025-02-30", "epoch '2025-02-30'"},
        {"epoch empty", 1, "", "epoch ''"},
    };
    ScopedDataFolders folders("store_checks");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folders.Root() / "SatGPValues.xml";
        std::ofstream(path) << "<Satellites><ID25544 NAME=\"ISS (ZARYA)\" VRSN=\"0\" OMM=\"" << OmmWith(99, "")
                            << "\"/><ID40000 NAME=\"BROKEN\" VRSN=\"0\" OMM=\"" << OmmWith(c.field, c.value)
                            << "\"/><ID40001 NAME=\"\" VRSN=\"0\" OMM=\"" << OmmWith(c.field, c.value)
                            << "\"/></Satellites>";
        auto sink = std::make_shared<RecordingSink>();
        AttachNotificationSink(sink);
        SatelliteCatalog catalog;
        ASSERT_TRUE(catalog.LoadFrom(path.string()));
        AttachNotificationSink(nullptr);

        EXPECT_EQ(catalog.GetCount(), 1u);
        const CSharedPtr<Satellite> iss = catalog.LookupShared(25544);
        ASSERT_TRUE(iss);
        double r[3];
        EXPECT_TRUE(iss->GetPositionVelocity(iss->GetEpochJulianDate(), r, nullptr));

        std::vector<std::string> warnings;
        for (const Notification& n : sink->Take()) {
            if (n.message == UWM_LOG_MESSAGE && n.lParam == static_cast<int64_t>(MessageSeverity::Warning))
                warnings.push_back(n.text);
        }
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_NE(warnings[0].find("The element set of BROKEN (40000) was refused: "), std::string::npos)
            << warnings[0];
        EXPECT_NE(warnings[0].find(c.reason), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[1].find("The element set of 40001 was refused: "), std::string::npos) << warnings[1];

        const fs::path saved = folders.Root() / "saved.xml";
        ASSERT_TRUE(catalog.SaveTo(saved.string()));
        const std::string text = ReadText(saved);
        EXPECT_NE(text.find("ID25544"), std::string::npos) << text;
        EXPECT_EQ(text.find("ID40000"), std::string::npos) << text;
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    }
}

// The second derivative and BSTAR are taken exactly when the two-line
// exponent field can write them: on both sides of the largest size it holds
// (" 99999+9"; one double more rounds to a mantissa of 100000), at the
// decades around it and far from it, of either sign.
TEST(ElementSetChecks, TheExponentFieldsTakeExactlyWhatTheirTextCanHold)
{
    const double largest = 999994999.99999976, refused = std::nextafter(largest, DBL_MAX);
    ASSERT_EQ(FormatTwoLineExponent(largest), " 99999+9");
    ASSERT_EQ(FormatTwoLineExponent(refused), "");
    std::vector<double> sizes = {largest, refused, std::nextafter(largest, 0.0), std::nextafter(refused, DBL_MAX),
                                 999995000.0, 999994999.0, 999999999.0, 1e9, 1e8, 99999999.99999999, 1e10, 1e-9,
                                 0.5e-10, 1e-300, 4.9e-324, 0.0, 1.0, DBL_MAX};
    for (int k = 1; k <= 64; ++k) {
        sizes.push_back(std::nextafter(largest - k * 1e-7, 0.0));
        sizes.push_back(refused + k * 1e-7);
    }
    OrbitMeanElementsMessageNameId good;
    uint32_t number = 0;
    ASSERT_TRUE(ParseTwoLineElements("1 25544U 98067A   24001.50000000  .00016717  00000+0  10270-3 0  9996",
                                     "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815350430007", good,
                                     number));
    for (const double size : sizes) {
        for (const double value : {size, -size}) {
            const bool holds = !FormatTwoLineExponent(value).empty();
            for (const bool bstar : {false, true}) {
                OrbitMeanElementsMessageNameId record = good;
                (bstar ? record.bstar : record.meanMotionDdot) = value;
                std::string reason;
                IsUsableElementSet(record, &reason);
                EXPECT_EQ(reason.find("is beyond what a two-line set can hold") == std::string::npos, holds)
                    << (bstar ? "BSTAR " : "second derivative ") << std::hexfloat << value << ": " << reason;
            }
        }
    }
}

// Regression: REV_AT_EPOCH 2147483647 (which the readers accept) plus the
// revolutions since the epoch overflowed a signed int, as did a date far
// from the epoch. The count stops at the ends of its range.
TEST(RevolutionNumber, StaysInRangeAtTheCounterEndsAndFarFromTheEpoch)
{
    struct Case {
        const char* what;
        const char* revAtEpoch;
        double daysFromEpoch;
        int32_t want; // 0: an ordinary count, checked against the formula
    };
    const Case cases[] = {
        {"counter at its end, a day later", "2147483647", 1.0, INT32_MAX},
        {"counter at its end, at the epoch", "2147483647", 0.0, INT32_MAX},
        {"counter at its end, a day earlier", "2147483647", -1.0, 0},
        {"a million years later", "43000", 365.25e6, INT32_MAX},
        {"a million years earlier", "43000", -365.25e6, INT32_MIN},
        {"ten days later", "43000", 10.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrbitMeanElementsMessageNameId record(
            {{"OBJECT_NAME", "ISS"}, {"NORAD_CAT_ID", "25544"}, {"EPOCH", "2024-01-01T12:00:00.000000"},
             {"MEAN_MOTION", "15.5"}, {"ECCENTRICITY", "0.0006"}, {"INCLINATION", "51.64"},
             {"REV_AT_EPOCH", c.revAtEpoch}, {"BSTAR", "0.0001"}});
        SatelliteCatalog catalog;
        ASSERT_TRUE(catalog.UpdateFromElements(record, true, true));
        const CSharedPtr<Satellite> satellite = catalog.LookupShared(25544);
        ASSERT_TRUE(satellite);
        const double epoch = satellite->GetEpochJulianDate();
        const int32_t got = satellite->GetRevolutionNumber(epoch + c.daysFromEpoch);
        if (c.want != 0) {
            EXPECT_EQ(got, c.want);
        } else {
            const double revolutions = c.daysFromEpoch / satellite->GetPeriodDays();
            const long long want = std::stoll(c.revAtEpoch) + std::llround(revolutions);
            EXPECT_EQ(got, want) << "revolutions since the epoch " << revolutions;
        }
        std::string text;
        satellite->FormatRevolutionNumber(text, epoch + c.daysFromEpoch);
        EXPECT_EQ(text, std::to_string(got));
    }
}

} // namespace
