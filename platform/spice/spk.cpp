// DAF container and SPK segments of types 2 and 3 (Chebyshev position, and position
// and velocity), the per-body segment index and the chaining of segments.
//
// File layout (NAIF DAF and SPK Required Reading): 1024-byte records; the file record
// holds the identification word, ND and NI, the first and last summary record numbers
// and the binary format ("LTL-IEEE" / "BIG-IEEE"); each summary record begins with the
// next and previous summary record numbers and the count of summaries, followed by the
// summaries (ND doubles, then NI 32-bit integers packed into doubles). An SPK summary
// has ND = 2 (coverage) and NI = 6 (target, centre, frame, type, first and last word).
#include "internal.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace skyvane::spice::detail {
namespace {

constexpr size_t kRecordBytes = 1024;
constexpr size_t kMaxCoefficients = 256;

class Reader {
public:
    Reader(const unsigned char* bytes, size_t size, bool bigEndian)
        : b_(bytes), size_(size), swap_(bigEndian != (std::endian::native == std::endian::big)) {}

    bool inRange(size_t offset, size_t size) const { return offset <= size_ && size <= size_ - offset; }
    bool swapped() const { return swap_; }

    double dbl(size_t offset) const
    {
        unsigned char t[8];
        std::memcpy(t, b_ + offset, 8);
        if (swap_)
            for (int i = 0; i < 4; ++i) std::swap(t[i], t[7 - i]);
        double v;
        std::memcpy(&v, t, 8);
        return v;
    }

    std::int32_t i32(size_t offset) const
    {
        unsigned char t[4];
        std::memcpy(t, b_ + offset, 4);
        if (swap_) {
            std::swap(t[0], t[3]);
            std::swap(t[1], t[2]);
        }
        std::int32_t v;
        std::memcpy(&v, t, 4);
        return v;
    }

private:
    const unsigned char* b_;
    size_t size_;
    bool swap_;
};

bool isIntegral(double v, double lo, double hi) { return std::isfinite(v) && v == std::floor(v) && v >= lo && v <= hi; }

// The index of loaded segments by body, highest priority first.
struct Index {
    std::vector<std::shared_ptr<const SpkFile>> files;
    std::vector<const Segment*> small[1000];
    std::unordered_map<int, std::vector<const Segment*>> other;

    const std::vector<const Segment*>* list(int body) const
    {
        if (body >= 0 && body < 1000) return &small[body];
        auto it = other.find(body);
        return it == other.end() ? nullptr : &it->second;
    }
};

Index& index()
{
    static Index idx;
    return idx;
}

const Segment* findSegment(int body, double et)
{
    const std::vector<const Segment*>* l = index().list(body);
    if (l == nullptr) return nullptr;
    for (const Segment* s : *l)
        if (et >= s->start && et <= s->end) return s;
    return nullptr;
}

// State of a segment's target relative to its centre, rotated to J2000.
void segmentStateJ2000(const Segment& s, double et, double st[6], bool velocity)
{
    s.evaluate(et, st, velocity);
    if (s.frame != 1) {
        const double* m = nullptr;
        inertialToJ2000(s.frame, m);   // only supported frames reach the index
        const double(*mm)[3] = reinterpret_cast<const double(*)[3]>(m);
        mxvInline(mm, st, st);
        mxvInline(mm, st + 3, st + 3);
    }
}

constexpr int kMaxChain = 64;

}  // namespace

void Segment::evaluate(double et, double st[6], bool velocity) const
{
    // Clamped as a double: a coverage wider than the records must not overflow the index.
    double fi = std::floor((et - init) / intlen);
    if (!(fi >= 0.0)) fi = 0.0;
    if (fi > double(nrec - 1)) fi = double(nrec - 1);
    const long long i = static_cast<long long>(fi);
    const double* rec = records() + static_cast<size_t>(i) * static_cast<size_t>(rsize);
    const double mid = rec[0], radius = rec[1];
    const double x = (et - mid) / radius;
    const double* c = rec + 2;
    if (!velocity || type == 3) {
        // Clenshaw's recurrence for sum c_n T_n(x), three components side by side so
        // that their independent chains overlap in the pipeline.
        const double x2 = 2.0 * x;
        for (int group = 0; group < (velocity ? 2 : 1); ++group) {
            const double* cx = c + (3 * group) * ncoef;
            const double* cy = cx + ncoef;
            const double* cz = cy + ncoef;
            double bx1 = 0, bx2 = 0, by1 = 0, by2 = 0, bz1 = 0, bz2 = 0;
            for (int n = ncoef - 1; n >= 1; --n) {
                const double bx0 = x2 * bx1 - bx2 + cx[n];
                const double by0 = x2 * by1 - by2 + cy[n];
                const double bz0 = x2 * bz1 - bz2 + cz[n];
                bx2 = bx1; bx1 = bx0;
                by2 = by1; by1 = by0;
                bz2 = bz1; bz1 = bz0;
            }
            st[3 * group + 0] = x * bx1 - bx2 + cx[0];
            st[3 * group + 1] = x * by1 - by2 + cy[0];
            st[3 * group + 2] = x * bz1 - bz2 + cz[0];
        }
        return;
    }
    // T_n(x) by the three-term recurrence, and T_n'(x) from differentiating it.
    double t[kMaxCoefficients], dt[kMaxCoefficients];
    t[0] = 1.0;
    dt[0] = 0.0;
    if (ncoef > 1) { t[1] = x; dt[1] = 1.0; }
    const double x2 = 2.0 * x;
    for (int n = 2; n < ncoef; ++n) {
        t[n] = x2 * t[n - 1] - t[n - 2];
        dt[n] = 2.0 * t[n - 1] + x2 * dt[n - 1] - dt[n - 2];
    }
    for (int k = 0; k < 3; ++k, c += ncoef) {
        double p = 0.0, v = 0.0;
        for (int n = ncoef - 1; n >= 0; --n) {
            p += c[n] * t[n];
            v += c[n] * dt[n];
        }
        st[k] = p;
        st[k + 3] = v / radius;
    }
}

bool readSpk(const std::string& path, SpkFile& out)
{
    auto bad = [&](const std::string& why) {
        signalError("SPICE(INVALIDFORMAT)", "The SPK file " + path + " is damaged or not an SPK file: " + why + ".");
        return false;
    };
    const unsigned char* bytes = out.bytes.get();
    const size_t byteCount = bytes ? out.size : 0;
    if (byteCount < kRecordBytes) return bad("it is shorter than one 1024-byte record");
    const std::string idword(reinterpret_cast<const char*>(bytes), 8);
    if (idword != "DAF/SPK " && idword != "NAIF/DAF")
        return bad("its identification word is '" + idword + "', not 'DAF/SPK '");
    const std::string fmt(reinterpret_cast<const char*>(bytes) + 88, 8);
    bool big;
    if (fmt == "BIG-IEEE") big = true;
    else if (fmt == "LTL-IEEE") big = false;
    else {
        // Files older than the format field: the byte order that makes ND = 2 is the one.
        std::int32_t nd;
        std::memcpy(&nd, bytes + 8, 4);
        const bool nativeTwo = nd == 2;
        big = (std::endian::native == std::endian::big) ? nativeTwo : !nativeTwo;
    }
    // A binary file moved in text mode loses or changes these bytes.
    static const char kFtp[] = "FTPSTR:\r:\n:\r\n:\r\x00:\x81:\x10\xce:ENDFTP";
    if (std::memcmp(bytes + 699, "FTPSTR:", 7) == 0 && std::memcmp(bytes + 699, kFtp, sizeof kFtp - 1) != 0)
        return bad("its transfer-check string is altered (was it copied in text mode?)");
    const Reader r(bytes, byteCount, big);
    const std::int32_t nd = r.i32(8), ni = r.i32(12);
    if (nd != 2 || ni != 6)
        return bad("ND = " + std::to_string(nd) + " and NI = " + std::to_string(ni) + " where an SPK has 2 and 6");
    const std::int32_t fward = r.i32(76);
    const size_t nrecords = byteCount / kRecordBytes;
    const size_t summaryDoubles = 2 + 3;   // ND + (NI + 1) / 2
    size_t recno = static_cast<size_t>(fward);
    if (fward < 2 || recno > nrecords) return bad("its first summary record number " + std::to_string(fward) + " is outside the file");
    std::vector<bool> visited(nrecords + 1, false);
    const size_t totalWords = byteCount / 8;
    // Segments of a sound file do not share words; capping what is copied at the file's
    // own size stops a file whose summaries all name the same data from multiplying it.
    size_t copiedWords = 0;
    std::vector<std::pair<size_t, size_t>> ranges;
    while (recno != 0) {
        if (recno < 2 || recno > nrecords) return bad("summary record " + std::to_string(recno) + " is outside the file");
        if (visited[recno]) return bad("its summary records form a loop");
        visited[recno] = true;
        const size_t base = (recno - 1) * kRecordBytes;
        const double next = r.dbl(base), nsum = r.dbl(base + 16);
        if (!isIntegral(next, 0, double(nrecords)) || !isIntegral(nsum, 0, double((128 - 3) / summaryDoubles)))
            return bad("summary record " + std::to_string(recno) + " has a malformed control area");
        for (int k = 0; k < int(nsum); ++k) {
            const size_t so = base + 24 + size_t(k) * summaryDoubles * 8;
            Segment s;
            s.start = r.dbl(so);
            s.end = r.dbl(so + 8);
            s.target = r.i32(so + 16);
            s.center = r.i32(so + 20);
            s.frame = r.i32(so + 24);
            s.type = r.i32(so + 28);
            const std::int32_t first = r.i32(so + 32), last = r.i32(so + 36);
            const std::string which = "segment " + std::to_string(out.segments.size() + 1) + " (body " + std::to_string(s.target) + ")";
            if (!std::isfinite(s.start) || !std::isfinite(s.end) || s.start > s.end)
                return bad(which + " has a malformed coverage interval");
            if (first < 1 || last < first || size_t(last) > totalWords)
                return bad(which + " has data addresses " + std::to_string(first) + ".." + std::to_string(last) + " outside the file");
            if (s.type != 2 && s.type != 3)
                continue;   // other segment types are not read; their bodies have no data here
            const double* m = nullptr;
            if (!inertialToJ2000(s.frame, m))
                return bad(which + " uses frame code " + std::to_string(s.frame) + "; only J2000 (1) and ECLIPJ2000 (17) are supported");
            const size_t words = size_t(last) - size_t(first) + 1;
            if (words < 4 + 5) return bad(which + " is too short for a Chebyshev segment");
            const size_t dirOff = (size_t(last) - 4) * 8;
            s.init = r.dbl(dirOff);
            s.intlen = r.dbl(dirOff + 8);
            const double rsize = r.dbl(dirOff + 16), n = r.dbl(dirOff + 24);
            const int comps = s.type == 2 ? 3 : 6;
            if (!std::isfinite(s.init) || !(s.intlen > 0) || !std::isfinite(s.intlen) ||
                !isIntegral(rsize, 2 + comps, 2 + comps * double(kMaxCoefficients)) || !isIntegral(n, 1, double(words)))
                return bad(which + " has a malformed directory (INIT, INTLEN, RSIZE, N)");
            s.rsize = int(rsize);
            s.nrec = int(n);
            if ((s.rsize - 2) % comps != 0) return bad(which + " has a record size that does not fit its type");
            s.ncoef = (s.rsize - 2) / comps;
            if (size_t(s.nrec) * size_t(s.rsize) + 4 != words)
                return bad(which + " holds " + std::to_string(words) + " words where its directory implies " +
                           std::to_string(size_t(s.nrec) * size_t(s.rsize) + 4));
            ranges.emplace_back(size_t(first), size_t(last));
            copiedWords += words;
            if (copiedWords > totalWords)
                return bad(which + " overlaps the data of other segments");
            // The words are used where they lie when the byte order is the machine's:
            // copying a large file costs far more than reading it.
            const size_t count = size_t(s.nrec) * size_t(s.rsize);
            const size_t dataOff = (size_t(first) - 1) * 8;
            if (r.swapped()) {
                s.swapped.resize(count);
                for (size_t w = 0; w < count; ++w) s.swapped[w] = r.dbl(dataOff + w * 8);
            } else {
                s.mapped = reinterpret_cast<const double*>(bytes + dataOff);
            }
            const double* values = s.records();
            for (size_t w = 0; w < count; ++w)
                if (!std::isfinite(values[w])) return bad(which + " holds a value that is not a finite number");
            for (int rec = 0; rec < s.nrec; ++rec)
                if (!(values[size_t(rec) * size_t(s.rsize) + 1] > 0))
                    return bad(which + " record " + std::to_string(rec + 1) + " has a radius that is not positive");
            out.segments.push_back(std::move(s));
        }
        recno = static_cast<size_t>(next);
    }
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first <= ranges[i - 1].second)
            return bad("two segments share data words " + std::to_string(ranges[i].first) + ".." +
                       std::to_string(std::min(ranges[i].second, ranges[i - 1].second)));
    out.path = path;
    return true;
}

void spkRebuildIndex(const std::vector<std::shared_ptr<const SpkFile>>& filesInLoadOrder)
{
    Index& idx = index();
    for (auto& l : idx.small) l.clear();
    idx.other.clear();
    idx.files = filesInLoadOrder;
    // Later files, and later segments within a file, take precedence.
    for (auto f = filesInLoadOrder.rbegin(); f != filesInLoadOrder.rend(); ++f) {
        for (auto s = (*f)->segments.rbegin(); s != (*f)->segments.rend(); ++s) {
            const Segment* seg = &*s;
            if (seg->target >= 0 && seg->target < 1000) idx.small[seg->target].push_back(seg);
            else idx.other[seg->target].push_back(seg);
        }
    }
}

bool barycentricState(int body, double et, double st[6], bool velocity)
{
    for (int i = 0; i < 6; ++i) st[i] = 0.0;
    int b = body;
    for (int depth = 0; b != 0; ++depth) {
        if (depth > kMaxChain) return false;
        const Segment* s = findSegment(b, et);
        if (s == nullptr) return false;
        double part[6] = {0, 0, 0, 0, 0, 0};
        segmentStateJ2000(*s, et, part, velocity);
        for (int i = 0; i < 6; ++i) st[i] += part[i];
        b = s->center;
    }
    return true;
}

bool geometricState(int target, int observer, double et, double st[6], bool velocity)
{
    for (int i = 0; i < 6; ++i) st[i] = 0.0;
    if (target == observer) return true;
    struct Node { int body; double st[6]; };
    // Each chain lists the bodies reached from its start and the start's state relative to them.
    auto chain = [&](int start, Node* nodes) {
        int n = 0;
        nodes[0].body = start;
        for (int i = 0; i < 6; ++i) nodes[0].st[i] = 0.0;
        n = 1;
        while (n < kMaxChain) {
            const Segment* s = findSegment(nodes[n - 1].body, et);
            if (s == nullptr) break;
            double part[6] = {0, 0, 0, 0, 0, 0};
            segmentStateJ2000(*s, et, part, velocity);
            nodes[n].body = s->center;
            for (int i = 0; i < 6; ++i) nodes[n].st[i] = nodes[n - 1].st[i] + part[i];
            ++n;
        }
        return n;
    };
    Node tn[kMaxChain], on[kMaxChain];
    const int nt = chain(target, tn);
    const int no = chain(observer, on);
    for (int j = 0; j < no; ++j) {
        for (int i = 0; i < nt; ++i) {
            if (tn[i].body == on[j].body) {
                for (int k = 0; k < 6; ++k) st[k] = tn[i].st[k] - on[j].st[k];
                return true;
            }
        }
    }
    return false;
}

void signalInsufficient(int target, int observer, double et)
{
    auto name = [](int id) {
        const char* n = bodyName(id);
        return n ? std::string(n) + " (" + std::to_string(id) + ")" : std::to_string(id);
    };
    signalError("SPICE(SPKINSUFFDATA)", "Insufficient ephemeris data has been loaded to compute the position of " +
                                            name(target) + " relative to " + name(observer) + " at the ephemeris epoch " +
                                            describeEt(et) + ".");
}

}  // namespace skyvane::spice::detail
