#pragma once
// The TCP command server's wire rules without sockets: NUL-terminated
// messages with the 1024-character rule, the wire encoding, the login answer
// and the queue commands. Qt-free, so the fuzz targets build it on its own.
//
// Wire text is UTF-8; a message that is not well-formed UTF-8 is read as
// Windows-1252. Plain values; any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace remote {

// A message longer than this (in UTF-16 code units, as the text is held)
// is cleared while it is being received.
inline constexpr size_t kMaxMessageCharacters = 1024;
// One receive reads at most this many bytes.
inline constexpr size_t kReceiveChunkBytes = 4095;

// Wire bytes -> UTF-8: UTF-8 kept, anything else read as Windows-1252.
std::string DecodeWireText(std::string_view bytes);
// The length in UTF-16 code units of the text the bytes decode to (an
// incomplete UTF-8 sequence at the end counts as one).
size_t WireCharacterCount(std::string_view bytes);

// Splits received bytes into messages. Each Feed is one receive: the bytes
// are walked piece by piece up to each NUL; a piece is appended to the
// pending text, which is cleared when it grows beyond the limit (so an
// over-long message arrives empty, or as what came after the clearing).
class NulMessageReader {
public:
    // Calls onMessage with each complete message (decoded, UTF-8) in order;
    // when it returns false the rest of the bytes is discarded.
    void Feed(std::string_view bytes, const std::function<bool(std::string message)>& onMessage);
    void Clear() { pending_.clear(); }
    // Received bytes of the message not yet terminated.
    size_t PendingBytes() const { return pending_.size(); }

private:
    std::string pending_;
};

// The checks of a login answer "user,password,identifier", in order.
enum class LoginResult {
    InvalidResponse,  // fewer than two commas: 400, log 61511
    BlankIdentifier,  // 400, log 61508
    NotConfigured,    // no user name or password configured: no reply
    BadUser,          // 401, log 61506
    BadPassword,      // 402, log 61507
    Accepted,         // 300, log 61505
};
// identifier receives the third field (also when the check fails later).
// The user name and password are compared in constant time.
LoginResult CheckLoginAnswer(std::string_view answer, const std::string& configuredUser,
                             const std::string& configuredPassword, std::string& identifier);
// The reply line of a result; empty for NotConfigured.
const char* LoginReply(LoginResult result);

// Equal texts, compared as SHA-256 digests with CRYPTO_memcmp so that the
// time taken tells nothing about where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

// A queue command's arguments ("CLEAR", "LIMIT|n").
struct QueueCommand {
    enum Kind { Clear, Limit, Invalid } kind = Invalid;
    int limit = 0;
};
// LIMIT: the second field read as a decimal integer (leading blanks skipped,
// reading stops at the first non-digit, none read gives 0); below -1 or a
// missing second field is Invalid.
QueueCommand ParseQueueCommand(std::string_view arguments);

// The parts of a command line: the keyword (before the first bar, as it
// stands) and the arguments (after it, trimmed). False without a bar.
bool SplitCommandLine(std::string_view line, std::string& keyword, std::string& arguments);
// "ok|keyword|reply|arguments", or "ok|keyword|arguments" for an empty reply.
std::string FormatReplyLine(bool ok, std::string_view keyword, std::string_view reply, std::string_view arguments);

// Field n of a bar-separated text (0 first); false when it does not exist.
bool GetBarField(std::string_view text, size_t n, std::string_view& field);
// Case-insensitive ASCII comparison.
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace remote
