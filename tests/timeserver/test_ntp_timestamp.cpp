// NtpTimestamp: the day number against the engine's calendar, the era rule on
// both sides of 2036-02-07 06:28:16, milliseconds, texts, the signs of the
// arithmetic, and the 2^32 - 1 divisor against RFC 4330's 2^32.
#include "model/astro/DateTimeFormat.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/TextEncoding.h"
#include "timeserver_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using tstest::FakeClock;

// Days from 1601-01-01 (the engine's file-time origin) to 1900-01-01.
constexpr long long kDays1601To1900 = 109207;

// A Bstr holds UTF-16, so the text is turned into UTF-8 to compare it with plain literals and
// print it in a failure.
std::string Text(const Bstr& text) { return Utf16ToUtf8(text.View()); }

// One comparison of these texts covers all the fields and prints both times when they differ. The
// day of week is part of the text, so an expected time must carry the right one.
std::string Describe(const SystemTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u (dow %u)", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.milliseconds, t.dayOfWeek);
    return text;
}

TEST(NtpTimestamp, DayNumberMatchesEngineCalendarOnRandomDates1900To2100)
{
    // The fixed seed draws the same dates in each run of a build, so a failing date comes back.
    std::mt19937 rng(19000101);
    std::uniform_int_distribution<int> year(1900, 2100), month(1, 12), day(1, 31);
    int checked = 0;
    // Only dates the engine accepts are counted, so days such as 30 February do not shrink the
    // sample of 5000.
    while (checked < 5000) {
        SystemTime date = MakeSystemTime(year(rng), month(rng), day(rng));
        std::uint64_t ticks = 0;
        if (!SystemTimeToFileTime(date, ticks))
            continue;  // a day the month lacks
        // The dates are at midnight, so the division leaves whole days since 1601. The cast comes
        // before the subtraction to keep the result signed. For 1900-01-01 it gives 109207 -
        // 109207 = 0.
        const long long engineDays = static_cast<long long>(ticks / kTicksPerDayFileTime) - kDays1601To1900;
        ASSERT_EQ(NtpDayNumber(date.year, date.month, date.day), engineDays) << Describe(date);
        ++checked;
    }
    // The ends of the range and the leap-year rules.
    EXPECT_EQ(NtpDayNumber(1900, 1, 1), 0);
    // 31 days of January and 28 of February make 59; a leap day would make it 60.
    EXPECT_EQ(NtpDayNumber(1900, 3, 1), 59);  // 1900 is not a leap year
    EXPECT_EQ(NtpDayNumber(2000, 3, 1) - NtpDayNumber(2000, 2, 28), 2);  // 2000 is
    // The 201 years from 1900 to 2100 have 201 * 365 + 49 leap days = 73414 days, and the last one
    // has number 73413 because counting starts at 0.
    EXPECT_EQ(NtpDayNumber(2100, 12, 31), 73413);  // Python: (date(2100, 12, 31) - date(1900, 1, 1)).days
}

// Random times go to NTP form and back, and must come out as the engine's own calendar has them,
// to the millisecond.
TEST(NtpTimestamp, CalendarRoundTripsFrom1968To2104)
{
    std::mt19937 rng(20360207);
    // The first and last year lie only partly inside the covered span, so the draws reach both of
    // its ends; those outside are dropped below.
    std::uniform_int_distribution<int> year(1968, 2104), month(1, 12), day(1, 31), hour(0, 23), minute(0, 59),
        ms(0, 999);
    int checked = 0;
    while (checked < 5000) {
        SystemTime t = MakeSystemTime(year(rng), month(rng), day(rng), hour(rng), minute(rng), minute(rng), ms(rng));
        std::uint64_t ticks = 0;
        if (!SystemTimeToFileTime(t, ticks))
            continue;
        const NtpTimestamp ntp = NtpTimestamp::FromSystemTime(t);
        // Inside the two eras the rule covers: 1968-01-20 03:14:08 to 2104-02-26 09:42:23.
        const long long seconds = (static_cast<long long>(ticks / 10000000) - kDays1601To1900 * 86400);
        // The span is exactly 2^32 seconds long, from 2^31 up to but not including 2^32 + 2^31, so
        // each 32-bit seconds value stands for one time in it. Outside it a time would come back
        // 2^32 seconds away.
        if (seconds < 0x80000000LL || seconds >= 0x180000000LL)
            continue;
        SystemTime back = ntp.ToSystemTime();
        SystemTime want = t;
        FileTimeToSystemTime(ticks, want);  // for the day of week
        EXPECT_EQ(Describe(back), Describe(want));
        ++checked;
    }
}

// Seconds with the top bit set count from 1900; with the top bit clear, 2^32 is added first. The
// cases sit on both edges of each half: 0x80000000 is the earliest time and 0x7FFFFFFF the latest.
TEST(NtpTimestamp, EraRuleOnBothSidesOf2036)
{
    struct Case {
        std::uint32_t seconds;
        SystemTime time;
        // Counted from Sunday = 0, so 4 is the Thursday of 1970-01-01. It is kept apart from the
        // time because the calls below pass no day of week.
        int dayOfWeek;
    } cases[] = {
        {0x83AA7E80u, MakeSystemTime(1970, 1, 1), 4},
        {0x80000000u, MakeSystemTime(1968, 1, 20, 3, 14, 8), 6},
        {0xFFFFFFFFu, MakeSystemTime(2036, 2, 7, 6, 28, 15), 4},
        {0x00000000u, MakeSystemTime(2036, 2, 7, 6, 28, 16), 4},  // era 1, not 1900-01-01
        {0x00000001u, MakeSystemTime(2036, 2, 7, 6, 28, 17), 4},
        {0x7FFFFFFFu, MakeSystemTime(2104, 2, 26, 9, 42, 23), 2},
    };
    for (const Case& c : cases) {
        SystemTime want = c.time;
        want.dayOfWeek = static_cast<uint16_t>(c.dayOfWeek);
        EXPECT_EQ(Describe(NtpTimestamp::FromParts(c.seconds, 0).ToSystemTime()), Describe(want))
            << std::hex << c.seconds;
        // And the calendar time writes the same 32-bit seconds (kept modulo 2^32).
        EXPECT_EQ(NtpTimestamp::FromSystemTime(c.time).Seconds(), c.seconds) << Describe(c.time);
    }
}

// The fraction is rounded to the nearest millisecond, not cut: 250 * 4294967 is just under 250 ms
// and would otherwise read as 249. The two values around 999.5 ms also fix the divisor, since
// 0.9995 * (2^32 - 1) is 4292819811.35 and lies between them; with 2^32 the second one would still
// give 999.
TEST(NtpTimestamp, MillisecondsFromTheFraction)
{
    struct Case {
        std::uint32_t fraction;
        int second;
        int milliseconds;
    } cases[] = {
        {0x00000000u, 0, 0},
        {0x80000000u, 0, 500},                  // one half
        {250u * 4294967u, 0, 250},              // milliseconds * 4294967 reads back
        {999u * 4294967u, 0, 999},
        {4292819811u, 0, 999},                  // just below 999.5 ms
        {4292819812u, 1, 0},                    // rounds to 1000: carries into the next second
        {0xFFFFFFFFu, 1, 0},
    };
    for (const Case& c : cases) {
        // The base is 1970-01-01 00:00:00, so a second of 1 can only come from the carry.
        const SystemTime t = NtpTimestamp::FromParts(0x83AA7E80u, c.fraction).ToSystemTime();
        EXPECT_EQ(t.second, c.second) << std::hex << c.fraction;
        EXPECT_EQ(t.milliseconds, c.milliseconds) << std::hex << c.fraction;
    }
    // A carry that crosses midnight and the year.
    const SystemTime newYear = NtpTimestamp::FromParts(0x83AA7E7Fu, 0xFFFFFFFFu).ToSystemTime();
    // The seconds value is the last one of 1969, so rounding up to 1000 ms must move the minute,
    // hour, day, month and year as well.
    EXPECT_EQ(Describe(newYear), Describe([] {
                  SystemTime t = MakeSystemTime(1970, 1, 1);
                  t.dayOfWeek = 4;
                  return t;
              }()));
}

TEST(NtpTimestamp, NowOfAFixedTimeAndTheWireBytes)
{
    FakeClock clock({tstest::TestTime()});
    const NtpTimestamp now = NtpTimestamp::Now(clock);
    // The high half is the seconds. The low half, 0x3FFFFFB6, is 1073741750 = 250 * 4294967, a
    // little less than the exact quarter 0x40000000.
    EXPECT_EQ(now.Value(), 0xE9DCAD403FFFFFB6ull);
    std::uint8_t bytes[8];
    now.ToNetwork(bytes);
    // The bytes go out with the highest first, whatever the byte order of the machine.
    const std::uint8_t want[8] = {0xE9, 0xDC, 0xAD, 0x40, 0x3F, 0xFF, 0xFF, 0xB6};
    EXPECT_EQ(0, std::memcmp(bytes, want, 8));
    // Reads the hand-written bytes, not the ones just produced, so that an error made in both
    // directions cannot cancel out.
    EXPECT_EQ(NtpTimestamp::FromNetwork(want), now);
}

TEST(NtpTimestamp, NowKeepsThePartBelowTheMillisecond)
{
    class SubMillisecondClock final : public Clock {
    public:
        // The second member is the part below the millisecond in nanoseconds: 999999 is one short
        // of a full millisecond.
        ClockReading Now() const override { return {tstest::TestTime(), 999999}; }
        int SetUtc(const SystemTime&) override { return 0; }
    } clock;
    const NtpTimestamp now = NtpTimestamp::Now(clock);
    EXPECT_EQ(now.Seconds(), 0xE9DCAD40u);
    // 250.999999 ms: more than 250 ms, less than 251 ms.
    EXPECT_GT(now.Fraction(), 250u * 4294967u);
    // The bound is 1078036717. Scaling 250.999999 ms straight by 2^32 would give about 1078036787
    // and fail, so the small part has to use the same 4294967 units per millisecond as the whole
    // ones.
    EXPECT_LT(now.Fraction(), 251u * 4294967u);
    // Reading back rounds to the nearest millisecond, so 250.999999 shows as 251.
    EXPECT_EQ(now.ToSystemTime().milliseconds, 251);
}

// Differs from the default formatter in field order, separators and the unpadded hour, which shows
// that Format takes its date and time from the formatter it is given.
class SlashFormatter final : public DateTimeFormatter {
public:
    bool FormatShortDate(const SystemTime& t, std::string& text) const override
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%02u/%02u/%04u", t.day, t.month, t.year);
        text = buffer;
        return true;
    }
    bool FormatTime24(const SystemTime& t, std::string& text) const override
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%u.%02u.%02u", t.hour, t.minute, t.second);
        text = buffer;
        return true;
    }
    // The picture functions report failure; the texts expected below need just the short date and
    // the 24-hour time.
    bool FormatDatePicture(const SystemTime&, std::string_view, std::string&) const override { return false; }
    bool FormatTimePicture(const SystemTime&, std::string_view, std::string&) const override { return false; }
    bool UtcToLocal(const SystemTime& utc, SystemTime& local) const override
    {
        local = utc;
        return true;
    }
};

TEST(NtpTimestamp, FormatShowsTheUtcTimeInTheUsersFormats)
{
    const NtpTimestamp epoch = NtpTimestamp::FromParts(0x83AA7E80u, 0);
    EXPECT_EQ(Text(epoch.Format(DefaultDateTimeFormatter())), "1970-01-01 00:00:00.000");
    EXPECT_EQ(Text(epoch.Format(SlashFormatter())), "01/01/1970 0.00.00.000");
    EXPECT_EQ(Text(NtpTimestamp(0xE9DCAD403FFFFFB6ull).Format(DefaultDateTimeFormatter())),
              "2024-05-01 12:00:00.250");
    EXPECT_EQ(Text(NtpTimestamp::FromParts(0xE9DCAD40u, 0x80000000u).Format(SlashFormatter())),
              "01/05/2024 12.00.00.500");
}

TEST(NtpTimestamp, SecondsSinceSigns)
{
    const NtpTimestamp base = NtpTimestamp::FromParts(0xE9DCAD40u, 0);
    // Half of the 2^32 range divided by 2^32 - 1 is slightly more than 0.5, so the expected value
    // is computed instead of written as 1.5.
    const double oneAndAHalf = 1.0 + 2147483648.0 / 4294967295.0;  // the divisor is 2^32 - 1
    struct Case {
        NtpTimestamp a, b;
        double want;
    } cases[] = {
        {NtpTimestamp::FromParts(0xE9DCAD41u, 0x80000000u), base, oneAndAHalf},
        {base, NtpTimestamp::FromParts(0xE9DCAD41u, 0x80000000u), -oneAndAHalf},
        {base, base, 0.0},
        {NtpTimestamp::FromParts(0xE9DCAD40u, 1u), base, 1.0 / 4294967295.0},
        {base, NtpTimestamp::FromParts(0xE9DCAD40u - 10000000u, 0), 10000000.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.a.SecondsSince(c.b), c.want);
        // Swapping the two times must flip the sign alone, so the difference has to be taken as
        // signed.
        EXPECT_DOUBLE_EQ(c.b.SecondsSince(c.a), -c.want);
    }
}

// The magnitude is cut to whole fraction units before the sign is applied: 0.5 * 4294967295 =
// 2147483647.5 becomes 2147483647. For -2.5, going back from 100 by 2 seconds and 2147483647 units
// leaves 97 seconds and 2^32 - 2147483647 = 2147483649 units. 1e-10 s is 0.43 units and adds
// nothing.
TEST(NtpTimestamp, AddSecondsSignsAndParts)
{
    struct Case {
        double seconds;
        std::uint32_t wantSeconds;
        std::uint32_t wantFraction;
    } cases[] = {
        {2.5, 102, 2147483647u},   // 0.5 * (2^32 - 1), truncated
        {-2.5, 97, 2147483649u},   // 100 - 2 - 0.5 * (2^32 - 1)
        {0.0, 100, 0},
        {-0.0, 100, 0},
        {1e-10, 100, 0},           // below one fraction unit
        {-1.0, 99, 0},
    };
    for (const Case& c : cases) {
        // AddSeconds changes the object it is called on, so each case starts from a new one.
        NtpTimestamp t = NtpTimestamp::FromParts(100, 0);
        t.AddSeconds(c.seconds);
        EXPECT_EQ(t.Seconds(), c.wantSeconds) << c.seconds;
        EXPECT_EQ(t.Fraction(), c.wantFraction) << c.seconds;
    }
    // Adding and then taking away returns to within one fraction unit.
    NtpTimestamp t = NtpTimestamp(0xE9DCAD403FFFFFB6ull);
    t.AddSeconds(-1.5).AddSeconds(1.5);
    // The unsigned difference wraps when the result is one unit low; as a signed number it is then
    // -1, and its absolute value passes.
    EXPECT_LE(std::llabs(static_cast<long long>(t.Value() - 0xE9DCAD403FFFFFB6ull)), 1);
    // A value that is not finite changes nothing.
    NtpTimestamp same = NtpTimestamp(12345);
    // Turning NaN or infinity into an integer is undefined in C++, so such values have to be
    // caught before the conversion.
    same.AddSeconds(std::nan(""));
    same.AddSeconds(INFINITY);
    EXPECT_EQ(same.Value(), 12345u);
}

TEST(NtpTimestamp, DivisorStaysWithinOneMicrosecondOfRfc4330)
{
    // RFC 4330 reads a 64-bit difference as (signed value) / 2^32 seconds.
    std::mt19937_64 rng(4330);
    std::uniform_int_distribution<std::uint64_t> fraction(0, 0xFFFFFFFFu);
    std::uniform_int_distribution<std::uint64_t> seconds(0, 10000000);
    double worst = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t a = (std::uint64_t{0xE9DCAD40u} << 32) | fraction(rng);
        // The second time is never earlier than the first, and at most about 10000001 s later,
        // which still fits the 32-bit seconds without wrapping.
        const std::uint64_t b = a + ((seconds(rng) << 32) | fraction(rng));
        const double ours = NtpTimestamp(b).SecondsSince(NtpTimestamp(a));
        const double rfc = static_cast<double>(static_cast<std::int64_t>(b - a)) / 4294967296.0;
        worst = std::max(worst, std::fabs(ours - rfc));
    }
    // The divisors differ by less than 2.4e-10 s over a full fraction, and a double near 10000000
    // has steps of about 1.9e-9, so the limit leaves ample room.
    EXPECT_LT(worst, 1e-6) << "worst difference " << worst << " s";
}

}  // namespace
