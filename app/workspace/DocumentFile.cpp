#include "app/workspace/DocumentFile.h"

#include "model/core/AtomicFile.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// However the reading ends: the remap is emptied, and a document that was
// not modified before is not modified after (making views, merging
// observers and loading defaults mark it, but none of that is the user's).
class ReadingEnd {
public:
    explicit ReadingEnd(DocumentContext& context) : context_(context), wasModified_(context.IsModified()) {}
    ~ReadingEnd()
    {
        context_.ClearObserverIdRemap();
        if (!wasModified_ && !context_.ChangedMeanwhile() && context_.IsModified())
            context_.ClearModified();
    }
    ReadingEnd(const ReadingEnd&) = delete;
    ReadingEnd& operator=(const ReadingEnd&) = delete;

private:
    DocumentContext& context_;
    const bool wasModified_;
};

size_t ViewElementCount(const pugi::xml_node& views)
{
    size_t count = 0;
    for (pugi::xml_node view = views.first_child(); view; view = view.next_sibling())
        if (view.type() == pugi::node_element)
            ++count;
    return count;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One pass over a document's text, character by character, keeping only
// the depth and the first letters of the current name.
class DocumentCounter {
public:
    DocumentCount Count(std::string_view text)
    {
        for (const char c : text)
            Take(c);
        return count_;
    }

private:
    enum class State { Text, Open, Name, Tag, Attribute, Value, EndTag, Bang, Skip };

    void Take(char c)
    {
        switch (state_) {
        case State::Text:
            if (c == '<') {
                state_ = State::Open;
            } else if (!textCounted_ && !IsBlank(c)) {
                textCounted_ = true;
                ++count_.nodes;
            }
            return;
        case State::Open:
            textCounted_ = false;
            if (c == '/') {
                state_ = State::EndTag;
            } else if (c == '!') {
                state_ = State::Bang;
                bang_.clear();
            } else if (c == '?') {
                Skip("?>");
            } else {
                state_ = State::Name;
                name_.assign(1, c);
            }
            return;
        case State::Name:
            if (IsBlank(c) || c == '/' || c == '>') {
                StartElement();
                state_ = State::Tag;
                Take(c);
            } else if (name_.size() < kNameKept) {
                name_ += c;
            }
            return;
        case State::Tag:
            if (c == '>') {
                if (!closed_)
                    ++depth_;
                closed_ = false;
                state_ = State::Text;
            } else if (c == '/') {
                closed_ = true;
            } else if (c == '"' || c == '\'') {
                quote_ = c;
                state_ = State::Value;
            } else if (!IsBlank(c) && c != '=') {
                ++count_.nodes;
                closed_ = false;
                state_ = State::Attribute;
            }
            return;
        case State::Attribute:
            if (IsBlank(c) || c == '=' || c == '/' || c == '>') {
                state_ = State::Tag;
                Take(c);
            }
            return;
        case State::Value:
            if (c == quote_)
                state_ = State::Tag;
            return;
        case State::EndTag:
            if (c == '>') {
                if (depth_ > 0)
                    --depth_;
                state_ = State::Text;
            }
            return;
        case State::Bang:
            // "<!--" a comment, "<![CDATA[" a text, anything else a
            // declaration that ends at its '>' (brackets and quotes aside).
            bang_ += c;
            if (bang_ == "--") {
                Skip("-->");
            } else if (bang_ == "[CDATA[") {
                if (!textCounted_) {
                    textCounted_ = true;
                    ++count_.nodes;
                }
                Skip("]]>");
            } else if (std::string_view("[CDATA[").substr(0, bang_.size()) != bang_ &&
                       std::string_view("--").substr(0, std::min<size_t>(bang_.size(), 2)) != bang_) {
                Skip(">");
                declaration_ = true;
                brackets_ = 0;
                quote_ = 0;
                for (const char taken : bang_)
                    Take(taken);
            }
            return;
        case State::Skip:
            if (declaration_) {
                if (quote_ != 0) {
                    if (c == quote_)
                        quote_ = 0;
                    return;
                }
                if (c == '"' || c == '\'')
                    quote_ = c;
                else if (c == '[')
                    ++brackets_;
                else if (c == ']' && brackets_ > 0)
                    --brackets_;
                else if (c == '>' && brackets_ == 0)
                    EndSkip();
                return;
            }
            // The end mark: the last characters taken are it.
            tail_[0] = tail_[1];
            tail_[1] = tail_[2];
            tail_[2] = c;
            if (std::string_view(tail_ + 3 - end_.size(), end_.size()) == end_)
                EndSkip();
            return;
        }
    }

    void StartElement()
    {
        ++count_.nodes;
        if (depth_ == 1)
            inViews_ = SameNameIgnoringCase(name_, "Views");
        else if (depth_ == 2 && inViews_)
            ++count_.views;
    }
    void Skip(std::string_view end)
    {
        state_ = State::Skip;
        end_ = end;
        tail_[0] = tail_[1] = tail_[2] = 0;
        declaration_ = false;
    }
    void EndSkip()
    {
        declaration_ = false;
        state_ = State::Text;
    }

    // Enough of a name to tell "Views" from a longer one.
    static constexpr size_t kNameKept = 6;

    DocumentCount count_;
    State state_ = State::Text;
    size_t depth_ = 0;
    bool inViews_ = false;
    bool closed_ = false;
    bool textCounted_ = false;
    char quote_ = 0;
    std::string name_;
    std::string bang_;
    std::string_view end_;
    char tail_[3] = {};
    bool declaration_ = false;
    int brackets_ = 0;
};

// The views' creation, told to the context around and after each element.
class ViewCreation {
public:
    ViewCreation(DocumentContext& context, size_t count) : context_(context) { context_.BeginViews(count); }
    ~ViewCreation() { context_.EndViews(); }
    ViewCreation(const ViewCreation&) = delete;
    ViewCreation& operator=(const ViewCreation&) = delete;

    bool Create(const pugi::xml_node& element)
    {
        const bool made = context_.CreateView(element);
        stopped_ = !context_.ViewTaken(++taken_);
        return made;
    }
    bool Stopped() const { return stopped_; }

private:
    DocumentContext& context_;
    size_t taken_ = 0;
    bool stopped_ = false;
};

bool ReadLoadedDocument(const pugi::xml_document& document, DocumentContext& context)
{
    const pugi::xml_node root = DocumentElement(document);
    if (!root || std::strcmp(root.name(), kDocumentRootName) != 0) {
        context.Warning(LoadStringText(IDS_DOCUMENT_NOT_VALID));
        return false;
    }
    // Neither changes how the rest is read.
    std::string version;
    GetAttributeText(root, "VERSION", version);
    int format = 0;
    GetAttributeInt(root, "FORMAT", format);

    // The text's count refused more than kMaxDocumentViews already.
    size_t count = 0;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && SameNameIgnoringCase(child.name(), "Views"))
            count += ViewElementCount(child);

    ViewCreation creation(context, count);
    bool result = false;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string_view name = child.name();
        if (SameNameIgnoringCase(name, "Defaults")) {
            context.LoadDefaults(child);
        } else if (SameNameIgnoringCase(name, "Observers")) {
            context.MergeObservers(child);
        } else if (SameNameIgnoringCase(name, "HorizonMasks")) {
            context.MergeHorizonMasks(child);
        } else if (SameNameIgnoringCase(name, "Views")) {
            if (creation.Stopped())
                continue;
            bool created = false;
            for (pugi::xml_node view = child.first_child(); view && !creation.Stopped(); view = view.next_sibling())
                if (view.type() == pugi::node_element && creation.Create(view))
                    created = true;
            if (created)
                result = true;
            else
                context.Warning(LoadStringText(IDS_DOCUMENT_NO_VIEWS));
        }
    }
    return result;
}

int ClampedInt(size_t value) { return static_cast<int>(std::min<size_t>(value, INT_MAX)); }

// Refuses, before its tree is built, a document that holds more views or
// nodes than the program takes.
bool WithinLimits(std::string_view text, const std::string& path, DocumentContext& context)
{
    const DocumentCount count = CountDocument(text);
    if (count.views > kMaxDocumentViews) {
        context.Warning(FormatStringId(IDS_DOCUMENT_TOO_MANY_VIEWS, ClampedInt(count.views),
                                       static_cast<int>(kMaxDocumentViews)));
        return false;
    }
    if (count.nodes > kMaxDocumentNodes) {
        context.Warning(
            FormatStringId(IDS_DOCUMENT_TOO_MANY_NODES, path.c_str(), static_cast<int>(kMaxDocumentNodes)));
        return false;
    }
    return true;
}

bool TooLarge(uint64_t bytes, const std::string& path, DocumentContext& context)
{
    if (bytes <= kMaxDocumentBytes)
        return false;
    context.Warning(FormatStringId(IDS_DOCUMENT_TOO_LARGE, path.c_str(), static_cast<int>(kMaxDocumentBytes >> 20)));
    return true;
}

// Parses a document's text; on failure `reason` is why (pugixml's
// description, or that a NUL stands there: a NUL byte, or a reference to
// NUL, which would otherwise end its value) with the line and column
// (1-based).
bool ParseDocumentText(std::string_view text, pugi::xml_document& document, std::string& reason)
{
    const XmlLoad load = LoadXml(text, document);
    if (load.loaded)
        return true;
    reason = load.why;
    // The cause without the byte: the line and column say where.
    if (const size_t at = reason.rfind(" at byte "); at != std::string::npos)
        reason.resize(at);
    const ptrdiff_t offset = static_cast<ptrdiff_t>(load.offset);
    document.reset();
    size_t line = 1;
    size_t column = 1;
    const size_t end = std::min(text.size(), static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)));
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    reason += " at line " + std::to_string(line) + ", column " + std::to_string(column);
    return false;
}

} // namespace

DocumentCount CountDocument(std::string_view text)
{
    return DocumentCounter().Count(text);
}

bool ReadDocumentFile(const std::string& path, DocumentContext& context)
{
    ReadingEnd end(context);
    // Refused before a byte of it is read when it is too large, and before
    // it is opened for reading when it is no file (a named pipe would never
    // answer, a device never end); the read itself stops past the limit.
    std::string text;
    const FileReadResult read = ReadRegularFile(path, kMaxDocumentBytes, text);
    if (read.error == ENOENT || read.error == ENOTDIR) {
        context.Warning(FormatStringId(IDS_DOCUMENT_NOT_FOUND, path.c_str()));
        return false;
    }
    if (read.notRegular != 0) {
        context.Warning(FormatStringId(IDS_DOCUMENT_NOT_A_FILE, path.c_str(), FileTypeText(read.notRegular).c_str()));
        return false;
    }
    if (read.tooLarge) {
        TooLarge(kMaxDocumentBytes + 1, path, context);
        return false;
    }
    // A file that is there but cannot be read or parsed says so, and why.
    std::string reason;
    if (read.error != 0)
        reason = std::strerror(read.error);
    if (reason.empty() && !WithinLimits(text, path, context))
        return false;
    pugi::xml_document document;
    if (!reason.empty() || !ParseDocumentText(text, document, reason)) {
        context.Warning(FormatStringId(IDS_DOCUMENT_UNREADABLE, path.c_str(), reason.c_str()));
        return false;
    }
    // The tree holds its own copy.
    std::string().swap(text);
    return ReadLoadedDocument(document, context);
}

bool ReadDocumentText(std::string_view text, const std::string& path, DocumentContext& context)
{
    ReadingEnd end(context);
    if (TooLarge(text.size(), path, context) || !WithinLimits(text, path, context))
        return false;
    pugi::xml_document document;
    std::string reason;
    if (!ParseDocumentText(text, document, reason)) {
        context.Warning(FormatStringId(IDS_DOCUMENT_UNREADABLE, path.c_str(), reason.c_str()));
        return false;
    }
    return ReadLoadedDocument(document, context);
}

void BuildDocument(pugi::xml_document& document, const std::string& versionText, DocumentContext& context)
{
    document.reset();
    pugi::xml_node root = document.append_child(kDocumentRootName);
    SetAttributeText(root, "VERSION", versionText);
    SetAttributeInt(root, "FORMAT", 0);
    context.SaveDefaults(root);
    context.WriteObservers(root);
    context.WriteHorizonMasks(root);
    pugi::xml_node views = root.append_child("Views");
    context.WriteViews(views);
}

bool WriteDocumentFile(const pugi::xml_document& document, const std::string& path, std::string& reason,
                       bool ownerOnly)
{
    // A replaced document keeps its permissions; a new one gets the usual ones.
    AtomicWriteOptions options;
    options.keepMode = true;
    // A save killed before its rename leaves its temporary file beside the
    // document; the next save of the document removes it.
    options.temporary = AtomicWriteOptions::Temporary::Locked;
    if (ownerOnly)
        options.limit = 0600;
    const int error = WriteFileAtomically(path, XmlToString(document), options);
    if (error != 0)
        reason = std::strerror(error);
    return error == 0;
}

bool DocumentHoldsSecret(const pugi::xml_document& document, const std::vector<uint8_t>& keyPhrase)
{
    return static_cast<bool>(document.find_node([&keyPhrase](const pugi::xml_node& node) {
        if (node.type() != pugi::node_element)
            return false;
        const char* enciphered = node.attribute("PASSWORD").value();
        if (*enciphered == '\0')
            return false;
        // The empty password is stored enciphered too, and is no secret; what
        // the key cannot read is taken for one.
        std::string plain;
        return !DecryptPasswordFromBase64(enciphered, plain, keyPhrase) || !plain.empty();
    }));
}
