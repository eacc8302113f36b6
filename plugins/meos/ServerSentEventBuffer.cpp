/*
 * Turns the stream's chunks into events. Append adds text to raw_, and NextEvent takes lines from
 * start_ onwards until an empty line ends an event, so the caller loops on NextEvent after an
 * Append and calls ClearEvent between events. Once overflowed_ is set, Append refuses further
 * text.
 */
#include "plugins/meos/ServerSentEventBuffer.h"

bool ServerSentEventBuffer::Append(std::string_view chunk)
{
    if (overflowed_)
        return false;
    const std::size_t nul = chunk.find('\0');
    if (nul != std::string_view::npos)
        chunk = chunk.substr(0, nul);
    // Taken lines are dropped once per chunk, and before the bound is checked, so that only
    // pending text counts.
    if (start_ > 0) {
        raw_.erase(0, start_);
        start_ = 0;
    }
    if (raw_.size() + chunk.size() > kMaxBytes) {
        // Keep what fits: complete lines in it are still handled.
        raw_.append(chunk.substr(0, kMaxBytes - raw_.size()));
        overflowed_ = true;
        return false;
    }
    raw_.append(chunk);
    return true;
}

bool ServerSentEventBuffer::NextEvent()
{
    for (;;) {
        std::string_view text(raw_);
        text.remove_prefix(start_);
        // With "data: x\r" and then "\ndata: y", the LF is skipped here; read as an empty line it
        // would end the event too early.
        if (pendingCr_ && !text.empty()) {
            pendingCr_ = false;
            if (text.front() == '\n') {
                ++start_;
                continue;
            }
        }
        std::size_t end = text.find("\r\n");
        std::size_t length = 2;
        if (end == std::string_view::npos) {
            length = 1;
            end = text.find('\r');
            if (end == std::string_view::npos)
                end = text.find('\n');
        }
        if (end == std::string_view::npos)
            return false;
        const std::string_view line = text.substr(0, end);
        const bool loneCrAtEnd = length == 1 && text[end] == '\r' && end + 1 == text.size();
        start_ += end + length;
        pendingCr_ = loneCrAtEnd;
        if (line.empty())
            return true;
        ParseServerSentEvent(line);
        // Many short data lines can pass the bound although raw_ never does, so the sum is checked
        // too.
        if (data_.size() > kMaxBytes) {
            overflowed_ = true;
            data_.clear();
            return false;
        }
    }
}

void ServerSentEventBuffer::ParseServerSentEvent(std::string_view line)
{
    if (line.front() == ':')
        return; // comment
    const std::size_t colon = line.find(':');
    const std::string_view field = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    if (field == "event") {
        type_.assign(value);
    } else if (field == "data") {
        // Data lines "a" and "b" give "a\nb\n"; the last LF stays.
        data_.append(value);
        data_.push_back('\n');
    } else if (field == "id") {
        id_.assign(value);
    }
    // "retry" (a reconnection time) and unknown fields change nothing: the
    // telemetry thread reconnects on its own schedule.
}
