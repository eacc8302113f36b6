// Damaged or hand-made HrznMasks.xml files: what the collection cannot use is
// either kept as read and written back unchanged (masks with more entries than
// a mask may hold) or left out with a warning that names it, and never lost
// silently when another mask changes and the file is written.

#include "model/observers/HorizonMaskCollection.h"
#include "model/core/Messages.h"
#include "model/core/Xml.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverInstance.h"
#include "model/observers/ObserverRegistry.h"

#include "test_observer_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace observer_test;

// A mask element in the writer's own form (no spaces, no indentation), so a
// copy written back is the same bytes. Its entries are as odd as a hand-made
// file has them: a NaN, an elevation out of range, a number with trailing
// zeros.
std::string MaskText(const std::string& name, size_t entries)
{
    // With 4 entries the azimuths come out as 0, nan, 180 and 270 and the elevations as 0, 1, 95
    // and 3. Entries 1 and 2 are unusable, which leaves 0/0 and 270/3.
    std::string text = "<HorizonMask NAME=\"" + name + "\">";
    for (size_t i = 0; i < entries; ++i) {
        // std::to_string gives six decimals, "270.000000", where the writer puts "270". A kept
        // mask that was parsed and written anew would therefore fail the byte comparison.
        std::string az = std::to_string(360.0 * static_cast<double>(i) / static_cast<double>(entries));
        // Stays within 0 to 8, so only the entries changed below are unusable, however long the
        // mask is.
        std::string alt = std::to_string(i % 9);
        if (i == 1)
            az = "nan";
        if (i == 2)
            alt = "95";
        text += "<Entry AZ=\"" + az + "\" ALT=\"" + alt + "\"/>";
    }
    return text + "</HorizonMask>";
}

// The smallest count that is refused, so the limit is tested right at its edge.
const size_t kTooMany = HorizonMask::kMaxEntries + 1;

std::string File(const std::vector<std::string>& elements)
{
    std::string text = "<HorizonMasks>";
    for (const std::string& element : elements)
        text += element;
    return text + "</HorizonMasks>";
}

// Empties the sink, so each call returns only the warnings posted since the last one, in posting
// order. Notifications of other kinds are dropped with them.
std::vector<std::string> Warnings(RecordingSink& sink)
{
    std::vector<std::string> texts;
    for (const Notification& n : sink.Take())
        if (n.message == UWM_LOG_MESSAGE && n.lParam == static_cast<int64_t>(MessageSeverity::Warning))
            texts.push_back(n.text);
    return texts;
}

// The limit stands here as plain text, while kTooMany follows kMaxEntries: whoever changes the
// constant has to change this sentence too.
std::string TooLarge(const std::string& name, size_t entries)
{
    return "Horizon mask '" + name + "' was not read: it holds " + std::to_string(entries) +
           " entries, more than the 5000 a mask may hold.";
}

std::string Kept(const std::string& name)
{
    return "Horizon mask '" + name + "' is not used; it stays in HrznMasks.xml as it was.";
}

// Expected only when an element really is dropped. A usable mask followed by a too large one of
// the same name are both written again, so that pair does not bring this warning.
std::string Repeated(const std::string& name)
{
    return "Horizon mask '" + name +
           "' appears more than once in HrznMasks.xml; the last one is used, the others are not saved again.";
}

using DamagedMaskFiles = RecordedDataFolders<>;

TEST_F(DamagedMaskFiles, WhatCannotBeUsedIsKeptAsReadOrLeftOutWithAWarning)
{
    // Also serves as a marker: the check of the written file compares elements with this text to
    // find the one the test has changed.
    const std::string good = R"(<HorizonMask NAME="Good"><Entry AZ="90" ALT="5"/><Entry AZ="270" ALT="8"/></HorizonMask>)";
    const std::string huge = MaskText("Huge", kTooMany);
    const std::string larger = MaskText("Huge", 3 * HorizonMask::kMaxEntries);
    const std::string first = MaskText("Alpha", kTooMany); // sorts before every usable mask
    const std::string small = MaskText("Huge", 4);
    // small as the program writes it again: its two usable entries
    const std::string smallWritten = R"(<HorizonMask NAME="Huge"><Entry AZ="0" ALT="0"/><Entry AZ="270" ALT="3"/></HorizonMask>)";
    const std::string skipped = "Horizon mask 'Huge' in HrznMasks.xml: 2 entries that are no numbers or out of "
                                "range were left out; they are not saved again.";
    // One file and what must become of it. The file lists its elements in reading order, while
    // usable and written are in name order, with a kept mask behind a usable one of the same name.
    struct Case {
        const char* what;
        std::vector<std::string> file;
        std::vector<std::string> usable;    // names in use after loading
        std::vector<std::string> written;   // elements of the written file, in order; good as changed
        // Searched for as plain substrings of the whole file, so a fragment such as a mask's name
        // or the start of a tag is enough.
        std::vector<std::string> gone;      // elements not written again
        std::vector<std::string> warnings;
    };
    // Warnings are compared as a whole list, so their order counts: those about single elements
    // come in file order, and the one about a repeated name follows the messages of the element
    // that displaced the earlier one.
    const std::vector<Case> cases = {
        {"a too large mask among good ones", {good, huge}, {"Good"}, {good, huge}, {},
         {TooLarge("Huge", kTooMany), Kept("Huge")}},
        {"far too large, and first in name order", {good, first, larger}, {"Good"}, {first, good, larger}, {},
         {TooLarge("Alpha", kTooMany), Kept("Alpha"), TooLarge("Huge", 3 * HorizonMask::kMaxEntries),
          Kept("Huge")}},
        {"a later too large mask of a name replaces a kept one", {huge, good, larger}, {"Good"}, {good, larger},
         {huge}, {TooLarge("Huge", kTooMany), Kept("Huge"), TooLarge("Huge", 3 * HorizonMask::kMaxEntries),
          Kept("Huge"), Repeated("Huge")}},
        {"a later usable mask of a name replaces a kept one", {huge, good, small}, {"Good", "Huge"},
         {good, smallWritten}, {huge}, {TooLarge("Huge", kTooMany), Kept("Huge"), skipped, Repeated("Huge")}},
        {"a too large mask after a usable one of its name stays behind it", {small, huge, good}, {"Good", "Huge"},
         {good, smallWritten, huge}, {}, {skipped, TooLarge("Huge", kTooMany), Kept("Huge")}},
        {"garbage is left out and named",
         {R"(<HorizonMask NAME="Good"><Entry AZ="1" ALT="1"/></HorizonMask>)",
          R"(<HorizonMask><Entry AZ="1" ALT="1"/></HorizonMask>)",
          R"(<horizonmask NAME="Lower"><Entry AZ="1" ALT="1"/></horizonmask>)",
          R"(<HorizonMask NAME="Hollow"><Entry AZ="nan" ALT="nan"/><Entry AZ="1" ALT="80"/></HorizonMask>)",
          R"(<HorizonMask NAME="Empty"/>)", good},
         {"Good"},
         {good},
         {R"(<HorizonMask NAME="Good"><Entry AZ="1" ALT="1"/></HorizonMask>)", "<HorizonMask>", "<horizonmask",
          "Hollow", "Empty"},
         {"An element <HorizonMask> in HrznMasks.xml that is no named horizon mask was left out; it is not saved "
          "again.",
          "An element <horizonmask> in HrznMasks.xml that is no named horizon mask was left out; it is not saved "
          "again.",
          "Horizon mask 'Hollow' in HrznMasks.xml was left out: none of its entries is usable; it is not saved "
          "again.",
          "Horizon mask 'Empty' in HrznMasks.xml was left out: none of its entries is usable; it is not saved "
          "again.",
          Repeated("Good")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(UserFile(HorizonMasks::kFileName), File(c.file));
        std::string written;
        {
            // Lives only in this block, so the second registry below can know the masks from the
            // written file alone.
            ObserverRegistry registry;
            registry.Masks().Load();
            EXPECT_EQ(MaskNames(registry.Masks()), c.usable);
            // Has to come before Save: it empties the sink, and the check after writing then sees
            // only what writing itself posts.
            EXPECT_EQ(Warnings(*sink_), c.warnings);
            // A name can be both kept and usable, as when the four-entry Huge comes before the too
            // large one. Lookup then rightly succeeds, so the size of the mask found is what tells
            // the two apart.
            for (const std::string& name : registry.Masks().GetKeptNames()) {
                CSharedPtr<HorizonMask> mask;
                EXPECT_FALSE(registry.Masks().Lookup(name, mask) && mask->GetEntries().size() > 5000u)
                    << "a kept mask is never in use";
            }

            // The user changes another mask in the editor; the file is written.
            CSharedPtr<HorizonMask> changed;
            // Each case has a usable Good, and the test stops here without one, since the next
            // line dereferences it.
            ASSERT_TRUE(registry.Masks().Lookup("Good", changed));
            changed->SetEntries({{45.0f, 3.0f}});
            ASSERT_TRUE(registry.Masks().Save());
            written = ReadFile(UserFile(HorizonMasks::kFileName));
            EXPECT_TRUE(Warnings(*sink_).empty()) << "writing warns of nothing";
        }
        // Moves past each match, so the next element must lie behind it. Searching from the start
        // each time would accept any order.
        size_t from = 0;
        for (const std::string& element : c.written) {
            // Good was given the single entry 45/3 above, so its element is expected in that form;
            // the others must appear exactly as listed.
            const std::string expected =
                element == good ? R"(<HorizonMask NAME="Good"><Entry AZ="45" ALT="3"/></HorizonMask>)" : element;
            const size_t at = written.find(expected, from);
            ASSERT_NE(at, std::string::npos) << "written back in order, byte for byte: "
                                             << expected.substr(0, 60);
            from = at + expected.size();
        }
        for (const std::string& gone : c.gone)
            EXPECT_EQ(written.find(gone), std::string::npos) << gone.substr(0, 60);

        // The written file reads back the same and writes the same bytes.
        ObserverRegistry again;
        again.Masks().Load();
        EXPECT_EQ(MaskNames(again.Masks()), c.usable);
        // A mask that is still kept may be warned of again on this load; those messages were
        // checked the first time and are dropped.
        sink_->Take();
        ASSERT_TRUE(again.Masks().Save());
        EXPECT_EQ(ReadFile(UserFile(HorizonMasks::kFileName)), written);
    }
}

// Starts each test with Good in use, Huge kept with one entry too many, and no warnings waiting.
class KeptMask : public DamagedMaskFiles {
protected:
    void SetUp() override
    {
        DamagedMaskFiles::SetUp();
        huge_ = MaskText("Huge", kTooMany);
        WriteFile(UserFile(HorizonMasks::kFileName),
                  File({R"(<HorizonMask NAME="Good"><Entry AZ="1" ALT="1"/></HorizonMask>)", huge_}));
        // Built only now, after the base class is set up and the file written; being optional, it
        // can also be ended before the base class is torn down.
        registry_.emplace();
        registry_->Masks().Load();
        // Without this, the tests that compare warnings would find those of loading among their
        // own.
        sink_->Take();
    }
    void TearDown() override
    {
        registry_.reset();
        DamagedMaskFiles::TearDown();
    }

    std::string huge_;
    std::optional<ObserverRegistry> registry_;
};

TEST_F(KeptMask, NoObserverCanUseIt)
{
    EXPECT_EQ(registry_->Masks().GetKeptNames(), std::vector<std::string>{"Huge"});
    // Kept and contained are separate answers: the collection knows the name, but has no mask to
    // hand out for it.
    EXPECT_TRUE(registry_->Masks().IsKept("Huge"));
    EXPECT_FALSE(registry_->Masks().Contains("Huge"));
    CSharedPtr<HorizonMask> mask;
    EXPECT_FALSE(registry_->Masks().Lookup("Huge", mask));
    Observer* observer = Observer::Create(*registry_, 7, "Ridge", PositionDeg(1, 1));
    observer->SetHorizonMaskName("Huge", true);
    EXPECT_FALSE(observer->GetHorizonMask()) << "sees everything, as without a mask";
    EXPECT_EQ(observer->GetHorizonMaskName(), "Huge") << "and still names it";
}

TEST_F(KeptMask, ANewMaskOfItsNameTakesItsPlaceWithAWarning)
{
    // This reference keeps the mask alive through Remove further down, so that it can be added a
    // second time under another name.
    CSharedPtr<HorizonMask> renamed(new HorizonMask(&*registry_, {{10.0f, 2.0f}}));
    renamed->Rename("Huge");
    registry_->Masks().AddOrReplace("Huge", renamed.Get());
    // The warning comes with the replacement itself, before anything is saved.
    EXPECT_EQ(Warnings(*sink_), std::vector<std::string>{"Horizon mask 'Huge', kept as read from HrznMasks.xml, gives "
                                                         "way to the new mask of that name."});
    EXPECT_FALSE(registry_->Masks().IsKept("Huge"));
    ASSERT_TRUE(registry_->Masks().Save());
    const std::string written = ReadFile(UserFile(HorizonMasks::kFileName));
    EXPECT_NE(written.find(R"(<HorizonMask NAME="Huge"><Entry AZ="10" ALT="2"/></HorizonMask>)"), std::string::npos);
    EXPECT_EQ(written.find(huge_), std::string::npos);

    // Another name leaves a kept mask alone.
    registry_->Masks().Remove("Huge");
    registry_->Masks().AddOrReplace("Other", renamed.Get());
    EXPECT_TRUE(Warnings(*sink_).empty());
}

TEST_F(KeptMask, ADocumentMaskOfItsNameDoesNotReplaceIt)
{
    pugi::xml_document document;
    ASSERT_TRUE(LoadXmlText(
        R"(<HorizonMasks><HorizonMask NAME="Huge"><Entry AZ="5" ALT="5"/></HorizonMask></HorizonMasks>)", document));
    // The document's Huge is usable, yet it is neither taken into use nor allowed to displace the
    // kept text, unlike a mask given to AddOrReplace.
    registry_->Masks().MergeFromDocument(DocumentElement(document));
    EXPECT_TRUE(registry_->Masks().IsKept("Huge"));
    EXPECT_FALSE(registry_->Masks().Contains("Huge")) << "the user's own mask wins, a kept one too";
    ASSERT_TRUE(registry_->Masks().Save());
    EXPECT_NE(ReadFile(UserFile(HorizonMasks::kFileName)).find(huge_), std::string::npos);
}

TEST_F(KeptMask, TravelsWithADocumentWhoseObserverNamesIt)
{
    Observer* inView = Observer::Create(*registry_, 1, "In a view", PositionDeg(1, 1));
    Observer* unused = Observer::Create(*registry_, 2, "In no view", PositionDeg(2, 2));
    inView->SetHorizonMaskName("Huge", true);
    // Good is usable and named by an observer, but that observer is in no view. Its absence from
    // the result shows that being in a view decides what goes into the document.
    unused->SetHorizonMaskName("Good", true);
    // Must still exist when the document is written, as it is what puts the first observer in a
    // view.
    ObserverInstanceGroup view(*registry_);
    view.AddObserver(1, inView);
    pugi::xml_document written;
    registry_->Masks().WriteDocumentXml(written);
    EXPECT_EQ(XmlToString(written), "<HorizonMasks>" + huge_ + "</HorizonMasks>");
}

TEST_F(KeptMask, RemoveAllLetsItGo)
{
    registry_->Masks().RemoveAll();
    EXPECT_TRUE(registry_->Masks().GetKeptNames().empty());
    pugi::xml_document written;
    // Written to a document in memory: the bare root element shows that neither Good nor the kept
    // text of Huge is left to be saved.
    registry_->Masks().WriteXml(written);
    EXPECT_EQ(XmlToString(written), "<HorizonMasks/>");
}

} // namespace
