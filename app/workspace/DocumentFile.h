#pragma once
// The workspace document (".skv"): reading a document into the workspace and
// building the tree that saving writes. Plain C++ over pugixml, so that the
// reader can be driven by tests and the fuzzer without windows; the workspace
// supplies what each element means through DocumentContext.
//
// Layout: root "Skyvane" (name compared exactly) with VERSION and FORMAT, and
// the children Defaults, Observers, HorizonMasks and Views (names compared
// without regard to case when reading; others are ignored).
//
// User-interface thread.

#include "model/acquisition/StoredPassword.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the elements of a document mean to the workspace.
class DocumentContext {
public:
    virtual ~DocumentContext() = default;

    virtual void LoadDefaults(const pugi::xml_node& defaults) = 0;
    virtual void MergeObservers(const pugi::xml_node& observers) = 0;
    virtual void MergeHorizonMasks(const pugi::xml_node& masks) = 0;
    // Creates the view of one child of Views with its frame; true when a view
    // was made.
    virtual bool CreateView(const pugi::xml_node& element) = 0;
    // Around the views' creation: the number of view elements before the
    // first, and after each element how many were taken so far. The window
    // keeps answering in between; false from ViewTaken stops the creation
    // (the user cancelled, or the workspace is closing).
    virtual void BeginViews(size_t /*count*/) {}
    virtual bool ViewTaken(size_t /*taken*/) { return true; }
    virtual void EndViews() {}
    // Empties the observer identifier remap of the document being read.
    virtual void ClearObserverIdRemap() = 0;

    // Saving: each appends its element under the root.
    virtual void SaveDefaults(pugi::xml_node& root) = 0;
    virtual void WriteObservers(pugi::xml_node& root) = 0;
    virtual void WriteHorizonMasks(pugi::xml_node& root) = 0;
    // Appends one element per view: MDI views from the bottom of the stacking
    // order to the top, then the floating views in the order they floated.
    virtual void WriteViews(pugi::xml_node& views) = 0;

    virtual bool IsModified() const = 0;
    virtual void ClearModified() = 0;
    // True when something else marked the document modified while the
    // reading let the window answer between views (a remote client, a
    // timer): that change is kept.
    virtual bool ChangedMeanwhile() const { return false; }
    // A warning for the message log (UTF-8).
    virtual void Warning(const std::string& text) = 0;
};

inline constexpr const char* kDocumentRootName = "Skyvane";
// The most views a document may hold: each view has a worker thread, its
// frame and its pictures, and far more than this could not be served (a
// thousand maps took minutes to open and gigabytes). A document with more is
// refused before anything of it is read, with a warning naming the count.
inline constexpr size_t kMaxDocumentViews = 400;
// What a document may cost before it is built: its tree takes several times
// the file's size (pugixml's nodes, the parsed copy of the text), and a
// refused document must not take the machine's memory first. Room for
// kMaxDocumentViews views holding about a thousand objects each with their
// display attributes (some 300 bytes and ten attributes an object); a file
// larger, or counting more elements, attributes and texts, is refused
// before its tree is built: the size before the file is read, the count by
// a pass over the text that keeps nothing.
inline constexpr uint64_t kMaxDocumentBytes = 128ull << 20;
inline constexpr size_t kMaxDocumentNodes = 4'000'000;
inline constexpr const char* kDocumentExtension = ".skv";

// What a document's text holds, counted without building it: the view
// elements (the children of the root's Views children) and the nodes its
// tree would have (elements, attributes and texts other than blanks).
// Comments, processing instructions, CDATA and declarations are passed over.
struct DocumentCount {
    size_t views = 0;
    size_t nodes = 0;
};
DocumentCount CountDocument(std::string_view text);

// Reads the file into the workspace. True only when a Views element made at
// least one view. The modified flag is cleared again, however the reading
// ends, when it was clear before and nothing changed meanwhile
// (ChangedMeanwhile). Failures are warnings through the context (none for a document
// without Views), a document of more than kMaxDocumentViews views,
// kMaxDocumentBytes bytes or kMaxDocumentNodes nodes among them.
// The observer remap is emptied in every case.
bool ReadDocumentFile(const std::string& path, DocumentContext& context);
// The same for a document held in memory (fuzzing, tests); path names the
// document in the warnings.
bool ReadDocumentText(std::string_view text, const std::string& path, DocumentContext& context);

// The whole document in a fresh tree (root with VERSION and FORMAT 0, then
// Defaults, Observers, HorizonMasks and Views).
void BuildDocument(pugi::xml_document& document, const std::string& versionText, DocumentContext& context);

// Writes the tree to the path through a temporary file in the same folder
// that is renamed over the old file only once it is complete, so a failed
// save leaves the old document as it was. False with the reason (the system's
// error text) when nothing was replaced. The temporary file is
// ".<name>.saving-<random>", locked while it is written: a save first
// removes those of the same document that a save killed before its end left
// (none that a running save, of any copy, is writing).
// ownerOnly: the file is readable and writable by its owner alone, whatever
// the old file's permissions were.
bool WriteDocumentFile(const pugi::xml_document& document, const std::string& path, std::string& reason,
                       bool ownerOnly = false);
// True when an element carries a "PASSWORD" attribute (a view's enciphered
// password) that is not the enciphered empty password under the key phrase:
// such documents are written for their owner only.
bool DocumentHoldsSecret(const pugi::xml_document& document,
                         const std::vector<uint8_t>& keyPhrase = DefaultPasswordKeyPhrase());
