/*
 * Turns typed frames into length-prefixed bytes and back. Outbound, EncodeFrame checks the texts,
 * lets a Writer append the fields and patches in the length; WriteFrame sends the result to a
 * descriptor. Inbound, FrameReader::Read collects a frame from a stream and DecodeFrame takes one
 * from memory; both pass the payload to DecodePayload, whose Reader checks the bounds of each
 * field. Encoder and decoder must name a frame's fields in the same order, since nothing in the
 * bytes marks where a field begins. The caller's Frame is assigned only after its payload has
 * decoded in full.
 */
#include "timeserver/proxy/SynchFrames.h"

#include "model/core/TextEncoding.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace synchwire {

namespace {

// Inherits from several lambdas and merges their call operators, so std::visit picks the handler
// by the type held in the variant. A type without a matching handler does not compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Lets the braces deduce the lambda types, which cannot be written out.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The limit counts bytes, not characters: 2,049 two-byte characters are 4,098 bytes and are
// refused.
bool TextAllowed(const std::string& text) { return text.size() <= kMaxText && IsWellFormedUtf8(text); }

// Appends to the caller's vector through a reference, so the vector must outlive it. It checks
// nothing itself; EncodeFrame has to refuse bad texts beforehand.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
    void U8(std::uint8_t value) { out_.push_back(value); }
    void U32(std::uint32_t value)
    {
        // Shifting makes the order independent of the host: 0x01020304 is written as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void U64(std::uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void F64(double value)
    {
        std::uint64_t bits = 0;
        // Copies the bit pattern without converting the number: 1.0 is 0x3FF0000000000000, written
        // as six zero bytes, then F0 3F.
        std::memcpy(&bits, &value, sizeof bits);
        U64(bits);
    }
    void Text(const std::string& text)
    {
        // The cast loses nothing, because TextAllowed has already capped the size.
        U32(static_cast<std::uint32_t>(text.size()));
        out_.insert(out_.end(), text.begin(), text.end());
    }
    // Writes 2 + 32 + 16 = 50 bytes, in the order Reader::Times takes them back.
    void Times(const SyncTimes& times)
    {
        U8(times.leapIndicator);
        U8(times.stratum);
        U64(times.originateTime);
        U64(times.receiveTime);
        U64(times.transmitTime);
        U64(times.destinationTime);
        F64(times.delay);
        F64(times.offset);
    }

private:
    std::vector<std::uint8_t>& out_;
};

// Reads fields in order; the first failure sticks and later reads do nothing.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    DecodeStatus Status() const { return status_; }
    DecodeStatus Finish() const
    {
        // An earlier failure takes precedence; otherwise the bytes left unread after it would be
        // reported as trailing.
        if (status_ != DecodeStatus::Ok)
            return status_;
        return position_ == size_ ? DecodeStatus::Ok : DecodeStatus::TrailingBytes;
    }

    std::uint8_t U8()
    {
        // The 0 returned on failure looks like a real 0, so callers must consult Status or Finish
        // before using any field.
        if (!Need(1))
            return 0;
        return data_[position_++];
    }
    std::uint32_t U32()
    {
        if (!Need(4))
            return 0;
        std::uint32_t value = 0;
        // Starts at the highest byte so that the first one ends up lowest: 04 03 02 01 becomes
        // 0x01020304.
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | data_[position_ + static_cast<std::size_t>(i)];
        position_ += 4;
        return value;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::uint64_t U64()
    {
        if (!Need(8))
            return 0;
        std::uint64_t value = 0;
        for (int i = 7; i >= 0; --i)
            value = (value << 8) | data_[position_ + static_cast<std::size_t>(i)];
        position_ += 8;
        return value;
    }
    double F64()
    {
        const std::uint64_t bits = U64();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string Text()
    {
        const std::uint32_t length = U32();
        if (status_ != DecodeStatus::Ok)
            return {};
        // Tested before Need: a claimed length of 5,000 is TextTooLong even if the payload is also
        // too short. No string is allocated until both tests pass.
        if (length > kMaxText)
            return Refuse(DecodeStatus::TextTooLong);
        if (!Need(length))
            return {};
        std::string text(reinterpret_cast<const char*>(data_ + position_), length);
        position_ += length;
        if (!IsWellFormedUtf8(text))
            return Refuse(DecodeStatus::BadUtf8);
        return text;
    }
    void Times(SyncTimes& times)
    {
        times.leapIndicator = U8();
        times.stratum = U8();
        times.originateTime = U64();
        times.receiveTime = U64();
        times.transmitTime = U64();
        times.destinationTime = U64();
        times.delay = F64();
        times.offset = F64();
    }
    // Keeps the first failure. The empty string it returns merely lets Text refuse in one
    // statement.
    std::string Refuse(DecodeStatus status)
    {
        if (status_ == DecodeStatus::Ok)
            status_ = status;
        return {};
    }

private:
    bool Need(std::size_t count)
    {
        if (status_ != DecodeStatus::Ok)
            return false;
        // Comparing the remainder avoids a sum that could wrap; position_ never passes size_, so
        // the subtraction cannot wrap either.
        if (size_ - position_ < count) {
            status_ = DecodeStatus::Truncated;
            return false;
        }
        return true;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    DecodeStatus status_ = DecodeStatus::Ok;
};

std::uint32_t ReadHeader(const std::uint8_t* data)
{
    // Each byte is widened to 32 unsigned bits first, since a plain int shifted by 24 could reach
    // the sign bit. The caller must supply four bytes.
    return std::uint32_t{data[0]} | (std::uint32_t{data[1]} << 8) | (std::uint32_t{data[2]} << 16) |
           (std::uint32_t{data[3]} << 24);
}

// The minimum of 1 is the type byte.
bool LengthAllowed(std::uint32_t length) { return length >= 1 && length <= kMaxPayload; }

}  // namespace

FrameType TypeOf(const Frame& frame)
{
    // Maps by type rather than by the variant's index, so reordering the variant leaves the
    // numbers on the wire alone.
    return std::visit(Overloaded{
                          [](const HelloFrame&) { return FrameType::Hello; },
                          [](const CallFrame&) { return FrameType::Call; },
                          [](const ReturnFrame&) { return FrameType::Return; },
                          [](const SyncPassedFrame&) { return FrameType::SyncPassed; },
                          [](const SyncCheckedFrame&) { return FrameType::SyncChecked; },
                          [](const SyncFailedFrame&) { return FrameType::SyncFailed; },
                      },
                      frame);
}

std::string ClampText(std::string text)
{
    if (text.size() <= kMaxText)
        return text;
    // text[end] is the first byte to be dropped. If a three-byte character occupies bytes 4,095 to
    // 4,097, text[4096] is a continuation byte, so end steps back to 4,095 and the whole character
    // goes.
    std::size_t end = kMaxText;
    // Back up over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

bool EncodeFrame(const Frame& frame, std::vector<std::uint8_t>& out)
{
    // Runs before anything is appended, which is what keeps `out` unchanged on refusal. The
    // catch-all accepts frames without text, so a new frame type that carries one needs its own
    // handler here.
    const bool textsAllowed = std::visit(Overloaded{
                                             [](const CallFrame& f) { return TextAllowed(f.server); },
                                             [](const SyncFailedFrame& f) { return TextAllowed(f.text); },
                                             [](const auto&) { return true; },
                                         },
                                         frame);
    if (!textsAllowed)
        return false;

    // `out` may already hold earlier frames. An index is kept rather than a pointer because
    // appending can move the storage.
    const std::size_t start = out.size();
    Writer writer(out);
    writer.U32(0);  // the length, filled in below
    writer.U8(static_cast<std::uint8_t>(TypeOf(frame)));
    std::visit(Overloaded{
                   [&](const HelloFrame& f) {
                       writer.U32(f.version);
                       writer.U8(f.privileged ? 1 : 0);
                   },
                   [&](const CallFrame& f) {
                       writer.U32(f.callId);
                       writer.Text(f.server);
                       writer.I32(f.setTime);
                   },
                   [&](const ReturnFrame& f) {
                       writer.U32(f.callId);
                       writer.I32(f.result);
                   },
                   [&](const SyncPassedFrame& f) { writer.Times(f); },
                   [&](const SyncCheckedFrame& f) { writer.Times(f); },
                   [&](const SyncFailedFrame& f) {
                       writer.I32(f.code);
                       writer.Text(f.text);
                   },
               },
               frame);
    // The header is not counted: a Return frame has 1 + 4 + 4 = 9 payload bytes and starts 09 00
    // 00 00. The longest payload, a Call with a full text, is 4,109 bytes, well within
    // kMaxPayload.
    const auto length = static_cast<std::uint32_t>(out.size() - start - kHeaderSize);
    for (int i = 0; i < 4; ++i)
        out[start + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    return true;
}

const char* DecodeStatusName(DecodeStatus status)
{
    switch (status) {
    case DecodeStatus::Ok: return "ok";
    case DecodeStatus::Incomplete: return "incomplete";
    case DecodeStatus::BadLength: return "bad length";
    case DecodeStatus::UnknownType: return "unknown type";
    case DecodeStatus::Truncated: return "truncated field";
    case DecodeStatus::TrailingBytes: return "trailing bytes";
    case DecodeStatus::TextTooLong: return "text too long";
    case DecodeStatus::BadUtf8: return "bad UTF-8";
    case DecodeStatus::BadFlag: return "bad flag";
    }
    // Reached only for a value that is none of the enumerators.
    return "?";
}

// The cases read all their fields without testing each one, because the Reader's status sticks and
// Finish judges the whole payload.
DecodeStatus DecodePayload(const std::uint8_t* payload, std::size_t size, Frame& frame)
{
    if (size < 1 || size > kMaxPayload)
        return DecodeStatus::BadLength;
    // Skips the type byte; the size check above keeps size - 1 from wrapping.
    Reader reader(payload + 1, size - 1);
    // Any byte may be cast, as the enum's underlying type is fixed. Unlisted values match no case
    // and reach UnknownType at the end.
    switch (static_cast<FrameType>(payload[0])) {
    case FrameType::Hello: {
        HelloFrame f;
        f.version = reader.U32();
        const std::uint8_t privileged = reader.U8();
        // A flag of 2 is an error rather than another way to say true.
        if (reader.Status() == DecodeStatus::Ok && privileged > 1)
            reader.Refuse(DecodeStatus::BadFlag);
        f.privileged = privileged == 1;
        if (reader.Finish() == DecodeStatus::Ok)
            frame = f;
        return reader.Finish();
    }
    case FrameType::Call: {
        CallFrame f;
        f.callId = reader.U32();
        f.server = reader.Text();
        f.setTime = reader.I32();
        if (reader.Finish() == DecodeStatus::Ok)
            frame = std::move(f);
        return reader.Finish();
    }
    case FrameType::Return: {
        ReturnFrame f;
        f.callId = reader.U32();
        f.result = reader.I32();
        if (reader.Finish() == DecodeStatus::Ok)
            frame = f;
        return reader.Finish();
    }
    case FrameType::SyncPassed: {
        SyncPassedFrame f;
        reader.Times(f);
        if (reader.Finish() == DecodeStatus::Ok)
            frame = f;
        return reader.Finish();
    }
    case FrameType::SyncChecked: {
        SyncCheckedFrame f;
        reader.Times(f);
        if (reader.Finish() == DecodeStatus::Ok)
            frame = f;
        return reader.Finish();
    }
    case FrameType::SyncFailed: {
        SyncFailedFrame f;
        f.code = reader.I32();
        f.text = reader.Text();
        if (reader.Finish() == DecodeStatus::Ok)
            frame = std::move(f);
        return reader.Finish();
    }
    }
    return DecodeStatus::UnknownType;
}

DecodeStatus DecodeFrame(const std::uint8_t* data, std::size_t size, Frame& frame, std::size_t& consumed)
{
    consumed = 0;
    if (size < kHeaderSize)
        return DecodeStatus::Incomplete;
    const std::uint32_t length = ReadHeader(data);
    // Checked before completeness, or a caller would go on collecting bytes for a frame that can
    // never be accepted.
    if (!LengthAllowed(length))
        return DecodeStatus::BadLength;
    if (size - kHeaderSize < length)
        return DecodeStatus::Incomplete;
    const DecodeStatus status = DecodePayload(data + kHeaderSize, length, frame);
    // A caller can advance by this amount to the next frame: 4 + 9 = 13 for a Return frame.
    if (status == DecodeStatus::Ok)
        consumed = kHeaderSize + length;
    return status;
}

int FrameReader::ReadExactly(std::uint8_t* buffer, std::size_t size)
{
    std::size_t done = 0;
    // A pipe or stream socket may deliver fewer bytes than asked for, so reading resumes at
    // `done`. An interrupted read changes nothing and is simply repeated.
    while (done < size) {
        const ssize_t got = read(fd_, buffer + done, size - done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got == 0) {
            return done == 0 ? 0 : -1;
        } else if (errno != EINTR) {
            errno_ = errno;
            return -2;
        }
    }
    return 1;
}

ReadStatus FrameReader::Read(Frame& frame)
{
    std::uint8_t header[kHeaderSize];
    switch (ReadExactly(header, sizeof header)) {
    case 0: return ReadStatus::End;
    case -1: return ReadStatus::Truncated;
    case -2: return ReadStatus::IoError;
    default: break;
    }
    const std::uint32_t length = ReadHeader(header);
    // The payload of a refused header stays unread, so the stream is no longer at a frame
    // boundary. When DecodePayload refuses instead, the payload has been consumed and the next
    // frame follows.
    if (!LengthAllowed(length)) {
        decodeStatus_ = DecodeStatus::BadLength;
        return ReadStatus::Malformed;
    }
    // The length check bounds this allocation, and the buffer is reused by later calls.
    payload_.resize(length);
    switch (ReadExactly(payload_.data(), length)) {
    // The header has already been read, so even an end before the first payload byte falls inside
    // a frame.
    case 0:
    case -1: return ReadStatus::Truncated;
    case -2: return ReadStatus::IoError;
    default: break;
    }
    decodeStatus_ = DecodePayload(payload_.data(), payload_.size(), frame);
    return decodeStatus_ == DecodeStatus::Ok ? ReadStatus::Frame : ReadStatus::Malformed;
}

bool WriteFrame(int fd, const Frame& frame)
{
    std::vector<std::uint8_t> bytes;
    if (!EncodeFrame(frame, bytes))
        return false;
    // Assumes a socket until send reports ENOTSOCK, which happens before any byte is out; the rest
    // then goes through write. MSG_NOSIGNAL does not cover write, so a process writing to a pipe
    // must ignore SIGPIPE to get a false here, as the server's main does.
    bool socket = true;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = socket ? send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                                 : write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && socket && errno == ENOTSOCK) {
            socket = false;
            continue;
        }
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // Part of the frame may already have been written, so the stream cannot be relied on
            // to carry another one.
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace synchwire
