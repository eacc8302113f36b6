// The kernel pool (text kernels, bodvar_c, unload_c) and the error subsystem.
#include "spice_test_support.hpp"
#include "TestPaths.h"
#include "platform/spice/internal.hpp"

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using skyvane::spice::detail::poolFind;

// Fixture for tests that load kernels they write themselves. The pool is shared by the whole
// process, so load() and unload() keep loaded_ in step with it, and TearDown unloads whatever a
// test left behind before deleting the files.
class SpicePool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("skyvane_pool_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // In RETURN mode a failing call comes back to the test, which can then read the messages.
        // The reset clears any failure still pending, because the loads of the next test would
        // otherwise be skipped.
        spicetest::quietErrors();
        reset_c();
    }
    void TearDown() override
    {
        // Newest first, the reverse of the load order. Only paths that loaded and were not
        // unloaded by the test are still listed here.
        for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) unload_c(it->c_str());
        reset_c();
        fs::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = (dir_ / name).string();
        // Binary mode keeps CR-LF pairs and control characters exactly as the test wrote them. The
        // temporary stream is closed at the end of this statement, so the file is complete before
        // furnsh_c reads it. Writing the same name again replaces the old contents.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Returns false if the kernel is refused, and leaves the failure pending so that the caller
    // can check its messages; the caller must then call reset_c. A failure already pending on
    // entry also gives false. Only a kernel that loaded is recorded for TearDown.
    bool load(const std::string& path)
    {
        furnsh_c(path.c_str());
        if (failed_c()) return false;
        loaded_.push_back(path);
        return true;
    }
    // The path must be one that load() accepted and that is still loaded: erase needs a valid
    // element, and find gives end() for an unknown path.
    void unload(const std::string& path)
    {
        unload_c(path.c_str());
        loaded_.erase(std::find(loaded_.begin(), loaded_.end(), path));
    }
    // Gives an empty vector both for an absent variable and for one that holds strings, so
    // comparing with a non-empty list also checks presence and type. The values are copied and
    // stay valid after the kernel is unloaded.
    static std::vector<double> numbers(const char* name)
    {
        const auto* v = poolFind(name);
        return v == nullptr || v->isString ? std::vector<double>{} : v->numbers;
    }

    fs::path dir_;
    // Paths in load order, added by load() on success and removed by unload().
    std::vector<std::string> loaded_;
};

// Reads the bytes unchanged, without line-end translation. A file that cannot be opened gives an
// empty string, which is why the callers that need the test data assert that the result is not
// empty.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The syntax cases of tests/data/spice/pool_syntax.tk, with LF and with CR-LF line ends.
TEST_F(SpicePool, TextKernelSyntax)
{
    const std::string lf = readAll(std::string(SKYVANE_TEST_DATA_DIR) + "/spice/pool_syntax.tk");
    ASSERT_FALSE(lf.empty());
    std::string crlf;
    // Puts a CR before each LF, so "a\n" becomes "a\r\n". Both variants must then give identical
    // values below.
    for (char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    for (const auto& [name, text] : {std::pair{"lf.tk", lf}, std::pair{"crlf.tk", crlf}}) {
        SCOPED_TRACE(name);
        const std::string path = write(name, text);
        ASSERT_TRUE(load(path)) << spicetest::longMessage();
        EXPECT_EQ(numbers("BODY9001_SCALAR"), std::vector<double>({42}));
        EXPECT_EQ(numbers("BODY9001_FORTRAN"), std::vector<double>({1.5e-3, -250, 300, 0.5, 6}));
        EXPECT_EQ(numbers("BODY9001_SPLIT"), std::vector<double>({1, 2, 3}));
        // @-dates are seconds past J2000 on the plain calendar, without leap seconds.
        EXPECT_EQ(numbers("BODY9001_DATES"), std::vector<double>({-883656000.0, 0.0, 86400.0}));
        EXPECT_EQ(numbers("BODY9001_APPENDED"), std::vector<double>({1, 2, 3}));
        EXPECT_EQ(numbers("BODY9001_REPLACED"), std::vector<double>({7}));
        EXPECT_EQ(numbers("SLASHED/NAME"), std::vector<double>({5}));
        EXPECT_EQ(numbers("BODY9001_LAST"), std::vector<double>({-1}));
        const auto* names = poolFind("NAMES");
        ASSERT_NE(names, nullptr);
        EXPECT_TRUE(names->isString);
        // The empty string counts as an element of its own, and the quote inside O'Brien is part
        // of the text.
        EXPECT_EQ(names->strings, std::vector<std::string>({"Sun", "O'Brien", "", "tail"}));
        // bodvar_c reads BODY<id>_<item>.
        double v[8];
        int dim = 0;
        // The item is given in lower case and must still find BODY9001_FORTRAN. The size is
        // asserted before v is read, because v holds nothing defined until the call succeeds.
        bodvar_c(9001, "fortran", &dim, v);
        ASSERT_EQ(dim, 5);
        EXPECT_EQ(v[1], -250.0);
        // Unloading ends each round with these variables gone, so the CR-LF round cannot pass on
        // values left by the LF round, nor append to them.
        unload(path);
        EXPECT_EQ(poolFind("BODY9001_SCALAR"), nullptr) << "unload_c left the variables behind";
    }
}

// Each fault names the file and line, and nothing of the file is loaded.
TEST_F(SpicePool, MalformedTextKernelsFail)
{
    struct Case { const char* name; const char* body; int line; const char* inMessage; };
    const Case cases[] = {
        {"no equals sign", "\\begindata\nBODY9002_A 1\n", 2, "expected '='"},
        {"unterminated string", "\\begindata\nBODY9002_A = 'abc\n", 2, "closing quote"},
        {"mixed types", "\\begindata\nBODY9002_A = ( 1 'x' )\n", 2, "mixes numbers and strings"},
        {"unclosed list", "\\begindata\nBODY9002_A = ( 1 2\n\\begintext\n", 2, "closing parenthesis"},
        {"empty list", "\\begindata\nBODY9002_A = ( )\n", 2, "no values"},
        {"long name", "\\begindata\nBODY9002_AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA = 1\n", 2, "longer than 32"},
        {"bad date", "\\begindata\nBODY9002_A = @1972-FOO-1\n", 2, "date value"},
        {"bad number", "\\begindata\nBODY9002_A = 1.2.3\n", 2, "unexpected"},
        {"control character", "\\begindata\nBODY9002_A = 1\x01\n", 2, "non-printing"},
        {"value without name", "\\begindata\n\n\n= 5\n", 4, "expected a variable name"},
    };
    for (const Case& c : cases) {
        const std::string path = write("bad.tk", std::string("KPL/PCK\n") + c.body);
        EXPECT_FALSE(load(path)) << c.name << " was accepted";
        // The messages have to be read before reset_c, which empties them.
        EXPECT_EQ(spicetest::shortMessage(), "SPICE(BADVARASSIGN)") << c.name;
        const std::string msg = spicetest::longMessage();
        EXPECT_NE(msg.find(path), std::string::npos) << c.name << ": " << msg;
        EXPECT_NE(msg.find("line " + std::to_string(c.line + 1)), std::string::npos) << c.name << ": " << msg;
        EXPECT_NE(msg.find(c.inMessage), std::string::npos) << c.name << ": " << msg;
        reset_c();
        EXPECT_EQ(poolFind("BODY9002_A"), nullptr) << c.name << ": a failed kernel left variables behind";
    }
}

// Random damage to a text kernel: it loads or fails, never crashes (AddressSanitizer in CI).
TEST_F(SpicePool, RandomDamageNeverCrashes)
{
    const std::string good = readAll(std::string(SKYVANE_TEST_DATA_DIR) + "/spice/pool_syntax.tk");
    ASSERT_FALSE(good.empty());
    // A fixed seed makes each run damage the text in the same way, so a failing case can be
    // repeated.
    std::mt19937 rng(5);
    // Mostly characters that mean something in a text kernel, such as quotes, brackets, signs,
    // exponents and the backslash, so that the damage reaches deep into the parser.
    const std::string alphabet = "()=+'@,. \n\t0123456789DEabcXYZ_/-:\\";
    int loadedCount = 0;
    for (int i = 0; i < 400; ++i) {
        std::string text = good;
        // One to six edits, each of which overwrites one character, erases up to 20, or inserts
        // one. An erase that would run past the end is cut short by std::string.
        const int edits = 1 + int(rng() % 6);
        for (int k = 0; k < edits; ++k) {
            const size_t at = rng() % text.size();
            switch (rng() % 3) {
            case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
            case 1: text.erase(at, 1 + rng() % 20); break;
            default: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            }
            // The next edit takes a remainder by text.size(), which must not be zero.
            if (text.empty()) text = "x";
        }
        const std::string path = write("fuzz.tk", text);
        if (load(path)) {
            ++loadedCount;
            // A kernel that still loads is taken out again, so that each damaged text meets the
            // same pool and the file name can be reused.
            unload(path);
        }
        // Without this, the first refused kernel would leave a failure pending and the later loads
        // would be skipped without parsing anything.
        reset_c();
    }
    // The count is only recorded, not checked: either outcome is acceptable for a damaged kernel.
    RecordProperty("damaged kernels that still loaded", loadedCount);
}

// Variables revert to the remaining kernels' values when a kernel is unloaded.
TEST_F(SpicePool, UnloadRevertsToRemainingKernels)
{
    const std::string a = write("a.tk", "\\begindata\nBODY9003_GM = 1\nBODY9003_LIST = ( 1 2 )\n");
    // This kernel replaces GM but appends to LIST, so the two variables depend on the earlier
    // kernel in different ways. With both loaded, GM is 2 and LIST is 1, 2, 3.
    const std::string b = write("b.tk", "\\begindata\nBODY9003_GM = 2\nBODY9003_LIST += 3\n");
    ASSERT_TRUE(load(a));
    ASSERT_TRUE(load(b));
    double v[4];
    int dim;
    bodvar_c(9003, "GM", &dim, v);
    EXPECT_EQ(v[0], 2.0);
    EXPECT_EQ(numbers("BODY9003_LIST"), std::vector<double>({1, 2, 3}));
    // Deleting the variables that b.tk set would not be enough here: GM has to return to 1, and
    // LIST has to lose only its last value.
    unload(b);
    bodvar_c(9003, "GM", &dim, v);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(numbers("BODY9003_LIST"), std::vector<double>({1, 2}));
    ASSERT_TRUE(load(b));
    // Now the kernel that created LIST goes and the one that appends to it stays. With nothing to
    // append to, += acts as a plain assignment, so LIST becomes just 3.
    unload(a);
    EXPECT_EQ(numbers("BODY9003_LIST"), std::vector<double>({3}));
    unload(b);
    bodvar_c(9003, "GM", &dim, v);
    // With both kernels gone, the failure names the full variable built from the id and the item.
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(KERNELVARNOTFOUND)");
    EXPECT_NE(spicetest::longMessage().find("BODY9003_GM"), std::string::npos);
    reset_c();
    // Unloading what is not loaded is harmless.
    unload_c((dir_ / "never.tk").c_str());
    EXPECT_FALSE(failed_c());
}

// bodvar_c has no output size, so sizes are bounded: RADII and the rotation items must
// have exactly three values, anything else at most 100.
TEST_F(SpicePool, BodvarBoundsWhatItWrites)
{
    std::string many = "\\begindata\nBODY9004_MANY = (";
    // 101 values is one more than the limit. RADII with two values and PM with four lie on either
    // side of the required three, and NAME holds a string, which bodvar_c reports as not found.
    for (int i = 0; i < 101; ++i) many += " 1";
    many += " )\nBODY9004_RADII = ( 1 2 )\nBODY9004_PM = ( 1 2 3 4 )\nBODY9004_NAME = 'x'\n";
    ASSERT_TRUE(load(write("many.tk", many)));
    struct Case { const char* item; const char* shortMsg; };
    const Case cases[] = {
        {"MANY", "SPICE(BADVARIABLESIZE)"},
        {"RADII", "SPICE(BADVARIABLESIZE)"},
        {"PM", "SPICE(BADVARIABLESIZE)"},
        {"NAME", "SPICE(KERNELVARNOTFOUND)"},
        {"ABSENT", "SPICE(KERNELVARNOTFOUND)"},
    };
    for (const Case& c : cases) {
        // 200 elements leave room for all 101 values, so even a complete copy would stay inside
        // the array and show up as a changed guard value. The size output is preset in the same
        // way and must also stay as it was.
        double guard[200];
        for (double& g : guard) g = -7.0;
        int dim = -1;
        bodvar_c(9004, c.item, &dim, guard);
        EXPECT_EQ(spicetest::shortMessage(), c.shortMsg) << c.item;
        EXPECT_EQ(dim, -1) << c.item;
        EXPECT_EQ(guard[0], -7.0) << c.item << ": output written on failure";
        reset_c();
    }
}

// The program's error set-up: RETURN, nothing printed. After a failure the routines
// that can fail do nothing until reset_c, and the first message is the one kept.
TEST(SpiceErrors, ReturnModeKeepsTheFirstFailure)
{
    spicetest::quietErrors();
    reset_c();
    char action[16];
    erract_c("GET", sizeof action, action);
    EXPECT_STREQ(action, "RETURN");
    furnsh_c("/nonexistent/naif0012.tls.pc");
    ASSERT_TRUE(failed_c());
    const std::string first = spicetest::longMessage();
    EXPECT_NE(first.find("/nonexistent/naif0012.tls.pc"), std::string::npos) << first;
    // Another failing call is skipped; so is one that would succeed.
    furnsh_c("/nonexistent/other.bsp");
    // This file is good, so only the pending failure can keep it from loading. The same call
    // succeeds after reset_c further down, which shows that the file was not the cause.
    furnsh_c(spicetest::lsk().c_str());
    EXPECT_EQ(spicetest::longMessage(), first);
    EXPECT_EQ(poolFind("DELTET/DELTA_AT"), nullptr) << "a kernel was loaded while a failure was pending";
    char explain[200];
    getmsg_c("EXPLAIN", sizeof explain, explain);
    EXPECT_STRNE(explain, "");
    reset_c();
    EXPECT_FALSE(failed_c());
    EXPECT_EQ(spicetest::longMessage(), "");
    EXPECT_EQ(spicetest::shortMessage(), "");
    furnsh_c(spicetest::lsk().c_str());
    EXPECT_FALSE(failed_c());
    EXPECT_NE(poolFind("DELTET/DELTA_AT"), nullptr);
    // This test has no fixture to clean up after it. A leap-seconds kernel left in the pool would
    // upset tests that expect none.
    unload_c(spicetest::lsk().c_str());
}

TEST(SpiceErrors, MessagesAreTruncatedSafely)
{
    spicetest::quietErrors();
    reset_c();
    furnsh_c("/nonexistent/a-rather-long-kernel-file-name.bsp");
    char small[8];
    std::memset(small, 'x', sizeof small);
    // The length includes the terminator: 5 allows four characters and a null in small[0] to
    // small[4], so small[5] must keep its 'x'.
    getmsg_c("LONG", 5, small);
    EXPECT_EQ(std::strlen(small), 4u);
    EXPECT_EQ(small[5], 'x') << "wrote past lenout";
    // A length of 1 leaves room for the terminator alone, so the result is an empty string rather
    // than a failure.
    getmsg_c("SHORT", 1, small);
    EXPECT_STREQ(small, "");
    char big[64];
    getmsg_c("SHORT", sizeof big, big);
    EXPECT_STREQ(big, "SPICE(NOSUCHFILE)");
    reset_c();
}

// Printing goes to the device when the action is not RETURN; IGNORE sets no failure.
TEST(SpiceErrors, ActionsAndDevices)
{
    const std::string log = (fs::temp_directory_path() / ("skyvane_errdev_" + std::to_string(::getpid()) + ".log")).string();
    char dev[256];
    // These are writable arrays and not literals because the same argument that passes a value in
    // on SET receives the answer on GET.
    std::snprintf(dev, sizeof dev, "%s", log.c_str());
    char prt[] = "NONE, SHORT, LONG";
    char report[] = "REPORT";
    errdev_c("SET", 0, dev);
    errprt_c("SET", 0, prt);
    erract_c("SET", 0, report);
    reset_c();
    char got[256];
    errprt_c("GET", sizeof got, got);
    // The list is applied from left to right: NONE clears the selection, then SHORT and LONG are
    // added, so NONE does not appear in the answer.
    EXPECT_STREQ(got, "SHORT, LONG");
    errdev_c("GET", sizeof got, got);
    EXPECT_EQ(got, log);
    furnsh_c("/nonexistent/x.tpc");
    // REPORT prints the messages and still marks the failure, unlike IGNORE below.
    EXPECT_TRUE(failed_c());
    reset_c();
    const std::string written = readAll(log);
    EXPECT_NE(written.find("SPICE(NOSUCHFILE)"), std::string::npos) << written;
    EXPECT_NE(written.find("/nonexistent/x.tpc"), std::string::npos) << written;
    char ignore[] = "IGNORE";
    erract_c("SET", 0, ignore);
    furnsh_c("/nonexistent/y.tpc");
    EXPECT_FALSE(failed_c());
    // The action, device and print list are global and outlast this test, so they are put back
    // before the log is deleted. The checks that follow also need RETURN, because under IGNORE
    // they would see no failure.
    spicetest::quietErrors();
    fs::remove(log);
    // Bad operations and actions are failures, not crashes.
    char bogus[] = "BOGUS";
    erract_c("SET", 0, bogus);
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(INVALIDACTION)");
    reset_c();
    erract_c("PUT", 0, bogus);
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(INVALIDOPERATION)");
    reset_c();
    errprt_c("SET", 0, bogus);
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(INVALIDLISTITEM)");
    reset_c();
    // The rejected values must not have changed the setting, so the action is still the one
    // quietErrors chose.
    erract_c("GET", sizeof got, got);
    EXPECT_STREQ(got, "RETURN");
}

// Null and empty arguments fail with a message instead of crashing.
TEST(SpiceErrors, NullArgumentsFail)
{
    spicetest::quietErrors();
    reset_c();
    double p[3], lt, et, m[3][3];
    int dim;
    // Each call has one null or empty argument. The test loads no kernels, so the arguments must
    // be checked before any data is looked up; otherwise the error would be about missing data and
    // not one of the two accepted below.
    const std::function<void()> calls[] = {
        [] { furnsh_c(nullptr); },
        [] { unload_c(""); },
        [&] { spkpos_c(nullptr, 0.0, "J2000", "NONE", "EARTH", p, &lt); },
        [&] { spkpos_c("MOON", 0.0, "J2000", "NONE", "EARTH", nullptr, &lt); },
        [&] { spkpos_c("MOON", 0.0, "", "NONE", "EARTH", p, &lt); },
        [&] { str2et_c("2000-01-01", nullptr); },
        [&] { pxform_c(nullptr, "J2000", 0.0, m); },
        [&] { bodvar_c(399, nullptr, &dim, p); },
        [&] { bodvar_c(399, "RADII", nullptr, p); },
        [] { getmsg_c("LONG", 10, nullptr); },
        [&] { subslr_c("NEAR POINT: ELLIPSOID", "EARTH", 0.0, "IAU_EARTH", "LT+S", nullptr, p, &et, p); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        calls[i]();
        EXPECT_TRUE(failed_c()) << "call " << i;
        const std::string s = spicetest::shortMessage();
        EXPECT_TRUE(s == "SPICE(NULLPOINTER)" || s == "SPICE(EMPTYSTRING)") << "call " << i << ": " << s;
        reset_c();
    }
}

// Bad names and options in the ephemeris routines.
TEST(SpiceErrors, UnknownNamesAndOptions)
{
    // The real kernels are loaded so that the name or option is the only thing wrong with each
    // call. MARS differs from VULCAN: its name is known, and the failure comes from the ephemeris
    // having no data for it.
    spicetest::Kernels k(spicetest::programKernels());
    double p[3], lt, sp[3], sv[3], te;
    struct Case { std::function<void()> call; const char* shortMsg; const char* inMessage; };
    const Case cases[] = {
        {[&] { spkpos_c("VULCAN", 0.0, "J2000", "NONE", "EARTH", p, &lt); }, "SPICE(IDCODENOTFOUND)", "VULCAN"},
        {[&] { spkpos_c("MOON", 0.0, "J2000", "LT+Q", "EARTH", p, &lt); }, "SPICE(INVALIDOPTION)", "LT+Q"},
        {[&] { spkpos_c("MOON", 0.0, "GALACTIC", "NONE", "EARTH", p, &lt); }, "SPICE(UNKNOWNFRAME)", "GALACTIC"},
        {[&] { subslr_c("ELLIPSOID", "EARTH", 0.0, "IAU_EARTH", "LT+S", "EARTH", sp, &te, sv); }, "SPICE(INVALIDMETHOD)", "ELLIPSOID"},
        {[&] { subslr_c("NEAR POINT: ELLIPSOID", "EARTH", 0.0, "J2000", "LT+S", "EARTH", sp, &te, sv); }, "SPICE(INVALIDFIXREF)", "J2000"},
        {[&] { subslr_c("NEAR POINT: ELLIPSOID", "MARS", 0.0, "IAU_MARS", "LT+S", "EARTH", sp, &te, sv); }, "SPICE(SPKINSUFFDATA)", "MARS"},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(spicetest::shortMessage(), c.shortMsg);
        EXPECT_NE(spicetest::longMessage().find(c.inMessage), std::string::npos) << spicetest::longMessage();
        reset_c();
    }
    // Names are case- and blank-insensitive; ids work as text.
    double a[3], b[3];
    spkpos_c("  earth   barycenter ", 0.0, "j2000", " lt + s ", "sun", a, &lt);
    spkpos_c("3", 0.0, "J2000", "LT+S", "10", b, &lt);
    spicetest::expectNoFailure("names");
    // Exact equality is intended: once the names, ids and options are resolved, both calls compute
    // from the same inputs. Here 3 is the Earth barycentre and 10 the Sun.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], b[i]);
}

}  // namespace

namespace {

// The program's start-up sequence: error set-up, the three kernels in order, the Earth
// radii; and the same with the first kernel missing.
TEST(SpiceProgramKernels, LoadAsTheProgramDoes)
{
    spicetest::quietErrors();
    reset_c();
    for (const std::string& k : spicetest::programKernels()) furnsh_c(k.c_str());
    double radii[3];
    int dim = 0;
    bodvar_c(399, "RADII", &dim, radii);
    // One check covers all the calls above, because the first failure stays pending and the later
    // calls do nothing.
    ASSERT_FALSE(failed_c()) << spicetest::longMessage();
    ASSERT_EQ(dim, 3);
    EXPECT_EQ(radii[0], 6378.1366);
    EXPECT_EQ(radii[1], 6378.1366);
    EXPECT_EQ(radii[2], 6356.7519);
    // The IAU 2009 radii flatten the Earth by about 1/298.26.
    EXPECT_NEAR(1.0 / ((radii[0] - radii[2]) / radii[0]), 298.26, 0.01);
    // The second half needs a pool without the Earth radii, or its last check would find them.
    for (const std::string& k : spicetest::programKernels()) unload_c(k.c_str());
    EXPECT_FALSE(failed_c());

    // The name is appended directly, so kernelDir() must end in a separator. The test relies on
    // there being no file of this name in that directory.
    const std::string missing = spicetest::kernelDir() + "naif0012.tls";
    furnsh_c(missing.c_str());
    furnsh_c(spicetest::bsp().c_str());
    furnsh_c(spicetest::pck().c_str());
    bodvar_c(399, "RADII", &dim, radii);
    ASSERT_TRUE(failed_c());
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(NOSUCHFILE)");
    EXPECT_NE(spicetest::longMessage().find(missing), std::string::npos) << spicetest::longMessage();
    reset_c();
    // The calls after the failure did nothing.
    bodvar_c(399, "RADII", &dim, radii);
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(KERNELVARNOTFOUND)");
    reset_c();
}

// Regression: a leap-seconds kernel with absurd values loaded, and et2utc_c then
// overflowed a signed integer in the calendar code and returned garbage as
// success. Such a kernel is refused whole at load; the model loaded before
// stays in force.
TEST_F(SpicePool, AbsurdLeapSecondsAreRefusedAtLoad)
{
    // Valid constants shared by the cases that test DELTA_AT, so that the table is the only reason
    // for refusal.
    const std::string constants = "\\begindata\n"
                                  "DELTET/DELTA_T_A = 32.184\nDELTET/K = 1.657D-3\nDELTET/EB = 1.671D-2\n"
                                  "DELTET/M = ( 6.239996D0 1.99096871D-7 )\n";
    // The error code defaults to the one that the leap-seconds check gives; only the number that
    // the reader itself cannot hold overrides it.
    struct Case {
        const char* what;
        std::string text;
        const char* names; // a part of the long message
        const char* error = "SPICE(BADLEAPSECONDS)";
    };
    // Entries are (count, date) pairs numbered from 1. In "a step of a day" the count goes from 10
    // to 86410, a jump of 86400 s, so entry 2 is named. The last case appends to the table already
    // loaded, so the combined list has to be checked; its entry number depends on that table's
    // length and is left open.
    const Case cases[] = {
        {"the hostile file", constants + "DELTET/DELTA_AT = ( 1e308, @1972-JAN-1 37, @-99999-JAN-1 )\n", "entry 1"},
        // The text-kernel reader already refuses a number it cannot hold.
        {"count beyond the range of a double", constants + "DELTET/DELTA_AT = ( 1D309, @1972-JAN-1 )\n", "line",
         "SPICE(BADVARASSIGN)"},
        {"dates out of order", constants + "DELTET/DELTA_AT = ( 10, @1972-JUL-1 11, @1972-JAN-1 )\n", "entry 2"},
        {"a repeated date", constants + "DELTET/DELTA_AT = ( 10, @1972-JAN-1 11, @1972-JAN-1 )\n", "entry 2"},
        {"a step of a day", constants + "DELTET/DELTA_AT = ( 10, @1972-JAN-1 86410, @1972-JUL-1 )\n", "entry 2"},
        {"a date 100,000 years away", constants + "DELTET/DELTA_AT = ( 10, @1972-JAN-1 11, @99999-JAN-1 )\n",
         "entry 2"},
        {"an odd count", constants + "DELTET/DELTA_AT = ( 10, @1972-JAN-1 11 )\n", "pairs"},
        {"DELTA_T_A absurd", "\\begindata\nDELTET/DELTA_T_A = 1D300\n", "DELTA_T_A"},
        {"K absurd", "\\begindata\nDELTET/K = -2\n", "DELTET/K"},
        {"EB not below 1", "\\begindata\nDELTET/EB = 1\n", "DELTET/EB"},
        {"M of three values", "\\begindata\nDELTET/M = ( 1 2 3 )\n", "DELTET/M"},
        {"an appended date before the last", "\\begindata\nDELTET/DELTA_AT += ( 38, @1970-JAN-1 )\n", "entry"},
    };
    ASSERT_TRUE(load(spicetest::lsk()));
    // A copy taken while only the good kernel is loaded. Each case compares the pool with it, and
    // also formats the same instant again, so that both the stored variables and the conversion
    // built on them are shown to be unchanged.
    const std::vector<double> good = numbers("DELTET/DELTA_AT");
    const double et = 700000000.0; // 2022-03-08
    char before[64] = {};
    et2utc_c(et, "ISOC", 3, sizeof before, before);
    ASSERT_FALSE(failed_c());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write("bad.tls", c.text);
        EXPECT_FALSE(load(path));
        EXPECT_EQ(spicetest::shortMessage(), c.error);
        EXPECT_NE(spicetest::longMessage().find(path), std::string::npos) << spicetest::longMessage();
        EXPECT_NE(spicetest::longMessage().find(c.names), std::string::npos) << spicetest::longMessage();
        reset_c();
        EXPECT_EQ(numbers("DELTET/DELTA_AT"), good) << "the pool is as it was";
        char after[64] = {};
        et2utc_c(et, "ISOC", 3, sizeof after, after);
        EXPECT_FALSE(failed_c());
        EXPECT_STREQ(after, before);
        // Keeps an unexpected failure in this case from blocking the load in the next one.
        reset_c();
    }
}

// Alone, the hostile file leaves no model at all: times fail with a clear
// message instead of garbage.
TEST_F(SpicePool, WithoutAUsableLeapSecondsModelTimesFailCleanly)
{
    const std::string path = write("bad.tls", "\\begindata\nDELTET/DELTA_T_A = 32.184\nDELTET/K = 1.657D-3\n"
                                              "DELTET/EB = 1.671D-2\nDELTET/M = ( 6.239996D0 1.99096871D-7 )\n"
                                              "DELTET/DELTA_AT = ( 1e308, @1972-JAN-1 37, @-99999-JAN-1 )\n");
    EXPECT_FALSE(load(path));
    // The load failure has to be cleared first, or et2utc_c would be skipped and the old message
    // would be read in place of its own.
    reset_c();
    for (double et : {0.0, -1e14, 1e14, 7e8}) {
        // The preset text shows that a failed conversion leaves the caller's buffer alone.
        char text[64] = "untouched";
        et2utc_c(et, "C", 3, sizeof text, text);
        EXPECT_TRUE(failed_c()) << et;
        EXPECT_EQ(spicetest::shortMessage(), "SPICE(NOLEAPSECONDS)");
        EXPECT_STREQ(text, "untouched");
        reset_c();
    }
}

// The calendar code stays in range at the edges of what et2utc_c accepts, and
// Julian dates far outside any calendar are refused rather than cast.
TEST_F(SpicePool, CalendarEdgesStayInRange)
{
    ASSERT_TRUE(load(spicetest::lsk()));
    // 1e14 s is about 3.17 million years either side of J2000, which tests the calendar arithmetic
    // far beyond four-digit years in each output format.
    for (double et : {-1e14, 1e14}) {
        for (const char* format : {"C", "D", "J", "ISOC", "ISOD"}) {
            char text[64] = {};
            et2utc_c(et, format, 14, sizeof text, text);
            EXPECT_FALSE(failed_c()) << et << " " << format << ": " << spicetest::longMessage();
            EXPECT_NE(text[0], '\0');
            reset_c();
        }
    }
    // 1e19 is the mildest of the three and already exceeds the largest signed 64-bit integer,
    // about 9.22e18, so converting such a day number to an integer would be undefined behaviour.
    // The preset et must survive the refusal.
    for (const char* text : {"JD 1e300", "JD -1D300", "JD 1e19"}) {
        double et = 5.0;
        str2et_c(text, &et);
        EXPECT_TRUE(failed_c()) << text;
        EXPECT_EQ(spicetest::shortMessage(), "SPICE(UNPARSEDTIME)") << text;
        EXPECT_EQ(et, 5.0);
        reset_c();
    }
}

}  // namespace
