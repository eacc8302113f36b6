// Time conversion: str2et_c, et2utc_c and the leap-seconds model against ERFA.
#include "spice_test_support.hpp"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

class SpiceTime : public ::testing::Test {
protected:
    spicetest::Kernels kernels{{spicetest::lsk()}};

    static double et(const std::string& text)
    {
        double v = std::nan("");
        str2et_c(text.c_str(), &v);
        spicetest::expectNoFailure(text.c_str());
        return v;
    }
    static std::string utc(double e, const char* format, int prec)
    {
        char buf[64] = {};
        et2utc_c(e, format, prec, sizeof buf, buf);
        spicetest::expectNoFailure(format);
        return buf;
    }
};

std::string isoDate(int y, int m, int d, const char* clock)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%s", y, m, d, clock);
    return buf;
}

// TT - UTC is TAI - UTC (ERFA's eraDat) plus 32.184 s on every day since 1972, and
// TDB - TT follows the kernel's formula, which stays within 50 us of ERFA's series.
TEST_F(SpiceTime, LeapSecondsAndTdbMatchErfaSince1972)
{
    std::time_t now = std::time(nullptr);
    std::tm today{};
    gmtime_r(&now, &today);
    const int lastYear = today.tm_year + 1900;
    int checked = 0;
    double worstTdb = 0;
    for (int y = 1972; y <= lastYear; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= 31; ++d) {
                double djm0, djm;
                if (eraCal2jd(y, m, d, &djm0, &djm) != 0) continue;
                if (y == lastYear && (m > today.tm_mon + 1 || (m == today.tm_mon + 1 && d > today.tm_mday))) continue;
                for (const char* clock : {"00:00:00", "23:59:59"}) {
                    const double fd = clock[0] == '0' ? 0.0 : 86399.0 / 86400.0;
                    double dat;
                    ASSERT_GE(eraDat(y, m, d, fd, &dat), 0) << y << "-" << m << "-" << d;
                    const std::string text = isoDate(y, m, d, clock);
                    const double eUtc = et(text);
                    const double eTt = et(text + " TDT");
                    // Same calendar text read as UTC and as TT: their difference is TT - UTC.
                    const double ttMinusUtc = eUtc - eTt;
                    ASSERT_NEAR(ttMinusUtc, dat + 32.184, 1e-6)
                        << text << ": want " << dat + 32.184 << " s, got " << ttMinusUtc << " s, difference "
                        << ttMinusUtc - dat - 32.184 << " s";
                    // TDB - TT at that instant.
                    const double ttSeconds = (djm0 - ERFA_DJ00 + djm + fd) * 86400.0 + dat + 32.184;
                    const double tdbMinusTt = eUtc - ttSeconds;
                    const double want = eraDtdb(ERFA_DJ00, ttSeconds / 86400.0, fd, 0.0, 0.0, 0.0);
                    worstTdb = std::max(worstTdb, std::fabs(tdbMinusTt - want));
                    ASSERT_NEAR(tdbMinusTt, want, 50e-6) << text << ": TDB - TT want " << want << " s (eraDtdb), got "
                                                         << tdbMinusTt << " s, difference " << tdbMinusTt - want << " s";
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 2 * 365 * 50);
    RecordProperty("largest TDB-TT difference from eraDtdb (s)", std::to_string(worstTdb));
}

// At J2000 the kernel's TDB - TT is -7.3e-5 s; 64.184 s of TT - UTC then put
// 11:58:55.816 UTC at ET 0 within that.
TEST_F(SpiceTime, EpochOfJ2000)
{
    EXPECT_EQ(et("2000-01-01T12:00:00 TDB"), 0.0);
    EXPECT_EQ(et("JD 2451545.0 TDB"), 0.0);
    EXPECT_EQ(et("JDTDB 2451545.0"), 0.0);
    EXPECT_NEAR(et("2000-01-01T11:58:55.816"), -7.27e-5, 1e-6);
}

// UTC texts through str2et_c and back through et2utc_c, across inserted leap seconds.
TEST_F(SpiceTime, RoundTripAcrossLeapSeconds)
{
    const char* texts[] = {
        "1972-06-30T23:59:60.000", "1972-07-01T00:00:00.000", "1990-12-31T23:59:60.500",
        "2015-06-30T23:59:60.750", "2016-12-31T23:59:59.500", "2016-12-31T23:59:60.250",
        "2016-12-31T23:59:60.999", "2017-01-01T00:00:00.000", "2000-01-01T12:00:00.000",
        "1950-01-01T00:00:00.000", "2099-12-31T23:59:59.999", "2024-02-29T06:07:08.009",
    };
    for (const char* t : texts) EXPECT_EQ(utc(et(t), "ISOC", 3), t) << "round trip of " << t;
    // A leap second is a real second of elapsed time.
    EXPECT_NEAR(et("2017-01-01T00:00:00") - et("2016-12-31T23:59:59"), 2.0, 1e-6);
    EXPECT_NEAR(et("2016-01-01T00:00:00") - et("2015-12-31T23:59:59"), 1.0, 1e-6);
    // Rounding carries into the next day, through the leap second when there is one.
    EXPECT_EQ(utc(et("2016-12-31T23:59:60.9996"), "ISOC", 3), "2017-01-01T00:00:00.000");
    EXPECT_EQ(utc(et("2016-12-30T23:59:59.9996"), "ISOC", 3), "2016-12-31T00:00:00.000");
    EXPECT_EQ(utc(et("2016-12-31T23:59:59.9996"), "ISOC", 3), "2016-12-31T23:59:60.000");
}

// One instant in every output format, and every input form that names it.
TEST_F(SpiceTime, FormatsAndInputForms)
{
    const double e = et("1986-04-12T16:31:09.814");
    struct Out { const char* format; int prec; const char* want; };
    const Out outs[] = {
        {"C", 3, "1986 APR 12 16:31:09.814"},  {"D", 3, "1986-102 // 16:31:09.814"},
        {"ISOC", 3, "1986-04-12T16:31:09.814"}, {"ISOD", 3, "1986-102T16:31:09.814"},
        {"J", 7, "JD 2446533.1883080"},         {"C", 0, "1986 APR 12 16:31:10"},
        {"isoc", 1, "1986-04-12T16:31:09.8"},
    };
    for (const Out& o : outs) EXPECT_EQ(utc(e, o.format, o.prec), o.want) << "format " << o.format << " prec " << o.prec;
    const char* inputs[] = {
        "1986 APR 12 16:31:09.814", "APR 12, 1986 16:31:09.814", "12 APR 1986 16:31:09.814",
        "1986-102 // 16:31:09.814", "1986-102T16:31:09.814",      "1986-04-12 16:31:09.814",
        "1986 april 12 16:31:09.814 UTC", "JD 2446533.18830803240741", "jd 2446533.18830803240741",
    };
    for (const char* in : inputs)
        EXPECT_NEAR(et(in), e, 2e-6) << "input form '" << in << "': want " << e << ", difference " << et(in) - e << " s";
}

// The program passes "JD %f" texts and reads "J" texts with 14 decimals back.
TEST_F(SpiceTime, JulianDateTextsKeepTheirPrecision)
{
    for (double jd : {2433282.5, 2451544.999999, 2460000.123456, 2488069.5}) {
        char in[64];
        std::snprintf(in, sizeof in, "JD %f", jd);
        const std::string out = utc(et(in), "J", 14);
        double back = 0;
        ASSERT_EQ(std::sscanf(out.c_str(), "JD %lf", &back), 1) << out;
        EXPECT_NEAR(back, jd, 1e-10) << in << " came back as " << out << " (difference " << (back - jd) * 86400.0 << " s)";
    }
}

// The calendar is Julian before 1582-10-15 and Gregorian from then on.
TEST_F(SpiceTime, MixedCalendar)
{
    EXPECT_NEAR(et("1582-10-15T00:00:00 TDB") - et("1582-10-04T00:00:00 TDB"), 86400.0, 1e-6);
    // Before 1972 UTC runs 42.184 s behind TDB; a minute later is safely inside the day.
    EXPECT_EQ(utc(et("JD 2299160.5 TDB") + 60.0, "ISOC", 0).substr(0, 10), "1582-10-15");
    EXPECT_EQ(utc(et("JD 2299159.5 TDB") + 60.0, "ISOC", 0).substr(0, 10), "1582-10-04");
}

TEST_F(SpiceTime, MalformedTextsFail)
{
    const char* bad[] = {
        "2020-13-01", "2020-02-30", "2019-02-29", "2020-01-01T24:00:00", "2020-01-01T12:60:00",
        "2020-01-01T12:00:60", "2016-12-30T23:59:60", "JD abc", "JD", "hello", "2020 XYZ 01",
        "2020-01-01T12:00:00:00", "12:00:00", "2020-01-01T12:00:-1",
    };
    for (const char* t : bad) {
        double v = 123.0;
        str2et_c(t, &v);
        ASSERT_TRUE(failed_c()) << "'" << t << "' was accepted as " << v;
        EXPECT_EQ(spicetest::shortMessage(), "SPICE(UNPARSEDTIME)") << t;
        EXPECT_NE(spicetest::longMessage().find(t), std::string::npos) << spicetest::longMessage();
        EXPECT_EQ(v, 123.0) << "output changed for '" << t << "'";
        reset_c();
    }
    double v;
    str2et_c("", &v);
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(EMPTYSTRING)");
    reset_c();
    str2et_c(nullptr, &v);
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(NULLPOINTER)");
    reset_c();
    char buf[40];
    et2utc_c(0.0, "X", 3, sizeof buf, buf);
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(INVALIDTIMEFORMAT)");
    reset_c();
}

// Without a leap-seconds kernel UTC cannot be converted; TDB texts still can.
TEST(SpiceTimeWithoutLeapSeconds, FailsWithClearMessage)
{
    spicetest::quietErrors();
    reset_c();
    double v = 0;
    str2et_c("2000-01-01T12:00:00", &v);
    ASSERT_TRUE(failed_c());
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(NOLEAPSECONDS)");
    EXPECT_NE(spicetest::longMessage().find("DELTET/DELTA_AT"), std::string::npos);
    reset_c();
    char buf[40];
    et2utc_c(0.0, "C", 0, sizeof buf, buf);
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(NOLEAPSECONDS)");
    reset_c();
    str2et_c("2000-01-01T12:00:01 TDB", &v);
    EXPECT_FALSE(failed_c());
    EXPECT_EQ(v, 1.0);
    reset_c();
}

}  // namespace
