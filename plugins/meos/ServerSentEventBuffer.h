#pragma once
// The event-stream reader of the telemetry stream: raw text in, events out.
// Line ends: the first CR LF pair anywhere in the buffer, else the first CR,
// else the first LF. A line that ended with a lone CR at the end of the text
// received so far may be the first half of a CR LF pair split between two
// chunks: an LF that comes first in the next chunk completes it and is not
// a line of its own.
//
// Both the text not yet split into lines and one event's data are bounded;
// past the bound the buffer reports Overflowed and the stream is given up.

#include <cstddef>
#include <string>
#include <string_view>

class ServerSentEventBuffer {
public:
    static constexpr std::size_t kMaxBytes = 1024 * 1024;

    // Adds received bytes; a NUL byte cuts the chunk there. False (and
    // Overflowed) when the text without a line end grows past the bound.
    bool Append(std::string_view chunk);

    // Splits lines until an empty line completes an event: true with the
    // event in Type/Data/Id. False when more text is needed (or on overflow).
    bool NextEvent();

    // Forgets the event's type and data after it was handled; the
    // identifier stays, as the event-stream format asks.
    void ClearEvent()
    {
        type_.clear();
        data_.clear();
    }

    const std::string& Type() const { return type_; }
    const std::string& Data() const { return data_; }
    const std::string& Id() const { return id_; }
    bool Overflowed() const { return overflowed_; }

private:
    void ParseServerSentEvent(std::string_view line);

    std::string raw_;
    std::size_t start_ = 0; // text before it has been taken as lines
    bool pendingCr_ = false;
    std::string type_;
    std::string data_;
    std::string id_;
    bool overflowed_ = false;
};
