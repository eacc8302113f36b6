// SPK files written here from known Chebyshev coefficients, in both byte orders, read
// back through furnsh_c / spkpos_c; and damaged files, which must fail cleanly.
//
// The writer below is deliberately laid out differently from tools/spkgen: a reserved
// comment record, two summaries per summary record (so the summary records chain), and
// the expected values come from T_n(cos t) = cos(n t), not from a recurrence.
#include "spice_test_support.hpp"
#include "platform/spice/internal.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One known segment, used from two sides: DafWriter::build turns it into file bytes, and
// expectedState evaluates the same coefficients directly. A test compares what the SPICE layer
// reads from the bytes with that direct evaluation, so both sides must agree on the record layout
// described by init, intlen and nrec.
struct TestSegment {
    int target, center, frame, type;
    double start, end;        // coverage
    double init, intlen;      // record layout
    int nrec, ncoef;
    // Ordered by record, then component, then degree, so coefficient n of component k in record r
    // sits at (r * comps + k) * ncoef + n. The writer and expectedState both index it this way.
    std::vector<double> coef; // per record: components x ncoef (3 for type 2, 6 for type 3)
    const char* name;
};

// Deterministic coefficients that shrink with degree, like a real fit.
TestSegment makeSegment(int target, int center, int type, double init, double intlen, int nrec, int ncoef, double scale,
                        unsigned seed, int frame = 1)
{
    // Coverage is exactly the span of the records, so a segment has no epoch without a record
    // behind it.
    TestSegment s{target, center, frame, type, init, init + intlen * nrec, init, intlen, nrec, ncoef, {}, "TEST SEGMENT"};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int comps = type == 2 ? 3 : 6;
    // Dividing by (n + 1)^2 makes the terms shrink: with scale 1e4, degree 0 stays within 1e4,
    // degree 1 within 2500 and degree 2 within about 1111. Components 3 to 5 of type 3 are drawn
    // independently of the positions, so a reader that differentiated the position instead of
    // evaluating the stored velocity series would give different velocities.
    for (int r = 0; r < nrec; ++r)
        for (int c = 0; c < comps; ++c)
            for (int n = 0; n < ncoef; ++n) s.coef.push_back(u(rng) * scale / ((n + 1) * (n + 1)) * (c >= 3 ? 1e-3 : 1.0));
    return s;
}

// Expected state from the coefficients: T_n(x) = cos(n t), T_n'(x) = n sin(n t) / sin(t), x = cos t.
void expectedState(const TestSegment& s, double et, double st[6])
{
    // An epoch on an inner boundary belongs to the later record, while the clamp gives the
    // segment's end to the last one. With init 0, intlen 1e5 and nrec 4, et = 1e5 gives record 1
    // at x = -1, and et = 4e5 gives floor 4, clamped to record 3 at x = +1. Neighbouring records
    // have unrelated coefficients, so picking the other record would give a different position.
    int r = int(std::floor((et - s.init) / s.intlen));
    r = std::max(0, std::min(s.nrec - 1, r));
    const double mid = s.init + (r + 0.5) * s.intlen, radius = 0.5 * s.intlen;
    const double x = (et - mid) / radius;
    // Rounding can push x just past +-1, where acos returns NaN, hence the clamp.
    const double t = std::acos(std::max(-1.0, std::min(1.0, x)));
    const int comps = s.type == 2 ? 3 : 6;
    const double* c = s.coef.data() + size_t(r) * comps * s.ncoef;
    for (int k = 0; k < comps; ++k) {
        double v = 0, d = 0;
        for (int n = 0; n < s.ncoef; ++n) {
            v += c[k * s.ncoef + n] * std::cos(n * t);
            // At x = +-1 the quotient's limit is T_n'(+-1) = (+-1)^(n+1) n^2.
            const double dn = n == 0 ? 0.0
                              : std::fabs(std::sin(t)) < 1e-12 ? double(n) * n * (x > 0 || n % 2 == 1 ? 1.0 : -1.0)
                                                                : n * std::sin(n * t) / std::sin(t);
            d += c[k * s.ncoef + n] * dn;
        }
        st[k] = v;
        // d is the derivative with respect to x, and dx/det = 1 / radius turns it into a rate per
        // second. For type 3 the loop itself fills st[3] to st[5] from the stored velocity
        // coefficients.
        if (s.type == 2) st[k + 3] = d / radius;
    }
}

// Builds a whole DAF image in memory. Record 1 is the file record, record 2 holds comments, then
// summary and name records alternate from record 3, and the segment data follows. The byte order
// is the only state, so one writer can build a file and then patch fields in copies of it through
// f64 and i32.
class DafWriter {
public:
    explicit DafWriter(bool big) : big_(big) {}

    // Works in two passes: the first lays out the data and fixes the word addresses, the second
    // sizes the buffer and writes the summaries that quote those addresses. It needs at least one
    // segment, because the last-summary pointer is computed from summaryRecords - 1.
    std::vector<unsigned char> build(const std::vector<TestSegment>& segs) const
    {
        const size_t perRecord = 2;
        const size_t summaryRecords = (segs.size() + perRecord - 1) / perRecord;
        const size_t firstSummary = 3;   // record 2 holds comments
        // DAF addresses count 8-byte words from 1, with 128 words to a 1024-byte record. Three
        // segments need two summary records, so records 3 to 6 are taken and data starts at (2 +
        // 4) * 128 + 1 = 769, the first word of record 7.
        size_t word = (firstSummary - 1 + 2 * summaryRecords) * 128 + 1;
        std::vector<std::pair<size_t, size_t>> addr;
        std::vector<std::vector<double>> data;
        for (const TestSegment& s : segs) {
            std::vector<double> d;
            const int comps = s.type == 2 ? 3 : 6;
            for (int r = 0; r < s.nrec; ++r) {
                // Each record opens with its midpoint and radius, which the coefficients follow.
                d.push_back(s.init + (r + 0.5) * s.intlen);
                d.push_back(0.5 * s.intlen);
                for (int i = 0; i < comps * s.ncoef; ++i) d.push_back(s.coef[size_t(r) * comps * s.ncoef + i]);
            }
            // The four-word directory closes the segment: start, interval length, words per
            // record, record count. The record size includes the midpoint and radius, so type 2
            // with 6 coefficients gives 2 + 3 * 6 = 20.
            d.push_back(s.init);
            d.push_back(s.intlen);
            d.push_back(2 + comps * s.ncoef);
            d.push_back(s.nrec);
            // Both addresses are inclusive. Three records of 20 words plus the directory make 64
            // words, so a segment starting at 769 ends at 832 and the next one starts at 833.
            addr.emplace_back(word, word + d.size() - 1);
            word += d.size();
            data.push_back(std::move(d));
        }
        // After the loop, word is the first free address, so word - 1 words are in use, and the
        // size is rounded up to whole 1024-byte records. If word is 1015, the 8112 bytes in use
        // become 8192.
        std::vector<unsigned char> b(((word - 1) * 8 + 1023) / 1024 * 1024, 0);
        text(b, 0, "DAF/SPK ");
        i32(b, 8, 2);
        i32(b, 12, 6);
        // The text is 28 characters long, and the padding fills the 60-byte field up to offset 76,
        // where the first summary pointer begins.
        text(b, 16, std::string("written by the Skyvane tests").append(60 - 28, ' '));
        i32(b, 76, std::int32_t(firstSummary));
        // Every second record is a summary record, so with two of them the last is 3 + 2 * 1 = 5.
        i32(b, 80, std::int32_t(firstSummary + 2 * (summaryRecords - 1)));
        i32(b, 84, std::int32_t(word));
        text(b, 88, big_ ? "BIG-IEEE" : "LTL-IEEE");
        // The line ends, zero byte and high bytes in this marker are ones a text-mode transfer
        // tends to change, which lets a reader detect one. As it contains a zero byte, its length
        // must come from sizeof, not strlen.
        static const char ftp[] = "FTPSTR:\r:\n:\r\n:\r\x00:\x81:\x10\xce:ENDFTP";
        std::memcpy(b.data() + 699, ftp, sizeof ftp - 1);
        text(b, 1024, "Comment area: test data.");
        for (size_t sr = 0; sr < summaryRecords; ++sr) {
            const size_t recno = firstSummary + 2 * sr;
            const size_t base = (recno - 1) * 1024;
            // The control words are stored as doubles: next record, previous record, summary
            // count, with 0 ending the chain. For three segments, record 3 points on to 5 and
            // record 5 points back to 3.
            f64(b, base, sr + 1 < summaryRecords ? double(recno + 2) : 0.0);
            f64(b, base + 8, sr > 0 ? double(recno - 2) : 0.0);
            const size_t n = std::min(perRecord, segs.size() - sr * perRecord);
            f64(b, base + 16, double(n));
            for (size_t k = 0; k < n; ++k) {
                const size_t i = sr * perRecord + k;
                const TestSegment& s = segs[i];
                // Summaries start after the 24 bytes of control words. Each takes two doubles and
                // six 4-byte integers, 16 + 24 = 40 bytes.
                const size_t so = base + 24 + k * 40;
                f64(b, so, s.start);
                f64(b, so + 8, s.end);
                // The order is fixed by the format. Relative to the summary, the frame lies at
                // byte 24 and the data addresses at bytes 32 and 36, which the damage cases rely
                // on.
                const std::int32_t ints[6] = {s.target, s.center, s.frame, s.type, std::int32_t(addr[i].first), std::int32_t(addr[i].second)};
                for (int j = 0; j < 6; ++j) i32(b, so + 16 + 4 * size_t(j), ints[j]);
                // Names go in the record right after the summaries, in 40-byte slots matching them
                // one to one.
                text(b, base + 1024 + k * 40, s.name);
            }
        }
        for (size_t i = 0; i < segs.size(); ++i)
            for (size_t w = 0; w < data[i].size(); ++w) f64(b, (addr[i].first - 1 + w) * 8, data[i][w]);
        return b;
    }

    // Offset of a segment's summary within the file built from segs (for damaging it).
    static size_t summaryOffset(size_t index) { return (3 - 1 + 2 * (index / 2)) * 1024 + 24 + (index % 2) * 40; }

    // Shifts the bit pattern rather than copying memory, so the output does not depend on the
    // host's byte order. For 1.0, whose bits are 0x3FF0000000000000, the 0x3F byte comes first in
    // a big-endian file and last in a little-endian one.
    void f64(std::vector<unsigned char>& b, size_t off, double v) const
    {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i) b[off + size_t(i)] = static_cast<unsigned char>(u >> (big_ ? 56 - 8 * i : 8 * i));
    }
    // Going through an unsigned value keeps the bit pattern of negative numbers, such as the -5
    // written as a damaged address.
    void i32(std::vector<unsigned char>& b, size_t off, std::int32_t v) const
    {
        const std::uint32_t u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) b[off + size_t(i)] = static_cast<unsigned char>(u >> (big_ ? 24 - 8 * i : 8 * i));
    }
    // Copies the characters without a terminator and does no bounds check, so the caller must
    // leave room in the field.
    static void text(std::vector<unsigned char>& b, size_t off, const std::string& s) { std::memcpy(b.data() + off, s.data(), s.size()); }

private:
    bool big_;
};

class SpiceSpkFiles : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time out of each other's directory.
    // reset_c clears an error left by an earlier test, which would otherwise make load() report
    // failure.
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("skyvane_spk_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        spicetest::quietErrors();
        reset_c();
    }
    // Also covers a test that stopped at a failed ASSERT, since its files are still listed in
    // loaded_. Files are unloaded before their directory is removed.
    void TearDown() override
    {
        for (const std::string& f : loaded_) unload_c(f.c_str());
        reset_c();
        fs::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        const std::string path = (dir_ / name).string();
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete when its path is returned. Opening it truncates an existing file in place, so a
        // path that is still loaded should be replaced by rename instead.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // On failure the error stays set, so the caller can check its messages and must then call
    // reset_c. Only successful loads are recorded for TearDown.
    bool load(const std::string& path)
    {
        furnsh_c(path.c_str());
        if (failed_c()) return false;
        loaded_.push_back(path);
        return true;
    }
    // The path must be one that load() accepted and that is still listed, because erase needs a
    // valid element.
    void unload(const std::string& path)
    {
        unload_c(path.c_str());
        loaded_.erase(std::find(loaded_.begin(), loaded_.end(), path));
    }

    fs::path dir_;
    std::vector<std::string> loaded_;
};

// Length of the difference over the length of the expected 3-vector; pass st + 3 to compare
// velocities. The 1e-300 floor avoids 0 / 0, but a nonzero result against an expected zero vector
// becomes enormous.
double relErr(const double* got, const double* want)
{
    const double scale = std::max(1e-300, std::hypot(want[0], want[1], want[2]));
    return std::hypot(got[0] - want[0], got[1] - want[1], got[2] - want[2]) / scale;
}

// Types 2 and 3 in both byte orders: positions through spkpos_c, positions and
// velocities through the reader's state evaluation, to 1e-9 relative.
TEST_F(SpiceSpkFiles, KnownCoefficientsReadBackInBothByteOrders)
{
    // Four segments fill two summary records, so the reader has to follow the chain to find bodies
    // 1003 and 1004.
    const std::vector<TestSegment> segs = {
        makeSegment(1001, 1000, 2, -1.0e6, 4.0e5, 5, 13, 4.0e5, 1),
        makeSegment(1002, 1000, 3, -1.0e6, 2.5e5, 8, 9, 1.5e8, 2),
        makeSegment(1003, 1000, 2, 3.0e8, 86400.0 * 32, 3, 1, 7.0e3, 3),   // degree 0: constant position, zero velocity
        makeSegment(1004, 1000, 3, -5.0e5, 1.0e5, 4, 2, 1.0e4, 4),
    };
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian file" : "little-endian file");
        const std::string path = write(big ? "big.bsp" : "little.bsp", DafWriter(big).build(segs));
        ASSERT_TRUE(load(path)) << spicetest::longMessage();
        // Reseeded for each byte order, so both files are sampled at the same epochs.
        std::mt19937 rng(7);
        for (const TestSegment& s : segs) {
            std::uniform_real_distribution<double> u(s.start, s.end);
            double worstPos = 0, worstVel = 0;
            // The first 2 + nrec passes use fixed epochs and the rest are random: with 5 records,
            // passes 0 and 1 take the ends, 2 to 6 the record starts, and the other 193 random
            // epochs.
            for (int i = 0; i < 200; ++i) {
                // Include the exact ends and record boundaries.
                const double et = i == 0 ? s.start : i == 1 ? s.end : i < 2 + s.nrec ? s.init + (i - 2) * s.intlen : u(rng);
                double want[6], got[3], lt, st[6];
                expectedState(s, et, want);
                spkpos_c(std::to_string(s.target).c_str(), et, "J2000", "NONE", std::to_string(s.center).c_str(), got, &lt);
                spicetest::expectNoFailure("spkpos_c");
                // spkpos_c returns no velocity, so the full state is taken from the layer's
                // internal function.
                ASSERT_TRUE(skyvane::spice::detail::geometricState(s.target, s.center, et, st));
                worstPos = std::max({worstPos, relErr(got, want), relErr(st, want)});
                // A constant position has zero expected velocity, for which a relative error means
                // nothing, so that case must be exactly zero instead.
                if (s.ncoef > 1) worstVel = std::max(worstVel, relErr(st + 3, want + 3));
                else EXPECT_EQ(std::hypot(st[3], st[4], st[5]), 0.0);
            }
            EXPECT_LE(worstPos, 1e-9) << "body " << s.target << " type " << s.type << ": largest relative position error " << worstPos;
            EXPECT_LE(worstVel, 1e-9) << "body " << s.target << " type " << s.type << ": largest relative velocity error " << worstVel;
        }
        unload(path);
        double p[3], lt;
        spkpos_c("1001", segs[0].start, "J2000", "NONE", "1000", p, &lt);
        EXPECT_TRUE(failed_c()) << "data still available after unload_c";
        reset_c();
    }
}

// 2001 -> 2000 -> 2002 <- 2003: the position of 2001 relative to 2003 goes through 2002.
TEST_F(SpiceSpkFiles, SegmentsChainThroughTheirCentres)
{
    const std::vector<TestSegment> segs = {
        makeSegment(2001, 2000, 2, 0.0, 1.0e5, 10, 8, 1.0e5, 11),
        makeSegment(2000, 2002, 3, 0.0, 2.0e5, 5, 8, 1.0e8, 12),
        makeSegment(2003, 2002, 2, 0.0, 5.0e5, 2, 8, 1.0e6, 13),
    };
    const std::string path = write("chain.bsp", DafWriter(false).build(segs));
    ASSERT_TRUE(load(path)) << spicetest::longMessage();
    for (double et : {0.0, 123456.7, 999999.0}) {
        double a[6], b[6], c[6], want[3], got[3], lt;
        expectedState(segs[0], et, a);
        expectedState(segs[1], et, b);
        expectedState(segs[2], et, c);
        // a is 2001 from 2000, b is 2000 from 2002, and c is 2003 from 2002. The last leg is
        // travelled backwards, hence the minus sign.
        for (int i = 0; i < 3; ++i) want[i] = a[i] + b[i] - c[i];
        spkpos_c("2001", et, "J2000", "NONE", "2003", got, &lt);
        spicetest::expectNoFailure("chained spkpos_c");
        EXPECT_LE(relErr(got, want), 1e-12) << "at ET " << et;
        // Light time is distance in km over the speed of light in km/s.
        EXPECT_NEAR(lt, std::hypot(got[0], got[1], got[2]) / 299792.458, 1e-12);
        // And the reverse direction is the negative.
        double back[3];
        spkpos_c("2003", et, "J2000", "NONE", "2001", back, &lt);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], -got[i], 1e-6);
    }
    // Bodies with no common node cannot be related.
    double p[3], lt;
    spkpos_c("2001", 0.0, "J2000", "NONE", "EARTH", p, &lt);
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(SPKINSUFFDATA)");
    reset_c();
}

// The file loaded last wins where coverages overlap; unloading it uncovers the first.
TEST_F(SpiceSpkFiles, LaterFilesTakePrecedence)
{
    // The first file covers 0 to 4e5 and the second only 1e5 to 2e5. Different seeds give them
    // different positions, so the result shows which file answered. They also differ in byte
    // order, so both orders are in use at once.
    const TestSegment first = makeSegment(3001, 3000, 2, 0.0, 1.0e5, 4, 5, 1.0e4, 21);
    const TestSegment second = makeSegment(3001, 3000, 2, 1.0e5, 1.0e5, 1, 5, 1.0e4, 22);
    const std::string a = write("first.bsp", DafWriter(false).build({first}));
    const std::string b = write("second.bsp", DafWriter(true).build({second}));
    ASSERT_TRUE(load(a));
    ASSERT_TRUE(load(b));
    auto check = [&](double et, const TestSegment& from) {
        double want[6], got[3], lt;
        expectedState(from, et, want);
        spkpos_c("3001", et, "J2000", "NONE", "3000", got, &lt);
        spicetest::expectNoFailure("spkpos_c");
        EXPECT_LE(relErr(got, want), 1e-12) << "at ET " << et;
    };
    check(50000.0, first);    // only the first covers it
    check(150000.0, second);  // both cover it; the second was loaded later
    unload(b);
    check(150000.0, first);
}

// A loaded file is read where it lies: what was loaded stays in use when the file
// is then replaced by another (as an installer does) or removed, in both byte orders.
TEST_F(SpiceSpkFiles, LoadedDataOutlivesItsFileOnDisk)
{
    // The two segments differ only in their seed, so reading the replacement would give a valid
    // but different position rather than an error.
    const TestSegment kept = makeSegment(3101, 3100, 3, 0.0, 1.0e5, 6, 7, 1.0e6, 41);
    const TestSegment other = makeSegment(3101, 3100, 3, 0.0, 1.0e5, 6, 7, 1.0e6, 42);
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian file" : "little-endian file");
        const std::string path = write(big ? "replaced-big.bsp" : "replaced.bsp", DafWriter(big).build({kept}));
        ASSERT_TRUE(load(path)) << spicetest::longMessage();
        const std::string replacement = write("replacement.bsp", DafWriter(big).build({other}));
        // The rename swaps the directory entry and leaves the old file's contents untouched,
        // unlike writing to the same path, which would truncate them.
        fs::rename(replacement, path);
        for (const bool removed : {false, true}) {
            if (removed)
                fs::remove(path);
            for (double et : {0.0, 12345.6, 6.0e5}) {
                double want[6], got[3], lt;
                expectedState(kept, et, want);
                spkpos_c("3101", et, "J2000", "NONE", "3100", got, &lt);
                spicetest::expectNoFailure("spkpos_c");
                EXPECT_LE(relErr(got, want), 1e-12) << "at ET " << et << (removed ? ", file removed" : ", file replaced");
            }
        }
        // By now nothing exists at this path, so unloading has to work from the name alone.
        unload(path);
    }
}

// A segment in ECLIPJ2000 is rotated into J2000 by the J2000 obliquity.
TEST_F(SpiceSpkFiles, EclipticSegmentsAreRotated)
{
    const TestSegment s = makeSegment(4001, 4000, 2, 0.0, 1.0e5, 1, 4, 1.0e6, 31, 17);
    ASSERT_TRUE(load(write("ecliptic.bsp", DafWriter(false).build({s}))));
    double want[6], inJ2000[3], inEcliptic[3], lt;
    expectedState(s, 20000.0, want);
    spkpos_c("4001", 20000.0, "J2000", "NONE", "4000", inJ2000, &lt);
    spkpos_c("4001", 20000.0, "ECLIPJ2000", "NONE", "4000", inEcliptic, &lt);
    spicetest::expectNoFailure("ecliptic segment");
    // Asked for in the segment's own frame, the coefficients must come back unrotated. This
    // separates an evaluation error from a rotation error.
    EXPECT_LE(relErr(inEcliptic, want), 1e-12);
    const double eps = 84381.448 / 3600.0 * M_PI / 180.0;
    // A rotation about the x axis by eps, about 23.44 degrees: x is unchanged, and the ecliptic
    // pole (0, 0, 1) becomes (0, -0.398, 0.917).
    const double rotated[3] = {want[0], std::cos(eps) * want[1] - std::sin(eps) * want[2], std::sin(eps) * want[1] + std::cos(eps) * want[2]};
    EXPECT_LE(relErr(inJ2000, rotated), 1e-12);
}

// Damaged files: each must fail with a message naming the file, load nothing and
// leave the layer usable.
TEST_F(SpiceSpkFiles, DamagedFilesFailCleanly)
{
    const std::vector<TestSegment> segs = {
        makeSegment(5001, 5000, 2, 0.0, 1.0e5, 3, 6, 1.0e4, 41),
        makeSegment(5002, 5000, 3, 0.0, 1.0e5, 3, 6, 1.0e4, 42),
        makeSegment(5003, 5000, 2, 0.0, 1.0e5, 3, 6, 1.0e4, 43),
    };
    const DafWriter w(false);
    const std::vector<unsigned char> good = w.build(segs);
    const size_t sum0 = DafWriter::summaryOffset(0);
    const size_t lastWordOff = sum0 + 36;
    std::int32_t lastWord;
    // The file is little-endian, so a plain copy decodes the address on a little-endian host.
    std::memcpy(&lastWord, good.data() + lastWordOff, 4);
    // Byte offset of the first segment's directory. Its last word is at address lastWord, so its
    // first is at lastWord - 3, or index lastWord - 4 from zero. With lastWord = 832 that is byte
    // 6624, and the interval length, record size and record count follow at +8, +16 and +24.
    const size_t dirOff = (size_t(lastWord) - 4) * 8;
    struct Damage {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> apply;
        const char* shortMsg;
        const char* inMessage;
    };
    // Offsets assume the layout built above. Byte 2 * 1024 is the next pointer of record 3, so
    // writing 3.0 there makes the record point to itself. Cutting 2048 of the 8192 bytes leaves
    // records 1 to 6, which hold intact summaries but no data. The radius case steps back over the
    // directory and one 20-word record, then forward one word past the midpoint.
    const Damage damages[] = {
        {"shorter than a record", [](auto& b) { b.resize(1000); }, "SPICE(INVALIDFORMAT)", "shorter than one"},
        {"cut in the data", [](auto& b) { b.resize(b.size() - 2048); }, "SPICE(INVALIDFORMAT)", "outside the file"},
        {"other DAF kind", [](auto& b) { std::memcpy(b.data(), "DAF/CK  ", 8); }, "SPICE(UNSUPPORTEDKERNEL)", "DAF/CK"},
        {"ND of 3", [&](auto& b) { w.i32(b, 8, 3); }, "SPICE(INVALIDFORMAT)", "ND = 3"},
        {"first summary beyond the end", [&](auto& b) { w.i32(b, 76, 99999); }, "SPICE(INVALIDFORMAT)", "outside the file"},
        {"summary records in a loop", [&](auto& b) { w.f64(b, 2 * 1024, 3.0); }, "SPICE(INVALIDFORMAT)", "loop"},
        {"absurd summary count", [&](auto& b) { w.f64(b, 2 * 1024 + 16, 1000.0); }, "SPICE(INVALIDFORMAT)", "control area"},
        {"fractional next record", [&](auto& b) { w.f64(b, 2 * 1024, 4.5); }, "SPICE(INVALIDFORMAT)", "control area"},
        {"data address past the end", [&](auto& b) { w.i32(b, sum0 + 36, 1 << 30); }, "SPICE(INVALIDFORMAT)", "outside the file"},
        {"negative data address", [&](auto& b) { w.i32(b, sum0 + 32, -5); }, "SPICE(INVALIDFORMAT)", "outside the file"},
        {"record size not matching", [&](auto& b) { w.f64(b, dirOff + 16, 21.0); }, "SPICE(INVALIDFORMAT)", "record size"},
        {"record count not matching", [&](auto& b) { w.f64(b, dirOff + 24, 2.0); }, "SPICE(INVALIDFORMAT)", "implies"},
        {"zero record length", [&](auto& b) { w.f64(b, dirOff + 8, 0.0); }, "SPICE(INVALIDFORMAT)", "directory"},
        {"huge record size", [&](auto& b) { w.f64(b, dirOff + 16, 1e12); }, "SPICE(INVALIDFORMAT)", "directory"},
        {"zero radius", [&](auto& b) { w.f64(b, (size_t(lastWord) - 4 - 20 + 1) * 8, 0.0); }, "SPICE(INVALIDFORMAT)", "radius"},
        {"NaN coefficient", [&](auto& b) { w.f64(b, (size_t(lastWord) - 4 - 5) * 8, std::nan("")); }, "SPICE(INVALIDFORMAT)", "finite"},
        {"coverage reversed", [&](auto& b) { w.f64(b, sum0, 1e9); }, "SPICE(INVALIDFORMAT)", "coverage"},
        {"unsupported frame", [&](auto& b) { w.i32(b, sum0 + 24, 13000); }, "SPICE(INVALIDFORMAT)", "frame code 13000"},
        {"two summaries naming the same data", [&](auto& b) {
             // Copies both data addresses, 8 bytes in all, from the first summary to the second.
             std::memcpy(b.data() + DafWriter::summaryOffset(1) + 32, b.data() + sum0 + 32, 8);
         }, "SPICE(INVALIDFORMAT)", "share data words"},
        {"text-mode transfer", [](auto& b) { b[699 + 8] = '\n'; }, "SPICE(INVALIDFORMAT)", "text mode"},
    };
    for (const Damage& d : damages) {
        std::vector<unsigned char> bytes = good;
        d.apply(bytes);
        const std::string path = write("damaged.bsp", bytes);
        EXPECT_FALSE(load(path)) << d.name << " was accepted";
        EXPECT_EQ(spicetest::shortMessage(), d.shortMsg) << d.name;
        const std::string msg = spicetest::longMessage();
        EXPECT_NE(msg.find(d.inMessage), std::string::npos) << d.name << ": " << msg;
        EXPECT_NE(msg.find(path), std::string::npos) << d.name << ": the message does not name the file: " << msg;
        // Needed before the query below, or failed_c would still report the load error and the
        // check for leftover data would prove nothing.
        reset_c();
        double p[3], lt;
        spkpos_c("5001", 1000.0, "J2000", "NONE", "5000", p, &lt);
        EXPECT_TRUE(failed_c()) << d.name << ": a damaged file left data behind";
        reset_c();
    }
    // The undamaged file loads, so each failure above came from its damage.
    ASSERT_TRUE(load(write("good.bsp", good))) << spicetest::longMessage();
}

TEST_F(SpiceSpkFiles, MissingAndNonKernelFilesFail)
{
    struct Case { std::string path; const char* shortMsg; };
    const std::vector<unsigned char> garbage = {'\x7f', 'E', 'L', 'F', 0, 1, 2, 3, 0, 0, 0, 0};
    const std::vector<unsigned char> empty;
    const std::vector<unsigned char> prose = {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'};
    // A directory must be reported like a missing file. Binary content is an invalid format, while
    // empty or plain text input is taken as a text kernel without assignments.
    const Case cases[] = {
        {(dir_ / "no-such-file.bsp").string(), "SPICE(NOSUCHFILE)"},
        {dir_.string(), "SPICE(NOSUCHFILE)"},
        {write("garbage.bin", garbage), "SPICE(INVALIDFORMAT)"},
        {write("empty.tk", empty), "SPICE(NOASSIGNMENTS)"},
        {write("prose.txt", prose), "SPICE(NOASSIGNMENTS)"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(load(c.path)) << c.path;
        EXPECT_EQ(spicetest::shortMessage(), c.shortMsg) << c.path;
        EXPECT_NE(spicetest::longMessage().find(c.path), std::string::npos) << spicetest::longMessage();
        reset_c();
    }
}

// Random damage anywhere in a valid file: loading either works or fails; it never
// crashes, and what loads still evaluates (run under AddressSanitizer in CI).
TEST_F(SpiceSpkFiles, RandomDamageNeverCrashes)
{
    const std::vector<TestSegment> segs = {
        makeSegment(6001, 6000, 2, 0.0, 1.0e5, 3, 6, 1.0e4, 51),
        makeSegment(6002, 6000, 3, 0.0, 1.0e5, 3, 6, 1.0e4, 52),
    };
    const std::vector<unsigned char> good = DafWriter(true).build(segs);
    std::mt19937 rng(99);
    int loadedCount = 0;
    for (int i = 0; i < 300; ++i) {
        std::vector<unsigned char> bytes = good;
        const int flips = 1 + int(rng() % 8);
        for (int k = 0; k < flips; ++k) bytes[rng() % bytes.size()] = static_cast<unsigned char>(rng());
        // About one file in five is also cut to a random length, possibly to nothing.
        if (rng() % 5 == 0) bytes.resize(rng() % bytes.size());
        const std::string path = write("fuzz.bsp", bytes);
        if (load(path)) {
            ++loadedCount;
            double p[3], lt;
            // Covers epochs before and after the original coverage, both of its ends and a point
            // inside. Results are ignored, and the error is cleared after each epoch so one
            // failure does not carry over to the next.
            for (double et : {-1e5, 0.0, 1.5e5, 3e5, 1e9}) {
                spkpos_c("6001", et, "J2000", "NONE", "6000", p, &lt);
                spkpos_c("6002", et, "J2000", "LT+S", "6000", p, &lt);
                reset_c();
            }
            // The next pass rewrites the same path in place, so the file must be released first.
            unload(path);
        }
        reset_c();
    }
    // Reported but not checked, since a damaged file may either load or fail.
    RecordProperty("damaged files that still loaded", loadedCount);
}

}  // namespace
