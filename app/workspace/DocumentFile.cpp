#include "app/workspace/DocumentFile.h"

#include "model/core/AtomicFile.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <filesystem>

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

// Empties the remap however the reading ends.
class RemapClearer {
public:
    explicit RemapClearer(DocumentContext& context) : context_(context) {}
    ~RemapClearer() { context_.ClearObserverIdRemap(); }
    RemapClearer(const RemapClearer&) = delete;
    RemapClearer& operator=(const RemapClearer&) = delete;

private:
    DocumentContext& context_;
};

size_t ViewElementCount(const pugi::xml_node& views)
{
    size_t count = 0;
    for (pugi::xml_node view = views.first_child(); view; view = view.next_sibling())
        if (view.type() == pugi::node_element)
            ++count;
    return count;
}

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

bool ReadLoadedDocument(const pugi::xml_document& document, bool wasModified, DocumentContext& context)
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

    size_t count = 0;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && SameNameIgnoringCase(child.name(), "Views"))
            count += ViewElementCount(child);
    if (count > kMaxDocumentViews) {
        context.Warning(FormatStringId(IDS_DOCUMENT_TOO_MANY_VIEWS, static_cast<int>(std::min<size_t>(count, INT_MAX)),
                                       static_cast<int>(kMaxDocumentViews)));
        return false;
    }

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
            if (created) {
                result = true;
                // Creating views marks the document modified.
                if (!wasModified)
                    context.ClearModified();
            } else {
                context.Warning(LoadStringText(IDS_DOCUMENT_NO_VIEWS));
            }
        }
    }
    return result;
}

// Parses a document's text; on failure `reason` is pugixml's description
// with the line and column (1-based) where it stopped.
bool ParseDocumentText(std::string_view text, pugi::xml_document& document, std::string& reason)
{
    const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
    if (result)
        return true;
    document.reset();
    size_t line = 1;
    size_t column = 1;
    const size_t end = std::min(text.size(), static_cast<size_t>(std::max<ptrdiff_t>(result.offset, 0)));
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    reason = std::string(result.description()) + " at line " + std::to_string(line) + ", column " +
             std::to_string(column);
    return false;
}

} // namespace

bool ReadDocumentFile(const std::string& path, DocumentContext& context)
{
    RemapClearer clearer(context);
    const bool wasModified = context.IsModified();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        context.Warning(FormatStringId(IDS_DOCUMENT_NOT_FOUND, path.c_str()));
        return false;
    }
    // A file that is there but cannot be read or parsed says so, and why.
    std::string text;
    std::string reason;
    pugi::xml_document document;
    if (const int error = ReadFileBytes(path, text); error != 0)
        reason = std::strerror(error);
    if (!reason.empty() || !ParseDocumentText(text, document, reason)) {
        context.Warning(FormatStringId(IDS_DOCUMENT_UNREADABLE, path.c_str(), reason.c_str()));
        return false;
    }
    return ReadLoadedDocument(document, wasModified, context);
}

bool ReadDocumentText(std::string_view text, const std::string& path, DocumentContext& context)
{
    RemapClearer clearer(context);
    const bool wasModified = context.IsModified();
    pugi::xml_document document;
    std::string reason;
    if (!ParseDocumentText(text, document, reason)) {
        context.Warning(FormatStringId(IDS_DOCUMENT_UNREADABLE, path.c_str(), reason.c_str()));
        return false;
    }
    return ReadLoadedDocument(document, wasModified, context);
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
