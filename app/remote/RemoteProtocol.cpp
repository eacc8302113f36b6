/*
 * Turns received bytes into UTF-8 messages, judges login answers, and splits, parses and builds
 * bar-separated command lines. Feed cuts the byte stream at NUL bytes and keeps an unfinished
 * message in pending_ for the next call; the functions around it work from their arguments alone.
 * CheckLoginAnswer gives a result that LoginReply turns into the text for the peer. The splitting
 * functions return views into the caller's text, which must outlive them.
 */
#include "app/remote/RemoteProtocol.h"

#include "model/core/Numbers.h"
#include "model/core/TextEncoding.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>

namespace remote {

namespace {

// Bytes of a UTF-8 sequence started by the lead byte; 0 for a byte that
// cannot start one.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms; leads above 0xF4
    // would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Length of an unfinished UTF-8 sequence at the end of the bytes (0-3).
size_t IncompleteTail(std::string_view bytes)
{
    const size_t n = bytes.size();
    // Steps back over continuation bytes to the nearest lead, then compares the length it promises
    // with the bytes present: E2 82 gives 2, the complete E2 82 AC gives 0.
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const size_t length = SequenceLength(c);
        return length > back ? back : 0;
    }
    return 0;
}

size_t Utf16Units(std::string_view utf8)
{
    size_t units = 0;
    for (unsigned char c : utf8) {
        // Needs well-formed input: each byte that is no continuation byte starts a character, and
        // a four-byte lead counts twice.
        if ((c & 0xC0) != 0x80)
            ++units;
        if (c >= 0xF0)
            ++units; // a surrogate pair
    }
    return units;
}

} // namespace

std::string DecodeWireText(std::string_view bytes)
{
    // One malformed byte makes the whole text Windows-1252; the two encodings are never mixed
    // within a message.
    if (IsWellFormedUtf8(bytes))
        return std::string(bytes);
    return Windows1252ToUtf8(bytes);
}

size_t WireCharacterCount(std::string_view bytes)
{
    // A receive may end inside a character. Without cutting that tail off, valid UTF-8 would be
    // counted as Windows-1252; the unfinished character counts as one unit.
    const size_t tail = IncompleteTail(bytes);
    const std::string_view body = bytes.substr(0, bytes.size() - tail);
    if (IsWellFormedUtf8(body))
        return Utf16Units(body) + (tail ? 1 : 0);
    return bytes.size(); // Windows-1252: one unit per byte
}

void NulMessageReader::Feed(std::string_view bytes, const std::function<bool(std::string message)>& onMessage)
{
    size_t position = 0;
    while (position < bytes.size()) {
        const size_t nul = bytes.find('\0', position);
        const size_t end = nul == std::string_view::npos ? bytes.size() : nul;
        pending_.append(bytes.data() + position, end - position);
        // At most four bytes per unit: only a longer text can be over the limit.
        if (pending_.size() > kMaxMessageCharacters &&
            (pending_.size() > 4 * kMaxMessageCharacters || WireCharacterCount(pending_) > kMaxMessageCharacters))
            pending_.clear();
        if (nul == std::string_view::npos)
            return; // the rest comes with the next receive
        std::string message = DecodeWireText(pending_);
        // Emptied before the callback runs, so the next message starts from nothing even when the
        // callback ends the loop.
        pending_.clear();
        position = nul + 1;
        // False from the callback discards the rest of these bytes, further complete messages
        // included.
        if (!onMessage(std::move(message)))
            return;
    }
}

bool ConstantTimeEquals(std::string_view a, std::string_view b)
{
    // Hashing first gives both sides the same length, so the comparison's duration does not depend
    // on where the texts differ. A failed digest counts as unequal.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digestA{}, digestB{};
    unsigned int lengthA = 0, lengthB = 0;
    const bool hashedA = EVP_Digest(a.data(), a.size(), digestA.data(), &lengthA, EVP_sha256(), nullptr) == 1;
    const bool hashedB = EVP_Digest(b.data(), b.size(), digestB.data(), &lengthB, EVP_sha256(), nullptr) == 1;
    if (!hashedA || !hashedB || lengthA != lengthB)
        return false;
    return CRYPTO_memcmp(digestA.data(), digestB.data(), lengthA) == 0;
}

LoginResult CheckLoginAnswer(std::string_view answer, const std::string& configuredUser,
                             const std::string& configuredPassword, std::string& identifier)
{
    const size_t first = answer.find(',');
    // Two commas are required: "u,p,id,x" yields user "u", password "p" and identifier "id". With
    // fewer, identifier is left untouched.
    const size_t second = first == std::string_view::npos ? first : answer.find(',', first + 1);
    if (second == std::string_view::npos)
        return LoginResult::InvalidResponse;
    const std::string_view user = answer.substr(0, first);
    const std::string_view password = answer.substr(first + 1, second - first - 1);
    std::string_view rest = answer.substr(second + 1);
    // The identifier is the third field: up to a further comma.
    identifier = std::string(rest.substr(0, rest.find(',')));
    // The identifier is already stored here, before the credentials are checked, so the caller
    // must go by the result and not by a filled identifier.
    if (identifier.empty())
        return LoginResult::BlankIdentifier;
    if (configuredUser.empty() || configuredPassword.empty())
        return LoginResult::NotConfigured;
    // Both compared every time: the replies already tell which one failed,
    // the timing must tell nothing more.
    const bool userMatches = ConstantTimeEquals(user, configuredUser);
    const bool passwordMatches = ConstantTimeEquals(password, configuredPassword);
    // When both are wrong, the user is the one reported.
    if (!userMatches)
        return LoginResult::BadUser;
    if (!passwordMatches)
        return LoginResult::BadPassword;
    return LoginResult::Accepted;
}

const char* LoginReply(LoginResult result)
{
    switch (result) {
    case LoginResult::InvalidResponse:
    case LoginResult::BlankIdentifier:
        return "400 Invalid Response";
    case LoginResult::BadUser:
        return "401 Login invalid";
    case LoginResult::BadPassword:
        return "402 Login invalid";
    case LoginResult::Accepted:
        return "300 Packet valid and accepted, TCP/IP mode transfer starting";
    // Has no reply text of its own and falls to the empty string below.
    case LoginResult::NotConfigured:
        break;
    }
    return "";
}

bool GetBarField(std::string_view text, size_t n, std::string_view& field)
{
    // Each pass moves start behind one more bar, so "LIMIT|5" with n = 1 gives "5". An empty field
    // between or after bars exists and returns true; on false, field keeps its old value.
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t bar = text.find('|', start);
        if (bar == std::string_view::npos)
            return false;
        start = bar + 1;
    }
    const size_t end = text.find('|', start);
    field = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // Folds ASCII letters only, whatever the locale; other bytes must match exactly.
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

QueueCommand ParseQueueCommand(std::string_view arguments)
{
    QueueCommand command;
    std::string_view sub;
    GetBarField(arguments, 0, sub);
    sub = TrimBlanks(sub);
    if (EqualsNoCase(sub, "CLEAR")) {
        command.kind = QueueCommand::Clear;
        return command;
    }
    std::string_view value;
    if (!EqualsNoCase(sub, "LIMIT") || !GetBarField(arguments, 1, value))
        return command;
    // A view need not end in NUL, which the C-style conversion needs.
    const std::string text(value);
    const long read = CStrToL(text.c_str(), nullptr, 10);
    // long can be wider than int, so the value is limited before the cast: 3000000000 becomes
    // INT_MAX instead of wrapping. -1 is the lowest limit taken; anything below leaves the command
    // as constructed.
    const long clamped = std::clamp<long>(read, INT_MIN, INT_MAX);
    if (clamped < -1)
        return command;
    command.kind = QueueCommand::Limit;
    command.limit = static_cast<int>(clamped);
    return command;
}

bool SplitCommandLine(std::string_view line, std::string& keyword, std::string& arguments)
{
    // Only the first bar splits; later ones stay in the arguments. The keyword keeps its blanks:
    // "TLE | GETTLE|5" gives "TLE " and "GETTLE|5".
    const size_t bar = line.find('|');
    if (bar == std::string_view::npos)
        return false;
    keyword = std::string(line.substr(0, bar));
    arguments = std::string(TrimBlanks(line.substr(bar + 1)));
    return true;
}

std::string FormatReplyLine(bool ok, std::string_view keyword, std::string_view reply, std::string_view arguments)
{
    std::string line = ok ? "1|" : "0|";
    line += keyword;
    line += '|';
    // An empty reply leaves out its bar too: "1|GP|FREEZE|5" without one, "1|GP|x|FREEZE|5" with
    // the reply "x".
    if (!reply.empty()) {
        line += reply;
        line += '|';
    }
    line += arguments;
    return line;
}

} // namespace remote
