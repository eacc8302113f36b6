#include "model/core/Xml.h"

#include "model/core/AtomicFile.h"
#include "model/core/Numbers.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <signal.h>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The attribute's text, or null when the element has no such attribute.
const char* AttributeValue(const pugi::xml_node& element, const char* name)
{
    if (!element || !name)
        return nullptr;
    const pugi::xml_attribute attribute = element.attribute(name);
    return attribute ? attribute.value() : nullptr;
}

constexpr unsigned kSaveFlags = pugi::format_raw | pugi::format_no_declaration;

} // namespace

bool GetAttributeText(const pugi::xml_node& element, const char* name, std::string& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = text;
    return true;
}

bool GetAttributeText(const pugi::xml_node& element, const std::string& name, std::string& value)
{
    return GetAttributeText(element, name.c_str(), value);
}

bool GetAttributeString(const pugi::xml_node& element, const char* name, std::string& value)
{
    value.clear();
    return GetAttributeText(element, name, value);
}

bool GetAttributeBool(const pugi::xml_node& element, const char* name, bool& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = CStrToL(text) != 0;
    return true;
}

bool GetAttributeInt(const pugi::xml_node& element, const char* name, int& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = static_cast<int>(static_cast<int32_t>(CStrToL(text)));
    return true;
}

bool GetAttributeInt32(const pugi::xml_node& element, const char* name, int32_t& value)
{
    return GetAttributeInt(element, name, value);
}

bool GetAttributeLong(const pugi::xml_node& element, const char* name, int32_t& value)
{
    return GetAttributeInt(element, name, value);
}

bool GetAttributeUInt(const pugi::xml_node& element, const char* name, uint32_t& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = static_cast<uint32_t>(static_cast<int32_t>(CStrToL(text)));
    return true;
}

bool GetAttributeDWord(const pugi::xml_node& element, const char* name, uint32_t& value)
{
    return GetAttributeUInt(element, name, value);
}

bool GetAttributeColor(const pugi::xml_node& element, const char* name, uint32_t& value)
{
    return GetAttributeUInt(element, name, value);
}

bool GetAttributeULong(const pugi::xml_node& element, const char* name, uint32_t& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = static_cast<uint32_t>(CStrToUL(text));
    return true;
}

bool GetAttributeShort(const pugi::xml_node& element, const char* name, int16_t& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = static_cast<int16_t>(CStrToL(text));
    return true;
}

bool GetAttributeDouble(const pugi::xml_node& element, const char* name, double& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = CStrToD(text);
    return true;
}

bool GetAttributeWholeInt32(const pugi::xml_node& element, const char* name, int32_t& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    int read = 0;
    if (ParseInt(text, read)) {
        value = read;
        return true;
    }
    ReportWarning(FormatStringId(IDS_ATTRIBUTE_NOT_WHOLE_NUMBER, element.name(), name,
                                 std::string(std::string_view(text).substr(0, 40)).c_str()));
    return false;
}

bool GetAttributeDate(const pugi::xml_node& element, const char* name, SystemTime& value)
{
    const char* text = AttributeValue(element, name);
    if (!text || !*text)
        return false;
    int year = 0, month = 0, day = 0;
    if (std::sscanf(text, "%04d%02d%02d", &year, &month, &day) != 3)
        return false;
    if (year < 1 || year > 0xFFFF || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    value.year = static_cast<uint16_t>(year);
    value.month = static_cast<uint16_t>(month);
    value.day = static_cast<uint16_t>(day);
    return true;
}

void SetAttributeText(pugi::xml_node& element, const char* name, std::string_view value)
{
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        attribute = element.append_attribute(name);
    attribute.set_value(std::string(value).c_str());
}

void SetAttributeInt(pugi::xml_node& element, const char* name, long long value)
{
    SetAttributeText(element, name, StrFormat("%lld", value));
}

void SetAttributeDoubleG6(pugi::xml_node& element, const char* name, double value)
{
    SetAttributeText(element, name, FormatDoubleG6(value));
}

void SetAttributeDoubleExact(pugi::xml_node& element, const char* name, double value)
{
    SetAttributeText(element, name, FormatDoubleExact(value));
}

std::string MakeNumberedName(const char* prefix, long long number)
{
    return StrFormat("%s%lld", prefix, number);
}

bool ParseNumberedName(std::string_view name, std::string_view prefix, long long& number)
{
    uint32_t value = 0;
    if (name.size() < prefix.size() || name.substr(0, prefix.size()) != prefix ||
        !ParseUnsignedDigits(name.substr(prefix.size()), 0, UINT32_MAX, value))
        return false;
    number = value;
    return true;
}

uint32_t NumberAfterTwoCharacters(std::string_view name, uint32_t high)
{
    if (name.size() <= 2)
        return 0;
    uint32_t number = 0;
    if (ParseUnsignedDigits(name.substr(2), 1, high, number))
        return number;
    ReportWarning(FormatStringId(IDS_STORE_NUMBERED_NAME_REFUSED, std::string(name.substr(0, 40)).c_str(), high));
    return 0;
}

namespace {

// As pugixml writes a decoded character: UTF-8, with its own four-byte form
// for every value from 0x10000 up.
void AppendDecodedCharacter(std::string& out, uint32_t ch)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(static_cast<uint8_t>(0xF0 | (ch >> 18)));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// The value with its references decoded as pugixml decodes them: the five
// named ones, "&#" decimal and "&#x" hexadecimal (lower-case x) numbers in
// 32 bits that wrap; anything else stays as written. A reference to NUL is
// written "<NUL>" and sets nul.
std::string DecodeReferences(std::string_view value, bool& nul)
{
    static constexpr struct {
        std::string_view name;
        char character;
    } kNamed[] = {{"amp;", '&'}, {"apos;", '\''}, {"gt;", '>'}, {"lt;", '<'}, {"quot;", '"'}};
    std::string out;
    out.reserve(value.size());
    size_t i = 0;
    while (i < value.size()) {
        const size_t amp = value.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(value.substr(i));
            break;
        }
        out.append(value.substr(i, amp - i));
        i = amp + 1;
        if (i < value.size() && value[i] == '#') {
            const bool hex = i + 1 < value.size() && value[i + 1] == 'x';
            size_t k = i + (hex ? 2 : 1);
            uint32_t code = 0;
            bool closed = false;
            bool digits = false;
            for (; k < value.size(); ++k) {
                const char c = value[k];
                const auto lower = static_cast<unsigned>((c | ' ') - 'a');
                if (c >= '0' && c <= '9')
                    code = code * (hex ? 16u : 10u) + static_cast<uint32_t>(c - '0');
                else if (hex && lower <= 5)
                    code = code * 16u + lower + 10u;
                else {
                    closed = c == ';';
                    break;
                }
                digits = true;
            }
            if (!closed || !digits) {
                out.append(value.substr(amp, k - amp));
                i = k;
                continue;
            }
            if (code == 0) {
                nul = true;
                out += "<NUL>";
            } else {
                AppendDecodedCharacter(out, code);
            }
            i = k + 1;
            continue;
        }
        bool named = false;
        for (const auto& entity : kNamed) {
            if (value.substr(i, entity.name.size()) == entity.name) {
                out += entity.character;
                i += entity.name.size();
                named = true;
                break;
            }
        }
        if (!named)
            out += '&';
    }
    return out;
}

constexpr const char* kNulCharacter = "a NUL character";
// A broken file is searched for a NUL up to this size.
constexpr uint64_t kMaxNulSearchBytes = uint64_t{1} << 30;

std::string AtByte(const std::string& cause, long long offset)
{
    return StrFormat("%s at byte %lld", cause.c_str(), offset);
}

// The first NUL byte of a text of one-byte units (not UTF-16 or UTF-32),
// or npos.
size_t FirstNulByte(std::string_view text)
{
    return IsWideXmlText(text) ? std::string_view::npos : text.find('\0');
}

// Why a parse of the file at path failed: a NUL byte it holds (XML has no
// such character, whatever the parser stopped at first), else the parser's
// description, with the byte.
std::string XmlFileParseFailure(const pugi::xml_parse_result& result, const std::string& path)
{
    std::string bytes;
    if (ReadRegularFile(path, kMaxNulSearchBytes, bytes).Ok()) {
        if (const size_t nul = FirstNulByte(bytes); nul != std::string::npos)
            return AtByte(kNulCharacter, static_cast<long long>(nul));
    }
    return AtByte(result.description(), static_cast<long long>(result.offset));
}

bool IsParseError(const pugi::xml_parse_result& result)
{
    return result.status != pugi::status_ok && result.status != pugi::status_file_not_found &&
           result.status != pugi::status_io_error && result.status != pugi::status_out_of_memory;
}

} // namespace

bool IsWideXmlText(std::string_view text)
{
    if (text.size() >= 2 && ((text[0] == '\xFE' && text[1] == '\xFF') || (text[0] == '\xFF' && text[1] == '\xFE')))
        return true;
    return (!text.empty() && text[0] == '\0') || (text.size() >= 2 && text[1] == '\0');
}

std::string DescribeXmlNulValue(const XmlNulValue& value)
{
    if (value.attribute)
        return StrFormat("the attribute %s of <%s>", value.attribute.name(), value.node.name());
    return StrFormat("the text of <%s>", XmlNulValueElement(value).name());
}

void DecodeXmlReferences(const pugi::xml_node& root, std::vector<XmlNulValue>& nuls)
{
    // Iterative: a hostile file's depth cannot exhaust the stack.
    pugi::xml_node node = root;
    while (node) {
        if (node.type() == pugi::node_element) {
            for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
                if (!std::strchr(attribute.value(), '&'))
                    continue;
                bool nul = false;
                attribute.set_value(DecodeReferences(attribute.value(), nul).c_str());
                if (nul)
                    nuls.push_back({node, attribute});
            }
        } else if (node.type() == pugi::node_pcdata && std::strchr(node.value(), '&')) {
            bool nul = false;
            node.set_value(DecodeReferences(node.value(), nul).c_str());
            if (nul)
                nuls.push_back({node, {}});
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != root && !node.next_sibling())
            node = node.parent();
        if (!node || node == root)
            break;
        node = node.next_sibling();
    }
}

std::string XmlParseCause(const pugi::xml_parse_result& result, std::string_view text, long long& offset)
{
    offset = static_cast<long long>(result.offset);
    if (const size_t nul = FirstNulByte(text); nul != std::string_view::npos) {
        offset = static_cast<long long>(nul);
        return kNulCharacter;
    }
    return result.description();
}

pugi::xml_node XmlNulValueElement(const XmlNulValue& value)
{
    return value.attribute ? value.node : value.node.parent();
}

std::string XmlNulValueText(const XmlNulValue& value)
{
    return "a reference to the NUL character in " + DescribeXmlNulValue(value);
}

bool LoadXmlFile(const std::string& path, pugi::xml_document& document)
{
    document.reset();
    const pugi::xml_parse_result result = document.load_file(path.c_str(), kXmlParseOptions);
    std::string why;
    if (result) {
        std::vector<XmlNulValue> nuls;
        DecodeXmlReferences(document, nuls);
        if (nuls.empty())
            return true;
        why = XmlNulValueText(nuls.front());
    } else if (IsParseError(result)) {
        why = XmlFileParseFailure(result, path);
        if (why.rfind(kNulCharacter, 0) != 0)
            why.clear(); // reported, if at all, by the caller
    }
    document.reset();
    if (!why.empty())
        ReportWarning(FormatStringId(IDS_XML_FILE_HOLDS_NUL, path.c_str(), why.c_str()));
    return false;
}

bool LoadXmlTextListingNuls(std::string_view text, pugi::xml_document& document, std::vector<XmlNulValue>& nuls)
{
    document.reset();
    const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size(), kXmlParseOptions);
    if (!result) {
        document.reset();
        return false;
    }
    DecodeXmlReferences(document, nuls);
    return true;
}

bool LoadXmlText(std::string_view text, pugi::xml_document& document, std::string* why)
{
    document.reset();
    const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size(), kXmlParseOptions);
    if (!result) {
        if (why) {
            long long offset = 0;
            const std::string cause = XmlParseCause(result, text, offset);
            *why = AtByte(cause, offset);
        }
        document.reset();
        return false;
    }
    std::vector<XmlNulValue> nuls;
    DecodeXmlReferences(document, nuls);
    if (nuls.empty())
        return true;
    if (why)
        *why = XmlNulValueText(nuls.front());
    document.reset();
    return false;
}

pugi::xml_node DocumentElement(const pugi::xml_document& document)
{
    return document.document_element();
}

std::string XmlToString(const pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "", kSaveFlags, pugi::encoding_utf8);
    return out.str();
}

namespace {

// One lock per store path (as an absolute, normalised name), so that saves of
// one file in this process never interleave. Entries live as long as the
// process: there are only a handful of stores.
std::string PathKey(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<std::mutex> SaveLockFor(const std::string& key)
{
    static std::map<std::string, std::shared_ptr<std::mutex>> locks;
    std::lock_guard guard(RegistryMutex());
    std::shared_ptr<std::mutex>& lock = locks[key];
    if (!lock)
        lock = std::make_shared<std::mutex>();
    return lock;
}

// Damaged stores that could not be moved aside: never saved over.
std::set<std::string>& ProtectedPaths()
{
    static std::set<std::string> paths;
    return paths;
}

bool IsProtected(const std::string& key)
{
    std::lock_guard guard(RegistryMutex());
    return ProtectedPaths().count(key) != 0;
}

void Protect(const std::string& key)
{
    std::lock_guard guard(RegistryMutex());
    ProtectedPaths().insert(key);
}

std::string UtcStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    return StrFormat("%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                     utc.tm_min, utc.tm_sec);
}

// Renames without replacing anything: a second damaged file in the same second
// gets a numbered name instead of overwriting the first one's copy.
bool MoveAside(const std::string& path, std::string& target, std::string& reason)
{
    const std::string base = path + ".damaged-" + UtcStamp();
    for (int n = 0; n < 1000; ++n) {
        target = n == 0 ? base : StrFormat("%s-%d", base.c_str(), n);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS) {
            reason = std::strerror(errno);
            return false;
        }
        // A file system without no-replace renames: a hard link never replaces.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return true;
        }
        if (errno == EEXIST)
            continue;
        reason = std::strerror(errno);
        return false;
    }
    target = base;
    reason = std::strerror(EEXIST);
    return false;
}

// True when text is "<pid>-<counter>" with both decimal; pid is then set.
bool ParseTemporarySuffix(std::string_view text, long& pid)
{
    const size_t dash = text.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == text.size())
        return false;
    const auto allDigits = [](std::string_view digits) {
        return !digits.empty() && digits.size() <= 18 &&
               digits.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!allDigits(text.substr(0, dash)) || !allDigits(text.substr(dash + 1)))
        return false;
    pid = std::stol(std::string(text.substr(0, dash)));
    return pid > 0;
}

bool ProcessIsGone(long pid)
{
    if (pid > INT32_MAX)
        return true;
    // EPERM: it exists but belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes "<store>.tmp-<pid>-<n>" files that a save of a process that is gone
// left behind (a crash between writing and renaming). Files of live
// processes may be saves in progress and stay.
void RemoveStaleTemporaries(const std::string& storePath)
{
    const std::filesystem::path store(storePath);
    const std::string prefix = store.filename().string() + ".tmp-";
    std::filesystem::path folder = store.parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        long pid = 0;
        if (name.compare(0, prefix.size(), prefix) != 0 ||
            !ParseTemporarySuffix(std::string_view(name).substr(prefix.size()), pid) || !ProcessIsGone(pid))
            continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored) && !it->is_symlink(ignored))
            std::filesystem::remove(it->path(), ignored);
    }
}

} // namespace

XmlStoreState LoadXmlStore(const std::string& path, pugi::xml_document& document, const std::string& savePath)
{
    document.reset();
    // A linked store's saves leave their temporaries beside the linked file.
    std::string saveTarget;
    if (ResolveWriteTarget(savePath.empty() ? path : savePath, saveTarget) == 0)
        RemoveStaleTemporaries(saveTarget);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return XmlStoreState::Missing;
    const pugi::xml_parse_result result = document.load_file(path.c_str(), kXmlParseOptions);
    std::vector<XmlNulValue> nuls;
    if (result)
        DecodeXmlReferences(document, nuls);
    if (result && nuls.empty())
        return XmlStoreState::Loaded;
    const std::string why = result              ? XmlNulValueText(nuls.front())
                            : IsParseError(result) ? XmlFileParseFailure(result, path)
                                                   : std::string(result.description());
    document.reset();
    // Gone between the two looks: nothing to protect.
    if (result.status == pugi::status_file_not_found && ::access(path.c_str(), F_OK) != 0 && errno == ENOENT)
        return XmlStoreState::Missing;

    const std::string key = PathKey(path);
    if (!savePath.empty() && PathKey(savePath) != key) {
        ReportError(FormatStringId(IDS_STORE_DAMAGED_LEFT, path.c_str(), why.c_str(), savePath.c_str()));
        return XmlStoreState::Damaged;
    }
    std::string target;
    std::string reason;
    // The lock keeps a save of this path in this process from slipping in
    // between the failed read and the move.
    const std::shared_ptr<std::mutex> lock = SaveLockFor(key);
    bool moved = false;
    // A damaged file behind a link is moved aside, not the link: the next
    // save then writes where the link points again.
    std::string damaged;
    if (ResolveWriteTarget(path, damaged) != 0)
        damaged = path;
    {
        std::lock_guard guard(*lock);
        moved = MoveAside(damaged, target, reason);
        if (!moved)
            Protect(key);
    }
    if (moved) {
        SyncFolderOf(damaged);
        ReportError(FormatStringId(IDS_STORE_DAMAGED_MOVED, path.c_str(), why.c_str(), target.c_str()));
    } else {
        ReportError(
            FormatStringId(IDS_STORE_DAMAGED_KEPT, path.c_str(), why.c_str(), target.c_str(), reason.c_str()));
    }
    return XmlStoreState::Damaged;
}

bool SaveXmlFile(const pugi::xml_document& document, const std::string& path, std::string* reason)
{
    const std::string text = XmlToString(document);
    const std::string key = PathKey(path);
    const std::shared_ptr<std::mutex> lock = SaveLockFor(key);
    std::lock_guard guard(*lock);
    if (IsProtected(key)) {
        if (reason)
            *reason = LoadStringText(IDS_STORE_KEPT_FOR_RECOVERY);
        return false;
    }
    AtomicWriteOptions options;
    options.newMode = 0644;
    options.temporary = AtomicWriteOptions::Temporary::Numbered;
    options.syncFolder = true;
    const int error = WriteFileAtomically(path, text, options);
    if (error != 0 && reason)
        *reason = std::strerror(error);
    return error == 0;
}
