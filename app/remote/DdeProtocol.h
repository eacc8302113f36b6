#pragma once
// The line protocol of the local conversation server SKYVANE_DDE_SERVER:
// one connection is one conversation, each line one transaction, LF-ended
// UTF-8 of at most 1024 bytes.
//
//   CONNECT <topic>                 OK, or REFUSED and the connection closes
//   REQUEST AOSLOS                  OK <text>, or NOTPROCESSED
//   ADVISE START <item>             OK; then "ADVISE DATA <text>" every second
//   ADVISE STOP <item>              OK
//   POKE OBSPOS <lon> <lat> <alt>   OK, or NOTPROCESSED
//   anything else                   NOTPROCESSED
//
// Qt-free (the fuzz target builds it alone); numbers in the C locale.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct PassInformation;

namespace dde {

inline constexpr size_t kMaxLineBytes = 1024;
inline constexpr const char* kServerName = "SKYVANE_DDE_SERVER";

// Splits received bytes into lines. A line longer than the limit is dropped
// up to its LF and reported once as too long, so memory stays bounded.
class LineReader {
public:
    // onLine(line without LF (and without one CR before it), tooLong);
    // returning false discards the rest of the bytes.
    void Feed(std::string_view bytes, const std::function<bool(std::string_view line, bool tooLong)>& onLine);
    size_t PendingBytes() const { return pending_.size(); }

private:
    std::string pending_;
    bool overflow_ = false;
};

struct Transaction {
    enum Kind { Connect, Request, AdviseStart, AdviseStop, Poke, Unknown } kind = Unknown;
    std::string item;  // CONNECT: the topic
    std::string data;  // POKE: the text after the item
};
// Keywords upper case and exact; one blank between the words. A line that
// is not UTF-8 is Unknown.
Transaction ParseLine(std::string_view line);

// The topic's catalogue number: the whole topic, blanks around it allowed,
// in decimal digits (ParseUnsignedDigits); 0 when it is none, so "2.5544E+04"
// connects to no satellite rather than to satellite 2.
uint32_t ReadTopicNumber(std::string_view topic);

// "%f %f %f": longitude and latitude in degrees, altitude in metres. False
// unless all three read, are finite and the latitude lies in -90..90.
bool ParseObserverPosition(std::string_view text, double& longitudeDeg, double& latitudeDeg, double& altitudeM);

// "%s AZ: %3.2f EL: %3.2f RR: %f AH:%c"; a CR or LF of the name is sent as a blank.
std::string FormatData(const std::string& name, double azimuthDeg, double elevationDeg, double rangeRate);
// "AOS: %f LOS: %f AOSAZ: %d° LOSAZ: %d° MAX: %d°"
std::string FormatAosLos(const PassInformation& pass);

} // namespace dde
