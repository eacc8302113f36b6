/*
 * Turns frames into bytes and back, and cuts an incoming byte stream into frames. Encode writes
 * through Writer, and DecodePayload reads the same fields in the same order through Reader, so a
 * change to one side needs the same change on the other. ScriptFrameReader buffers input in pieces
 * of whatever size, waits until a header and its whole payload are there, and passes the payload
 * to DecodePayload. The first bad frame ends the stream for good, because frame boundaries cannot
 * be trusted after it.
 */
#include "script/ScriptFrames.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace scriptwire {
namespace {

class Writer {
public:
    void U8(std::uint8_t v) { bytes.push_back(v); }
    void U32(std::uint32_t v)
    {
        // Shifting fixes the byte order whatever the host's is: 0x01020304 goes out as 04 03 02
        // 01.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void F64(double v) { U64(std::bit_cast<std::uint64_t>(v)); }
    void Text(const std::string& text)
    {
        U32(static_cast<std::uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    std::vector<std::uint8_t> bytes;
};

// Bounds-checked cursor over a payload it does not own. at_ never passes size_, so size_ - at_
// cannot wrap; a read that does not fit returns false.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool U8(std::uint8_t& v)
    {
        if (size_ - at_ < 1)
            return false;
        v = data_[at_++];
        return true;
    }
    bool U32(std::uint32_t& v)
    {
        if (size_ - at_ < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(data_[at_ + i]) << (8 * i);
        at_ += 4;
        return true;
    }
    bool I32(std::int32_t& v)
    {
        std::uint32_t u = 0;
        if (!U32(u))
            return false;
        // Negative values travel as two's complement: FF FF FF FF comes back as -1.
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool F64(double& v)
    {
        if (size_ - at_ < 8)
            return false;
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u |= static_cast<std::uint64_t>(data_[at_ + i]) << (8 * i);
        at_ += 8;
        v = std::bit_cast<double>(u);
        return true;
    }
    bool Text(std::string& text)
    {
        std::uint32_t n = 0;
        // The count comes from the sender, so it is compared with the bytes left before anything
        // is copied. Writing the test as at_ + n > size_ could overflow where size_t has 32 bits.
        if (!U32(n) || size_ - at_ < n)
            return false;
        text.assign(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return true;
    }
    bool AtEnd() const { return at_ == size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace

std::vector<std::uint8_t> Encode(const Frame& frame)
{
    Writer w;
    // Reserves the header; the length is known only once the payload is written.
    w.U32(0);
    std::visit(
        [&](const auto& f) {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, StartFrame>) {
                w.U8(static_cast<std::uint8_t>(FrameType::Start));
                w.F64(f.julianDate);
                w.F64(f.longitude);
                w.F64(f.latitude);
                w.F64(f.altitudeM);
                w.U8(f.refraction ? 1 : 0);
                w.U32(f.limitMs);
                w.Text(f.expression);
            } else if constexpr (std::is_same_v<F, SatelliteFrame>) {
                w.U8(static_cast<std::uint8_t>(FrameType::Satellite));
                w.U32(f.row);
                w.Text(f.xml);
            } else if constexpr (std::is_same_v<F, EndFrame>) {
                w.U8(static_cast<std::uint8_t>(FrameType::End));
            } else if constexpr (std::is_same_v<F, ReadyFrame>) {
                w.U8(static_cast<std::uint8_t>(FrameType::Ready));
                w.U32(f.version);
            } else if constexpr (std::is_same_v<F, RowFrame>) {
                w.U8(static_cast<std::uint8_t>(FrameType::Row));
                w.U32(f.row);
                w.U8(static_cast<std::uint8_t>(f.outcome));
                w.Text(f.error);
                w.U32(static_cast<std::uint32_t>(f.line));
                w.Text(f.sourceLine);
            } else {
                w.U8(static_cast<std::uint8_t>(FrameType::Done));
            }
        },
        frame);
    // The length leaves out the header itself. A ReadyFrame of version 1 gives 9 bytes: length 5
    // (05 00 00 00), type 0A, then 01 00 00 00.
    const auto length = static_cast<std::uint32_t>(w.bytes.size() - kHeaderSize);
    for (int i = 0; i < 4; ++i)
        w.bytes[i] = static_cast<std::uint8_t>(length >> (8 * i));
    return w.bytes;
}

std::optional<Frame> DecodePayload(const std::uint8_t* data, std::size_t size)
{
    Reader r(data, size);
    std::uint8_t type = 0;
    if (!r.U8(type))
        return std::nullopt;
    Frame frame;
    bool ok = false;
    switch (static_cast<FrameType>(type)) {
    case FrameType::Start: {
        StartFrame f;
        std::uint8_t refraction = 0;
        // The && chain reads the fields in wire order and stops at the first that fails. A
        // refraction byte other than 0 or 1 is refused too.
        ok = r.F64(f.julianDate) && r.F64(f.longitude) && r.F64(f.latitude) && r.F64(f.altitudeM) &&
             r.U8(refraction) && refraction <= 1 && r.U32(f.limitMs) && r.Text(f.expression);
        f.refraction = refraction == 1;
        frame = std::move(f);
        break;
    }
    case FrameType::Satellite: {
        SatelliteFrame f;
        ok = r.U32(f.row) && r.Text(f.xml);
        frame = std::move(f);
        break;
    }
    case FrameType::End: ok = true; frame = EndFrame{}; break;
    case FrameType::Ready: {
        ReadyFrame f;
        ok = r.U32(f.version);
        frame = f;
        break;
    }
    case FrameType::Row: {
        RowFrame f;
        std::uint8_t outcome = 0;
        // The range test must move along with the last Outcome value, or a newly added outcome
        // would be refused here. The cast below may see a bad byte, but then ok is false and the
        // frame is dropped.
        ok = r.U32(f.row) && r.U8(outcome) && outcome <= static_cast<std::uint8_t>(Outcome::TimeLimit) &&
             r.Text(f.error) && r.I32(f.line) && r.Text(f.sourceLine);
        f.outcome = static_cast<Outcome>(outcome);
        frame = std::move(f);
        break;
    }
    case FrameType::Done: ok = true; frame = DoneFrame{}; break;
    default: return std::nullopt;
    }
    // Bytes left over mean that the two sides disagree about the layout, so they are as fatal as
    // missing ones.
    if (!ok || !r.AtEnd())
        return std::nullopt;
    return frame;
}

void ScriptFrameReader::Append(const char* data, std::size_t size)
{
    if (malformed_)
        return;
    // Consumed bytes stay in front of offset_ until they are cheap to drop: at once when nothing
    // is left unread, otherwise only after more than 1 MiB has piled up, so that a partial frame
    // is not moved on every call.
    if (offset_ > 0 && offset_ == buffer_.size()) {
        buffer_.clear();
        offset_ = 0;
    } else if (offset_ > kMaxPayload) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(offset_));
        offset_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

ScriptFrameReader::Status ScriptFrameReader::Next(Frame& frame)
{
    if (malformed_)
        return Status::Malformed;
    const std::size_t available = buffer_.size() - offset_;
    if (available < kHeaderSize)
        return Status::NeedMore;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<std::uint32_t>(buffer_[offset_ + i]) << (8 * i);
    // Tested before waiting for the payload, so that an absurd length fails at once instead of
    // buffering without end. Zero is refused because a payload has at least its type byte.
    if (length == 0 || length > kMaxPayload) {
        malformed_ = true;
        return Status::Malformed;
    }
    // Nothing is consumed yet, so the next call reads the header again. If a 9-byte frame arrives
    // as 6 and 3 bytes, the first call finds 2 of 5 payload bytes and the second finds all 5.
    if (available - kHeaderSize < length)
        return Status::NeedMore;
    std::optional<Frame> decoded = DecodePayload(buffer_.data() + offset_ + kHeaderSize, length);
    offset_ += kHeaderSize + length;
    if (!decoded) {
        malformed_ = true;
        return Status::Malformed;
    }
    // The caller's frame is written only on success; the other statuses leave it as it was.
    frame = std::move(*decoded);
    return Status::Frame;
}

} // namespace scriptwire
