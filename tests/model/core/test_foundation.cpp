// The engine's edges: counting, identifiers, numbers, the string table,
// notifications, the profile store and the paths module.

#include "model/core/Notifications.h"
#include "model/core/EditNumbers.h"
#include "model/core/HostNames.h"
#include "model/core/Numbers.h"
#include "model/core/ObjectId.h"
#include "model/core/Paths.h"
#include "model/core/ProfileStore.h"
#include "model/core/Report.h"
#include "model/core/SmartPtr.h"
#include "model/core/StringTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <random>
#include <string_view>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Reports its own destruction through an int that lives outside the object, so a test can still
// read the result once the object is gone. That int has to outlive every Counted that points at
// it.
struct Counted : CSmartPtr {
    explicit Counted(int* destroyed) : destroyed_(destroyed) {}
    ~Counted() override { ++*destroyed_; }
    int* destroyed_;
};

TEST(SmartPtr, ReferenceAndLockKeepTheObjectAliveInEitherOrder)
{
    // A reference and a lock each keep the object alive on their own. Both release orders run,
    // because the object has to go with whichever is released last, and only then.
    for (bool lockFirst : {true, false}) {
        int destroyed = 0;
        auto* object = new Counted(&destroyed);
        // A new object starts with a count of 0, so this brings it to 1 and the Release below
        // returns it to 0.
        object->AddRef();
        object->AddLock();
        if (lockFirst) {
            // ReleaseLock answers whether it destroyed the object: false here because the
            // reference remains, true in the other branch where the lock was the last thing
            // holding it.
            EXPECT_FALSE(object->ReleaseLock());
            EXPECT_EQ(destroyed, 0);
            object->Release();
        } else {
            // The count reaches 0 but the lock is still held, so the object must survive a Release
            // that returns 0.
            EXPECT_EQ(object->Release(), 0);
            EXPECT_EQ(destroyed, 0);
            EXPECT_TRUE(object->ReleaseLock());
        }
        // The object pointer dangles from here on, so only the outside counter may be looked at.
        EXPECT_EQ(destroyed, 1) << "lockFirst=" << lockFirst;
    }
}

TEST(SmartPtr, ReleaseAtZeroWithoutLockDestroys)
{
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    // Nobody took a reference, so the count goes from 0 to -1. The object is destroyed as well,
    // which means the result has to be a value saved before the deletion.
    EXPECT_EQ(object->Release(), -1);
    EXPECT_EQ(destroyed, 1);
}

TEST(SmartPtr, MarkDeletedFreesNothing)
{
    int destroyed = 0;
    CSharedPtr<Counted> holder(new Counted(&destroyed));
    // Marking only sets a state that IsDeleted reads. The memory stays with the reference holders,
    // and the Reset below is what frees it.
    holder->MarkDeleted();
    EXPECT_TRUE(holder->IsDeleted());
    EXPECT_EQ(destroyed, 0);
    holder.Reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedPtr, CopiesAssignmentsAndSelfAssignmentCountCorrectly)
{
    int destroyed = 0;
    {
        CSharedPtr<Counted> a(new Counted(&destroyed));
        CSharedPtr<Counted> b = a;
        EXPECT_EQ(a->GetRefCount(), 2);
        b = a; // same object: must not drop to zero in between
        EXPECT_EQ(a->GetRefCount(), 2);
        b = b;
        EXPECT_EQ(a->GetRefCount(), 2);
        // A move hands over b's reference without counting: a and c now make up the 2, and b is
        // empty.
        CSharedPtr<Counted> c(std::move(b));
        EXPECT_FALSE(b);
        EXPECT_EQ(a->GetRefCount(), 2);
        // The raw pointer's object gets its first reference from c, while c's old reference to the
        // first object is dropped, so a is left as the only owner with a count of 1.
        c = new Counted(&destroyed);
        EXPECT_EQ(a->GetRefCount(), 1);
    }
    // Leaving the scope released a and c, which held one object each: two objects, two
    // destructions.
    EXPECT_EQ(destroyed, 2);
}

TEST(SharedPtr, ReferencesFromManyThreadsDestroyExactlyOnce)
{
    // A plain int is enough although threads are involved: root keeps a reference throughout, so
    // the destructor runs on this thread, after the joins.
    int destroyed = 0;
    CSharedPtr<Counted> root(new Counted(&destroyed));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([copy = root] {
            // Eight threads doing 20000 pairs of add and release make 160000 pairs on one count. A
            // count that was not atomic could lose updates and end too high or too low.
            for (int i = 0; i < 20000; ++i) {
                CSharedPtr<Counted> local = copy;
                local.Reset();
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Only root may be left: each thread's captured copy has to be released along with its locals.
    EXPECT_EQ(root->GetRefCount(), 1);
    root.Reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(ObjectId, Helpers)
{
    // The top two bits hold the kind and the low bits the index: 25544 is 0x63C8, and the
    // satellite kind 01 adds 0x40000000.
    EXPECT_EQ(MakeSatelliteId(25544), 0x400063C8u);
    EXPECT_EQ(GetIdIndex(MakeSatelliteId(25544)), 25544u);
    EXPECT_EQ(GetIdSubIndex(MakeSatelliteId(25544)), 0u);
    // Bit 22 of the number does not fit the index and is cut off, so 0x400001 becomes index 1 and
    // cannot spill into the bits above it.
    EXPECT_EQ(MakeObserverId(0x400001), 0x80000001u);
    EXPECT_EQ(MakeSPICEBodyId(301), 0xC000012Du);

    // The sub-index has bits of its own: setting it to 7 leaves index 5 alone, and clearing it
    // gives back the very id it started from.
    const ObjectId withSub = SetIdSubIndex(MakeSatelliteId(5), 7);
    EXPECT_EQ(GetIdSubIndex(withSub), 7u);
    EXPECT_EQ(GetIdIndex(withSub), 5u);
    EXPECT_EQ(ClearIdSubIndex(withSub), MakeSatelliteId(5));

    struct Case {
        ObjectId id;
        // Trackable holds for satellites and bodies but not for observers, so it is more than a
        // test for a valid kind.
        bool satellite, observer, body, trackable;
    };
    const Case cases[] = {
        {kNoObjectId, false, false, false, false}, // kind bits read 11 but it names nothing
        {5, false, false, false, false},           // kind 00
        {MakeSatelliteId(1), true, false, false, true},
        {MakeObserverId(1), false, true, false, false},
        {MakeSPICEBodyId(10), false, false, true, true},
    };
    for (const Case& c : cases) {
        // Ids are printed in hexadecimal on failure, where the kind can be read from the first
        // digit.
        EXPECT_EQ(IsSatelliteId(c.id), c.satellite) << std::hex << c.id;
        EXPECT_EQ(IsObserverId(c.id), c.observer) << std::hex << c.id;
        EXPECT_EQ(IsSPICEBodyId(c.id), c.body) << std::hex << c.id;
        EXPECT_EQ(IsTrackableId(c.id), c.trackable) << std::hex << c.id;
    }
    EXPECT_STREQ(ClipboardFormatName(ClipboardFormat::Satellite), "SATELLITE");
    EXPECT_STREQ(ClipboardFormatName(ClipboardFormat::HorizonMask), "HORIZON_MASK");
}

// Runs a body with a comma-decimal locale set for the whole process, as the
// user-interface layer may do; restores "C" afterwards.
template <typename Body>
void UnderCommaLocale(Body body)
{
    // setlocale returns null when the system lacks the locale. The test is then skipped, since
    // running the body under "C" would prove nothing.
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!set)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (tools/install-deps.sh generates it)";
    char probe[16];
    // The C library's own snprintf follows the process locale, so it shows whether the comma is
    // really in force before the body relies on it.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale must really use a decimal comma";
    body();
    std::setlocale(LC_ALL, "C");
}

TEST(Numbers, IgnoreTheProcessLocale)
{
    UnderCommaLocale([] {
        EXPECT_EQ(StrFormat("%.3f|%g|%e", 1.25, 0.5, 1234.5), "1.250|0.5|1.234500e+03");
        EXPECT_EQ(FormatDoubleG6(3.14159265), "3.14159");
        // 0.1 has no exact binary form, yet the text is the short one that reads back to the same
        // double, not a fixed 17 digits.
        EXPECT_EQ(FormatDoubleExact(0.1), "0.1");
        EXPECT_DOUBLE_EQ(CStrToD("2.5e3"), 2500.0);
        double value = 0;
        // Blanks on both sides are allowed. The comma text below is refused even though the
        // process locale would accept it as a number.
        EXPECT_TRUE(ParseDouble(" 51.6416 ", value));
        EXPECT_DOUBLE_EQ(value, 51.6416);
        EXPECT_FALSE(ParseDouble("51,6416", value));
    });
}

TEST(Numbers, ParsersAcceptOnlyWholeFiniteNumbers)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1", true, 1},       {"-0.5", true, -0.5}, {"+7e2", true, 700}, {"", false, 0},   {"  ", false, 0},
        {"1.2.3", false, 0}, {"nan", false, 0},    {"inf", false, 0},   {"1e999", false, 0}, {"12abc", false, 0},
    };
    for (const Case& c : cases) {
        // The start value -123 is no expected result, so finding it afterwards shows that a
        // refused text leaves the output untouched.
        double value = -123;
        EXPECT_EQ(ParseDouble(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -123) << c.text;
    }
    int number = 9;
    EXPECT_TRUE(ParseInt("-42", number));
    EXPECT_EQ(number, -42);
    // The text is too large for an int. This refusal and the next one must both keep the -42
    // stored by the earlier success.
    EXPECT_FALSE(ParseInt("99999999999", number));
    EXPECT_FALSE(ParseInt("4x", number));
    EXPECT_EQ(number, -42);
}

// A number that picks an object is its digits, all of them, or nothing: the
// texts that spreadsheets, scripts and damaged files give are no number, so
// none names object 2 or 25544 by its leading digits.
TEST(Numbers, WholeNumbersThatPickAnObject)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    const Case cases[] = {
        {"25544", true, 25544},    {" 25544\t", true, 25544}, {"0025544", true, 25544}, {"1", true, 1},
        {"4194302", true, 4194302}, // the top of the range
        {"2.5544E+04", false, 0},  {"2.5544e4", false, 0},     {"1e308", false, 0},      {"2E0", false, 0},
        {"25544abc", false, 0},    {"25544.9", false, 0},      {"25544.01", false, 0},   {"+25544", false, 0},
        // A zero fraction, as spreadsheets write a column of whole numbers.
        {"25544.0", true, 25544},  {"25544.000", true, 25544}, {"25544.", true, 25544},  {" 25544.0 ", true, 25544},
        {".0", false, 0},          {"25544.0.0", false, 0},    {"25544 .0", false, 0},   {"4194303.0", false, 0},
        {"0.0", false, 0},         {"25544.0e0", false, 0},    {"25544.00001", false, 0},
        {"-1", false, 0},          {"-0", false, 0},           {"", false, 0},           {"  ", false, 0},
        {"0", false, 0},           {"4194303", false, 0},      {"99999999999999999999999", false, 0},
        {"0x10", false, 0},        {"25 544", false, 0},       {"\xEF\xBC\x91", false, 0}, // a full-width 1
    };
    for (const Case& c : cases) {
        uint32_t value = 77;
        // The limits 1 and 4194302 are both included. Syntax and range are separate reasons for
        // refusal: "0" and "4194303" are well-formed but out of range, while "+25544" is refused
        // for its sign.
        EXPECT_EQ(ParseUnsignedDigits(c.text, 1, 4194302, value), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(value, c.ok ? c.value : 77u) << "'" << c.text << "'";
    }
    uint32_t value = 77;
    // With a minimum of 0 the text "0" is accepted, so its refusal in the table comes from the
    // range alone.
    EXPECT_TRUE(ParseUnsignedDigits("0", 0, 0, value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(ParseUnsignedDigits("4294967295", 0, UINT32_MAX, value));
    EXPECT_EQ(value, UINT32_MAX);
    // One more than UINT32_MAX would wrap to 0 in 32 bits, and 0 lies inside this range. Overflow
    // therefore has to be noticed while reading, not by a range check on the wrapped result.
    EXPECT_FALSE(ParseUnsignedDigits("4294967296", 0, UINT32_MAX, value));
}

// The readers of stored and transferred numbers answer as the C library's
// strtod, strtol and strtoul in the C locale (the reader they replaced): the
// same value to the bit, the same end, for every kind of text they meet.
// Refused texts ("nan", "inf", hexadecimal, no digits) keep the C library's
// answer, which the element-set checks then refuse.
TEST(Numbers, ReadersAnswerAsTheCLibrary)
{
    // An explicit "C" locale object makes the reference answers independent of the process locale.
    // It is owned here and freed at the end of the test.
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    ASSERT_NE(c, static_cast<locale_t>(nullptr));
    // Some entries sit right at a rounding edge. 9007199254740993 is 2^53 + 1, halfway between two
    // doubles, and goes to the even one, 9007199254740992. The two texts near 2.47e-324 lie just
    // above and just below half the smallest subnormal, so one gives that subnormal and the other
    // 0.
    const char* const texts[] = {
        // plain, signs, blanks before, what follows the number
        "0", "-0", "+0", "15.49815350", "-.00000094", "+7e2", " \t\n\v\f\r12.5", "1.5abc", "2.5,3.5", "12 13",
        // 17 significant digits and more, halfway cases
        "0.10000000000000001", "2451545.1234567891", "1.0000000000000002", "9007199254740993",
        "0.1000000000000000055511151231257827021181583404541015625", "123456789012345678901234567890",
        "2.2250738585072011e-308", "1.7976931348623157e308",
        // subnormals and values beyond the range (the C library's answer)
        "4.9e-324", "2.4703282292062328e-324", "2.4703282292062327e-324", "1e-400", "-1e-400", "1e400",
        "1.7976931348623159e308", "-1e999",
        // exponents: complete, cut short, signed, huge
        "1e5", "1E+05", "1e-5", "1e", "1e+", "1e-x", "5.e3", ".5e-1", "1e0000000000000000000000001", "0e999999",
        // not numbers, or not decimal ones
        "", " ", ".", "-", "+-1", "-+1", "e5", "abc", "nan", "NaN", "-nan", "nan(123)", "inf", "-inf", "+Infinity",
        "infinite", "0x1p3", "-0X10", "0x", "00x1", "1,5",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(std::string("text \"") + text + "\"");
        char* wantEnd = nullptr;
        char* gotEnd = nullptr;
        const double want = strtod_l(text, &wantEnd, c);
        const double got = CStrToD(text, &gotEnd);
        // NaN bits may differ between two correct readers, so only being NaN and the sign are
        // compared. Everything else is compared byte by byte, because == would take -0 and 0 for
        // the same.
        if (std::isnan(want))
            EXPECT_TRUE(std::isnan(got) && std::signbit(got) == std::signbit(want)) << "got " << got;
        else
            EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << "want " << want << ", got " << got;
        // The end matters as much as the value: "1e+" is the number 1 with one character read, and
        // a text without a number reads none.
        EXPECT_EQ(gotEnd - text, wantEnd - text) << "characters read";
        // The same text without its NUL: never read past the end.
        const std::string_view bounded(text);
        // No text in the list is 99 characters long, so a count that was never written shows up
        // below.
        size_t used = 99;
        const double fromView = CStrToD(bounded, &used);
        EXPECT_TRUE(std::memcmp(&fromView, &got, sizeof got) == 0 || (std::isnan(got) && std::isnan(fromView)));
        EXPECT_EQ(used, static_cast<size_t>(gotEnd - text));

        // Each call writes its own end pointer, so the order in which the two arguments are
        // evaluated makes no difference.
        EXPECT_EQ(CStrToL(text, &gotEnd), strtol_l(text, &wantEnd, 10, c));
        EXPECT_EQ(gotEnd - text, wantEnd - text) << "characters read as a long";
        EXPECT_EQ(CStrToUL(text, &gotEnd), strtoul_l(text, &wantEnd, 10, c));
        EXPECT_EQ(gotEnd - text, wantEnd - text) << "characters read as an unsigned long";
        EXPECT_EQ(CStrToUL(bounded), strtoul_l(text, nullptr, 10, c));
    }
    // Integers at and beyond the ends of their types, and other bases.
    for (const char* text : {"9223372036854775807", "9223372036854775808", "-9223372036854775808",
                             "-9223372036854775809", "18446744073709551615", "18446744073709551616", "-1",
                             "-18446744073709551615", "4294967295", "-4294967296", "007", "-0"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(CStrToL(text), strtol_l(text, nullptr, 10, c));
        // The unsigned reader accepts a minus sign and negates within the type: with a 64-bit
        // long, "-1" gives 18446744073709551615 and "-18446744073709551615" gives 1. Values beyond
        // the range stick at the type's limit instead of wrapping.
        EXPECT_EQ(CStrToUL(text), strtoul_l(text, nullptr, 10, c));
        EXPECT_EQ(CStrToUL(std::string_view(text)), strtoul_l(text, nullptr, 10, c));
    }
    // Base 16 allows the 0x prefix, which base 10 reads as a lone 0. Octal 777 below is 7*64 + 7*8
    // + 7 = 511.
    EXPECT_EQ(CStrToL("0x1f", nullptr, 16), 31);
    EXPECT_EQ(CStrToUL("777", nullptr, 8), 511u);
    // A bounded text ends where its view ends, not at the characters after it.
    EXPECT_EQ(CStrToD(std::string_view("12345", 3)), 123.0);
    EXPECT_EQ(CStrToUL(std::string_view("12345", 2)), 12u);
    // Random decimal texts of every length, as element sets write them.
    std::mt19937_64 rng(85);
    for (int k = 0; k < 20000; ++k) {
        // Dropping 11 of 64 random bits leaves 53, which a double holds exactly. The scale then
        // runs from 2^-150 to 2^49, so very small and large values both occur.
        const double value = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 200) - 150);
        char text[64];
        // Between 1 and 20 significant digits are written. Short texts no longer equal the value,
        // so the reader is checked against the C library's reading of the text and not against the
        // value itself.
        std::snprintf(text, sizeof text, "%.*g", 1 + static_cast<int>(rng() % 20), (rng() & 1) ? -value : value);
        const double want = strtod_l(text, nullptr, c);
        const double got = CStrToD(text);
        ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << text;
    }
    freelocale(c);
}

TEST(Numbers, ExactFormattingRoundTrips)
{
    for (double value : {0.0, -0.0, 1.0 / 3.0, 2451545.123456789, 1e-300, 6.02214076e23, -2.220446049250313e-16}) {
        double back = 0;
        // The text goes back through ParseDouble, so writer and reader are tested as the pair that
        // stored values depend on.
        ASSERT_TRUE(ParseDouble(FormatDoubleExact(value), back)) << FormatDoubleExact(value);
        EXPECT_EQ(back, value);
    }
    // 300 letters, the dash and one digit make 302 characters.
    EXPECT_EQ(StrFormat("%s-%d", std::string(300, 'x').c_str(), 5).size(), 302u) << "long output must not be cut";
}

// A field's text keeps its usual format while that reads back to the value,
// and carries every digit otherwise.
TEST(Numbers, EditFormattingKeepsTheFormatOnlyWhenItReadsBack)
{
    struct Case {
        double value;
        const char* format;
        const char* text;
    };
    // Plain %g would write -280613861 as -2.80614e+08, and %1.1f would write 359.99 as 360.0.
    // Neither reads back to the value, so the full digits appear, while 12.5 and -3 survive their
    // format unchanged.
    const Case cases[] = {
        {-280613861, "%g", "-280613861"},  {1.5, "%g", "1.5"},          {15.49815361, "%g", "15.49815361"},
        {1e-5, "%g", "1e-05"},             {0.1234567, "%g", "0.1234567"}, {12.5, "%1.1f", "12.5"},
        {-3, "%1.1f", "-3.0"},             {0.25, "%1.1f", "0.25"},      {359.99, "%1.1f", "359.99"},
        {-0.0, "%g", "-0"},
    };
    for (const Case& c : cases) {
        const std::string text = FormatDoubleForEdit(c.value, c.format);
        EXPECT_EQ(text, c.text) << c.value << " " << c.format;
        double back = 7;
        ASSERT_TRUE(ParseDouble(text, back)) << text;
        EXPECT_EQ(back, c.value) << text;
    }
    // NaN is unequal even to itself, so a read-back comparison can never succeed for it and it
    // needs its own way out.
    EXPECT_EQ(FormatDoubleForEdit(std::nan(""), "%1.1f"), "nan") << "nothing to keep exact";
}

TEST(StringTable, UnknownNumbersGiveEmptyText)
{
    // The answer must be an empty string and not a null pointer, so callers can use it without a
    // check. Both a negative number and the largest int are tried.
    EXPECT_STREQ(LoadStringText(-1), "");
    EXPECT_STREQ(LoadStringText(0x7fffffff), "");
}

// Stores everything posted, in order. Posting is guarded by the mutex, but the tests read the list
// without it, so they do so only after detaching the sink and ending any other thread that uses
// it.
class RecordingSink : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        std::lock_guard lock(mutex);
        received.push_back(std::move(notification));
    }
    std::mutex mutex;
    std::vector<Notification> received;
};

TEST(Notifications, ReportsCarrySeverityAndAreDroppedWithoutASink)
{
    AttachNotificationSink(nullptr);
    ReportWarning("lost"); // nobody listens: dropped, no crash
    // The result tells the caller whether a sink took the notification.
    EXPECT_FALSE(PostNotification({UWM_GP_DATA_CHANGED, 0, 0, {}, {}}));

    // Ownership is shared with the notification module, so the recorded list is still there after
    // the sink is detached.
    auto sink = std::make_shared<RecordingSink>();
    AttachNotificationSink(sink);
    ReportInformation("a");
    ReportWarning("b");
    ReportError("c");
    ReportSpaceWeather("d");
    // An empty text is a message of its own and must still arrive, so it counts among the seven
    // expected below.
    SetStatusText("");
    PostObjectUsageChanged(MakeSatelliteId(25544), 3);
    PostGPDataChanged();
    AttachNotificationSink(nullptr);

    ASSERT_EQ(sink->received.size(), 7u);
    // The four reports carry their severity in lParam, from 1 for information to 4 for space
    // weather, in the order they were sent with texts "a" to "d".
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sink->received[i].message, UWM_LOG_MESSAGE);
        EXPECT_EQ(sink->received[i].lParam, i + 1);
        EXPECT_EQ(sink->received[i].text, std::string(1, static_cast<char>('a' + i)));
    }
    EXPECT_EQ(sink->received[4].message, UWM_SET_STATUS_TEXT);
    EXPECT_TRUE(sink->received[4].text.empty());
    EXPECT_EQ(sink->received[5].message, UWM_OBJECT_USAGE_CHANGED);
    // The object's id travels in wParam and its user count in lParam.
    EXPECT_EQ(sink->received[5].wParam, MakeSatelliteId(25544));
    EXPECT_EQ(sink->received[5].lParam, 3);
    EXPECT_EQ(sink->received[6].message, UWM_GP_DATA_CHANGED);
}

TEST(Notifications, OrderFromOneThreadIsKeptWhileTheSinkChanges)
{
    auto sink = std::make_shared<RecordingSink>();
    AttachNotificationSink(sink);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // The same sink is attached again and again, so a message can only go missing if replacing
        // the sink leaves a moment with none attached.
        while (!stop)
            AttachNotificationSink(sink);
    });
    for (int i = 0; i < 2000; ++i)
        ReportInformation(std::to_string(i));
    // The swapper has to end before the sink is detached, otherwise it could attach it again
    // afterwards.
    stop = true;
    swapper.join();
    AttachNotificationSink(nullptr);
    ASSERT_EQ(sink->received.size(), 2000u);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(sink->received[i].text, std::to_string(i));
}

TEST(ProfileStore, BinaryValuesNeedTheirExactSize)
{
    MemoryProfileStore store;
    EXPECT_EQ(store.GetInt("APP_SETTINGS", "MISSING", 17), 17);
    store.WriteInt("APP_SETTINGS", "UPDATE_RATE_MS", 1000);
    EXPECT_EQ(store.GetInt("APP_SETTINGS", "UPDATE_RATE_MS", 0), 1000);
    // Asking for the wrong type gives the caller's default, not a converted value such as "1000".
    EXPECT_EQ(store.GetString("APP_SETTINGS", "UPDATE_RATE_MS", "x"), "x") << "an int is not a text";

    store.WriteBinaryDouble("S", "D", -12.5);
    store.WriteBinaryInt32("S", "I", -7);
    EXPECT_EQ(store.GetBinaryDouble("S", "D", 0), -12.5);
    EXPECT_EQ(store.GetBinaryInt32("S", "I", 0), -7);
    EXPECT_EQ(store.GetBinaryInt32("S", "D", 99), 99) << "8 bytes are not an int";
    EXPECT_EQ(store.GetBinaryDouble("S", "I", 1.5), 1.5) << "4 bytes are not a double";
    // An empty block reads back as if nothing were stored, so the typed reader falls back to its
    // default too.
    store.WriteBinary("S", "E", {});
    EXPECT_FALSE(store.GetBinary("S", "E"));
    EXPECT_EQ(store.GetBinaryInt32("S", "E", 4), 4);
}

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test runs that go on at the same time out of each other's folders.
        root_ = std::filesystem::temp_directory_path() / ("skyvane-paths-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        // Only the program side is created. The user folder is left out on purpose for the test
        // that expects the first write path to make it.
        std::filesystem::create_directories(root_ / "program" / "Data");
        ::setenv("SKYVANE_DATA_HOME", (root_ / "user").c_str(), 1);
        SetProgramFolder((root_ / "program").string());
    }
    void TearDown() override
    {
        // The program folder and the environment variable belong to the whole process, so they are
        // reset here to keep later tests from seeing a deleted folder.
        SetProgramFolder("");
        ::unsetenv("SKYVANE_DATA_HOME");
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path root_;
};

TEST_F(PathsTest, UserCopyWinsOverTheShippedOne)
{
    // The folder was set without a final slash, and the getter adds one, so callers can append a
    // file name directly.
    EXPECT_EQ(ProgramFolder(), (root_ / "program").string() + "/");
    // The path is only put together: neither this file nor its folder exists in the test tree.
    EXPECT_EQ(ShippedFilePath("SPICE", "pck00010.tpc"), (root_ / "program/SPICE/pck00010.tpc").string());
    EXPECT_EQ(UserDataReadPath("ObsValues.xml"), (root_ / "program/Data/ObsValues.xml").string());

    // Asking for the write path creates the folder but not the file, so reading still goes to the
    // shipped copy until something is written.
    const std::string writePath = UserDataWritePath("ObsValues.xml");
    EXPECT_EQ(writePath, (root_ / "user/ObsValues.xml").string());
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "user")) << "the user folder is created on write";
    // The temporary stream closes at the end of the statement, so the file exists on disk when the
    // next line looks for it.
    std::ofstream(writePath) << "<x/>";
    EXPECT_EQ(UserDataReadPath("ObsValues.xml"), writePath);
}

TEST_F(PathsTest, DefaultFoldersFollowXdg)
{
    ::unsetenv("SKYVANE_DATA_HOME");
    ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    // SetUp's override has to be unset first, since it takes precedence over XDG_DATA_HOME.
    EXPECT_EQ(UserDataFolder(), "/tmp/xdg-test/Skyvane/");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/u", 1);
    // The XDG rules accept absolute paths only, so the relative value is passed over and the
    // folder under HOME is used.
    EXPECT_EQ(UserDataFolder(), "/home/u/.local/share/Skyvane/");
    ::unsetenv("XDG_DATA_HOME");
    SetProgramFolder("");
    // With no folder set, the fallback depends on where the test runs, so only the final slash can
    // be checked.
    EXPECT_EQ(ProgramFolder().back(), '/');
}

} // namespace

// The one host-name check of the engine's HTTP helpers and the HTTP plug-in.
TEST(HostNames, OnlyNamesAUrlCarriesAsTheyAreAreUsable)
{
    // The name with a NUL is built with its length, 9, because a plain literal would end at "host"
    // and pass. The limit of 253 applies to the whole name: one unbroken run of 253 letters is
    // accepted.
    const std::pair<std::string, bool> cases[] = {
        {"www.space-track.org", true},
        {"celestrak.org", true},
        {"127.0.0.1", true},
        {"localhost", true},
        {std::string(253, 'a'), true},
        {std::string(254, 'a'), false},
        {"", false},
        {"host name", false},
        {"host\tname", false},
        {std::string("host\0name", 9), false},
        {"host\x7f", false},
        {"user@host", false},
        {"host:8080", false},
        {"host/path", false},
        {"host?q", false},
        {"host#f", false},
        {"host\\x", false},
        {"[::1]", false},
        {"host%20", false},
    };
    for (const auto& [host, usable] : cases)
        EXPECT_EQ(IsUsableHostName(host), usable) << host;
}
