/*
 * Turns the bytes of one conversation into transactions and builds the text that goes back.
 * Received bytes go through Feed, which hands each finished line to a callback; ParseLine splits
 * the line into kind, item and data, and the two readers below it turn those texts into numbers.
 * Only LineReader keeps state between calls, so each connection needs a reader of its own.
 */
#include "app/remote/DdeProtocol.h"

#include "model/core/Numbers.h"
#include "model/core/TextEncoding.h"
#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/objects/TrackableObject.h"

#include <algorithm>
#include <cmath>

namespace dde {

// Bytes after the last LF stay in pending_ for the next call. The state is reset before onLine
// runs, so a callback that returns false leaves no half line behind.
void LineReader::Feed(std::string_view bytes, const std::function<bool(std::string_view, bool)>& onLine)
{
    size_t position = 0;
    while (position < bytes.size()) {
        const size_t lf = bytes.find('\n', position);
        const size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        if (!overflow_) {
            pending_.append(bytes.data() + position, end - position);
            // The LF's own CR may still come: one byte of grace.
            if (pending_.size() > kMaxLineBytes + 1) {
                // 1024 bytes plus CR make 1025 and still fit; at 1026 the text is dropped and the
                // flag skips everything up to the next LF.
                pending_.clear();
                overflow_ = true;
            }
        }
        if (lf == std::string_view::npos)
            return;
        position = lf + 1;
        const bool tooLong = overflow_;
        std::string line;
        line.swap(pending_);
        overflow_ = false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const bool over = tooLong || line.size() > kMaxLineBytes;
        if (!onLine(over ? std::string_view() : std::string_view(line), over))
            return;
    }
}

Transaction ParseLine(std::string_view line)
{
    Transaction t;
    if (!IsWellFormedUtf8(line))
        return t;
    // The line must be longer than the prefix, so "CONNECT " with nothing after it stays Unknown.
    const auto startsWith = [&line](std::string_view prefix) {
        return line.size() > prefix.size() && line.substr(0, prefix.size()) == prefix;
    };
    if (startsWith("CONNECT ")) {
        t.kind = Transaction::Connect;
        t.item = std::string(line.substr(8));
    } else if (startsWith("REQUEST ")) {
        t.kind = Transaction::Request;
        t.item = std::string(line.substr(8));
    } else if (startsWith("ADVISE START ")) {
        t.kind = Transaction::AdviseStart;
        t.item = std::string(line.substr(13));
    } else if (startsWith("ADVISE STOP ")) {
        t.kind = Transaction::AdviseStop;
        t.item = std::string(line.substr(12));
    } else if (startsWith("POKE ")) {
        const std::string_view rest = line.substr(5);
        const size_t blank = rest.find(' ');
        t.kind = Transaction::Poke;
        // "POKE OBSPOS 10 50 120" gives item "OBSPOS" and data "10 50 120"; without a second blank
        // the rest is all item.
        t.item = std::string(rest.substr(0, blank));
        if (blank != std::string_view::npos)
            t.data = std::string(rest.substr(blank + 1));
    }
    return t;
}

uint32_t ReadTopicNumber(std::string_view topic)
{
    uint32_t number = 0;
    return ParseUnsignedDigits(topic, 1, kMaxNoradCatId, number) ? number : 0;
}

bool ParseObserverPosition(std::string_view text, double& longitudeDeg, double& latitudeDeg, double& altitudeM)
{
    const std::string copy(text);
    const char* position = copy.c_str();
    double values[3];
    for (double& value : values) {
        char* end = nullptr;
        // Each number starts where the last one ended; text after the third is ignored. The
        // outputs are set only when every check has passed.
        value = CStrToD(position, &end);
        if (!end || end == position || !std::isfinite(value))
            return false;
        position = end;
    }
    if (values[1] < -90.0 || values[1] > 90.0)
        return false;
    longitudeDeg = values[0];
    latitudeDeg = values[1];
    altitudeM = values[2];
    return true;
}

std::string FormatData(const std::string& name, double azimuthDeg, double elevationDeg, double rangeRate)
{
    // A line ends at LF: a line break in the name would cut the push in two.
    std::string oneLine = name;
    std::replace_if(oneLine.begin(), oneLine.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    // AH is Y only above the horizon: an elevation of exactly 0 gives N.
    return StrFormat("%s AZ: %3.2f EL: %3.2f RR: %f AH:%c", oneLine.c_str(), azimuthDeg, elevationDeg, rangeRate,
                     elevationDeg > 0.0 ? 'Y' : 'N');
}

std::string FormatAosLos(const PassInformation& pass)
{
    return StrFormat("AOS: %f LOS: %f AOSAZ: %d\xC2\xB0 LOSAZ: %d\xC2\xB0 MAX: %d\xC2\xB0", pass.aosTime, pass.losTime,
                     RoundToInt(pass.aosAzimuth), RoundToInt(pass.losAzimuth),
                     RoundToInt(pass.culminationElevation));
}

} // namespace dde
