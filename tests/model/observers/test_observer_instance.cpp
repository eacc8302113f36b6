// A view's observer instances: display attributes in the document, the drag
// record, the profile form, and the view's group of instances.

#include "model/core/ObjectId.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/ProfileStore.h"
#include "model/core/Xml.h"

#include "test_observer_support.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace observer_test;
using Style = ObserverInstance::Style;

// One observer, 12, in a registry whose default style is known. The database holds one reference
// to it and each live instance one more, so a count of 2 below means one instance. The group adds
// a lock but no reference.
class ObserverInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry_.DefaultInstance().SetStyle(kDefault);
        observer_ = Observer::Create(registry_, 12, "Site", PositionDeg(1, 2));
        // Listed in a group, so that it outlives the instances made and
        // dropped one after another below.
        group_ = new ObserverGroup(registry_);
        group_->AddObserver(12, observer_);
    }

    // The order is color, colorBackground, shape, opaque, display, displayLabel. All flags are
    // true, so a reader that clears them can be told from one that copies the default. The group
    // is declared after the registry and is therefore destroyed before it.
    static constexpr Style kDefault{0x112233, 0x445566, 7, true, true, true};
    ObserverRegistry registry_;
    Observer* observer_ = nullptr;
    CSharedPtr<ObserverGroup> group_;
};

TEST_F(ObserverInstanceTest, NewInstancesCopyTheTemplateOrTheDefault)
{
    // A null template selects the registry's default style.
    CSharedPtr<ObserverInstance> plain(new ObserverInstance(registry_, observer_, nullptr));
    EXPECT_EQ(plain->GetStyle(), kDefault);
    EXPECT_EQ(plain->GetObserver(), observer_);
    // The database's reference and that of plain.
    EXPECT_EQ(observer_->GetRefCount(), 2);

    // An instance made without arguments has no observer here and serves as a carrier of a style.
    CSharedPtr<ObserverInstance> model(new ObserverInstance());
    const Style style{1, 2, 3, false, false, true};
    model->SetStyle(style);
    CSharedPtr<ObserverInstance> styled(new ObserverInstance(registry_, observer_, model.Get()));
    EXPECT_EQ(styled->GetStyle(), style);
    plain->CopyStyleFrom(*styled);
    EXPECT_EQ(plain->GetStyle(), style);
}

// Flags and numbers follow different rules when the attribute is missing: a flag becomes false
// even though the default has it true, while a number keeps the default. The expected styles are
// in the field order of Style, not in that of the attributes: 16711680 is 0xFF0000 and lands in
// the second place. "3x" gives 3 because the leading digits count, while "red" has none and gives
// 0.
TEST_F(ObserverInstanceTest, DocumentAttributes)
{
    struct Case {
        const char* what;
        const char* xml;
        Style expected;
    };
    const Case cases[] = {
        {"nothing given: flags cleared, numbers from the default", "<ID12/>", {0x112233, 0x445566, 7, false, false, false}},
        {"flags are true when present, whatever their value",
         R"(<ID12 DISPLAY="0" DISPLAYLABEL="" OPAQUE="no"/>)",
         {0x112233, 0x445566, 7, true, true, true}},
        {"numbers", R"(<ID12 COLOR="255" SHAPE="-4" COLORBACKGROUND="16711680"/>)", {255, 0xFF0000, -4, false, false, false}},
        {"numbers that are not numbers read as 0", R"(<ID12 COLOR="red" SHAPE="3x"/>)", {0, 0x445566, 3, false, false, false}},
    };
    for (const Case& c : cases) {
        pugi::xml_document document;
        CSharedPtr<ObserverInstance> instance(new ObserverInstance(registry_, Parse(document, c.xml), observer_));
        EXPECT_EQ(instance->GetStyle(), c.expected) << c.what;
        EXPECT_EQ(instance->GetObserver(), observer_) << c.what;
    }
}

// The first style has all flags false against a default with all true, so it comes back only if a
// false flag is left out and a missing one is read as false. The last has a negative shape, which
// must keep its sign.
TEST_F(ObserverInstanceTest, DocumentAttributesRoundTrip)
{
    for (const Style& style : {Style{0xFFFFFF, 0, 0, false, false, false}, Style{0x00FF00, 0xFF00FF, 2, true, true, true},
                               Style{1, 2, -1, true, false, true}}) {
        CSharedPtr<ObserverInstance> instance(new ObserverInstance(registry_, observer_, nullptr));
        instance->SetStyle(style);
        pugi::xml_document document;
        pugi::xml_node element = document.append_child("ID12");
        instance->WriteXml(element);
        CSharedPtr<ObserverInstance> back(new ObserverInstance(registry_, element, observer_));
        EXPECT_EQ(back->GetStyle(), style) << XmlToString(document);
    }
    CSharedPtr<ObserverInstance> instance(new ObserverInstance(registry_, observer_, nullptr));
    // Only display is true, so DISPLAY is the one flag in the text. Numbers are written in
    // decimal, 0xFF00FF as 16711935.
    instance->SetStyle({65280, 0xFF00FF, 2, false, true, false});
    pugi::xml_document document;
    instance->WriteXml(document.append_child("ID12"));
    EXPECT_EQ(XmlToString(document), R"(<ID12 DISPLAY="1" COLOR="65280" SHAPE="2" COLORBACKGROUND="16711935"/>)");
}

// The layout is color in 4 bytes, shape in 4, two flag bytes, background color in 4 and a last
// flag byte, 15 in all. It differs from the order of the fields in Style, so the structure cannot
// simply be copied. The zero at index 9 is displayLabel, the only false flag; shape -2 appears as
// FE FF FF FF.
TEST_F(ObserverInstanceTest, StreamRecordIsFifteenLittleEndianBytes)
{
    CSharedPtr<ObserverInstance> instance(new ObserverInstance(registry_, observer_, nullptr));
    instance->SetStyle({.color = 0x00A1B2C3,
                        .colorBackground = 0x00D4E5F6,
                        .shape = -2,
                        .opaque = true,
                        .display = true,
                        .displayLabel = false});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(instance->WriteToStream(bytes));
    const std::vector<uint8_t> expected = {0xC3, 0xB2, 0xA1, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x00,
                                           0xF6, 0xE5, 0xD4, 0x00, 0x01};
    EXPECT_EQ(bytes, expected);

    CSharedPtr<ObserverInstance> back(new ObserverInstance());
    // The offset is both input and output: a successful read moves it past the record, so records
    // can be read one after another.
    size_t offset = 0;
    ASSERT_TRUE(back->ReadFromStream(bytes, offset));
    EXPECT_EQ(offset, 15u);
    EXPECT_EQ(back->GetStyle(), instance->GetStyle());

    // A failed read must change neither the offset nor the style, so a caller never sees half a
    // record.
    const Style before = back->GetStyle();
    offset = 1;
    EXPECT_FALSE(back->ReadFromStream(bytes, offset)) << "14 bytes are not a record";
    EXPECT_EQ(offset, 1u);
    EXPECT_EQ(back->GetStyle(), before);
    // An offset beyond the end. In unsigned arithmetic 15 - 99 wraps to a huge number, so a check
    // by plain subtraction would let this through.
    offset = 99;
    EXPECT_FALSE(back->ReadFromStream(bytes, offset));
}

// With nothing stored, the profile form has defaults of its own: 65280, 0xFF00FF, 2, not opaque,
// displayed and labelled. The registry's kDefault plays no part, because this instance was made
// without a registry.
TEST_F(ObserverInstanceTest, ProfileFormAndItsDefaults)
{
    MemoryProfileStore profile;
    CSharedPtr<ObserverInstance> instance(new ObserverInstance());
    instance->ReadProfile(profile, "DefaultObserver");
    EXPECT_EQ(instance->GetStyle(), (Style{65280, 0xFF00FF, 2, false, true, true}));

    // Any value but 0 counts as true, so 5 and -1 both set their flags. The colors and the shape
    // are still absent and keep their defaults.
    profile.WriteInt("DefaultObserver", "DISPLAY", 5);
    profile.WriteInt("DefaultObserver", "LABEL", 0);
    profile.WriteInt("DefaultObserver", "OPAQUE", -1);
    instance->ReadProfile(profile, "DefaultObserver");
    EXPECT_EQ(instance->GetStyle(), (Style{65280, 0xFF00FF, 2, true, true, false}));

    instance->SetStyle({0x123456, 0x654321, 9, true, false, true});
    instance->WriteProfile(profile, "Copy");
    // The fallback of -1 would show a key that was not written. A false flag has to be stored as 0
    // here, unlike in the document, because a missing DISPLAY reads as true.
    EXPECT_EQ(profile.GetInt("Copy", "LABEL", -1), 1);
    EXPECT_EQ(profile.GetInt("Copy", "DISPLAY", -1), 0);
    CSharedPtr<ObserverInstance> back(new ObserverInstance());
    back->ReadProfile(profile, "Copy");
    EXPECT_EQ(back->GetStyle(), instance->GetStyle());
}

// --- The view's group ----------------------------------------------------------

TEST_F(ObserverInstanceTest, GroupAddsOncePerIdentifierAndLooksUpObserverIds)
{
    // A lookup takes an object identifier that carries a kind as well as a number, so satellite 12
    // does not match observer 12. The count of 2 shows that the refused second add took no
    // reference.
    ObserverInstanceGroup view(registry_);
    EXPECT_TRUE(view.AddObserver(12, observer_));
    EXPECT_FALSE(view.AddObserver(12, observer_));
    EXPECT_EQ(observer_->GetRefCount(), 2);
    CSharedPtr<ObserverInstance> instance;
    EXPECT_TRUE(view.Lookup(instance, MakeObserverId(12)));
    EXPECT_TRUE(view.Lookup(instance, SetIdSubIndex(MakeObserverId(12), 3))) << "a list row's sub-index is ignored";
    EXPECT_FALSE(view.Lookup(instance, MakeSatelliteId(12)));
    EXPECT_FALSE(view.Lookup(instance, kNoObjectId));
    EXPECT_FALSE(view.Lookup(instance, MakeObserverId(13)));
}

// The handle keeps the removed instance alive so that its mark can be read afterwards. The
// modified handler runs for a real removal only, not for an unknown identifier.
TEST_F(ObserverInstanceTest, RemovingMarksTheInstanceAndTheDocument)
{
    int modified = 0;
    registry_.SetModifiedHandler([&] { ++modified; });
    ObserverInstanceGroup view(registry_);
    view.AddObserver(12, observer_);
    CSharedPtr<ObserverInstance> instance;
    ASSERT_TRUE(view.Lookup(instance, MakeObserverId(12)));
    EXPECT_FALSE(view.RemoveObserver(99));
    EXPECT_EQ(modified, 0);
    EXPECT_TRUE(view.RemoveObserver(12));
    EXPECT_TRUE(instance->IsDeleted());
    EXPECT_EQ(modified, 1);
    view.AddObserver(12, observer_);
    // Marking leaves the instance in the group, so the lookup still finds it.
    view.MarkAllDeleted();
    ASSERT_TRUE(view.Lookup(instance, MakeObserverId(12)));
    EXPECT_TRUE(instance->IsDeleted());
}

// The text has its identifiers in ascending order, its attributes in the writer's order and no
// false flags, since only then can the output equal the input. Observer 3 is created first because
// elements are resolved through the database.
TEST_F(ObserverInstanceTest, GroupElementReadsBackAsWritten)
{
    Observer::Create(registry_, 3, "Three", PositionDeg(3, 3));
    pugi::xml_document document;
    const std::string xml = R"(<ObserverGroup Name="Radar view"><ID3 DISPLAY="1" COLOR="1" SHAPE="2" )"
                            R"(COLORBACKGROUND="3" OPAQUE="1"/><ID12 DISPLAYLABEL="1" COLOR="4" SHAPE="5" )"
                            R"(COLORBACKGROUND="6"/></ObserverGroup>)";
    ObserverInstanceGroup view(registry_);
    ASSERT_TRUE(view.ReadXml(Parse(document, xml)));
    EXPECT_EQ(view.GetName(), "Radar view");
    pugi::xml_document out;
    view.WriteXml(out);
    EXPECT_EQ(XmlToString(out), xml);

    // A wrong element name is refused before anything is taken over: the name stays empty and ID3
    // is not added, although observer 3 exists.
    ObserverInstanceGroup other(registry_);
    EXPECT_FALSE(other.ReadXml(Parse(document, R"(<Observers Name="x"><ID3/></Observers>)")));
    EXPECT_EQ(other.GetCount(), 0u);
    EXPECT_EQ(other.GetName(), "");
}

// Each entry is a 4-byte little-endian identifier followed by the 15-byte style record, 19 bytes
// in all, so two instances give 38. Entries come in ascending order of identifier, 3 before 12,
// although 12 was added first.
TEST_F(ObserverInstanceTest, DragDataCarriesIdentifierAndRecordPerInstance)
{
    ObserverInstanceGroup view(registry_);
    std::vector<uint8_t> data = {42};
    EXPECT_FALSE(view.BuildDragData(data)) << "an empty group offers nothing";
    EXPECT_EQ(data, std::vector<uint8_t>{42});

    Observer* three = Observer::Create(registry_, 3, "Three", PositionDeg(3, 3));
    view.AddObserver(12, observer_);
    view.AddObserver(3, three);
    // The vector still holds the 42 from above. The exact size checked next shows that the payload
    // replaces old content and is not appended to it.
    ASSERT_TRUE(view.BuildDragData(data));
    ASSERT_EQ(data.size(), 2u * (4 + ObserverInstance::kStreamRecordSize));
    EXPECT_EQ((std::vector<uint8_t>(data.begin(), data.begin() + 4)), (std::vector<uint8_t>{3, 0, 0, 0}));

    auto records = ObserverInstanceGroup::ParseDragData(data);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].first, 3u);
    EXPECT_EQ(records[1].first, 12u);
    EXPECT_EQ(records[1].second, kDefault);

    // A payload cut inside the second record yields the first only; an
    // identifier out of range is dropped.
    records = ObserverInstanceGroup::ParseDragData(std::span(data).first(data.size() - 1));
    // 37 bytes hold the first entry and 18 bytes of the second, one too few.
    EXPECT_EQ(records.size(), 1u);
    // The identifier is 3, 0, 0, 0, so clearing one byte turns it into 0. The parser still steps
    // over the whole entry and finds the second one in its place.
    data[0] = 0;
    records = ObserverInstanceGroup::ParseDragData(data);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, 12u);
    EXPECT_TRUE(ObserverInstanceGroup::ParseDragData({}).empty());
}

} // namespace
