// The observer: identity, its XML element, texts, coordinates in
// degrees-minutes-seconds, its mask name and the usage it announces.

#include "model/core/Messages.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/Xml.h"

#include "test_observer_support.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace observer_test;

// A scratch observer read from one element; null when ReadXml refuses it.
struct ReadResult {
    // Stays false for a refused element; the other fields are filled all the same, since the tests
    // also look at the identifier a refused element left behind.
    bool read = false;
    uint32_t id = 0;
    std::string name;
    std::string mask;
    GeodeticPosition position;
};

// Reads the element into an observer that belongs to no registry. The values are copied into the
// result before Discard gives the observer up, so callers never hold a pointer to it.
ReadResult ReadOne(const std::string& xml)
{
    // Declared here because the element handed to ReadXml is only a handle into this document,
    // which has to outlive the read.
    pugi::xml_document document;
    auto* observer = new Observer();
    ReadResult result;
    result.read = observer->ReadXml(Parse(document, xml));
    result.id = observer->GetId();
    result.name = observer->GetName();
    result.mask = observer->GetHorizonMaskName();
    result.position = observer->GetPosition();
    observer->Discard();
    return result;
}

// The cases fit a name of two characters, not necessarily "ID", followed by digits alone: "XY12"
// gives 12, while "Q9" has nothing left after its first two. The number must lie in 1 to 4194303.
TEST(ObserverXml, ElementNamesAndRequiredAttributes)
{
    struct Case {
        const char* xml;
        bool read;
        uint32_t id;
    };
    // The rows with ID8 lack one required attribute each. They expect a refusal with identifier 8
    // already set, so the name is taken in before the attributes are checked.
    const Case cases[] = {
        {R"(<ID0 NAME="a" LON="1" LAT="2"/>)", false, 0},
        {R"(<ID4194304 NAME="a" LON="1" LAT="2"/>)", false, 0},
        {R"(<ID4194303 NAME="a" LON="1" LAT="2"/>)", true, 4194303},
        {R"(<XY12 NAME="a" LON="1" LAT="2"/>)", true, 12},
        // Digits only: by its leading digits "ID7abc" was observer 7.
        {R"(<ID7abc NAME="a" LON="1" LAT="2"/>)", false, 0},
        {R"(<ID7.5 NAME="a" LON="1" LAT="2"/>)", false, 0},
        {R"(<ID NAME="a" LON="1" LAT="2"/>)", false, 0},
        {R"(<Q9 NAME="a" LON="1" LAT="2"/>)", false, 0},
        {R"(<ID-3 NAME="a" LON="1" LAT="2"/>)", false, 0},
        {R"(<ID99999999999999999999 NAME="a" LON="1" LAT="2"/>)", false, 0},
        {R"(<ID8 LON="1" LAT="2"/>)", false, 8},
        {R"(<ID8 NAME="a" LAT="2"/>)", false, 8},
        {R"(<ID8 NAME="a" LON="1"/>)", false, 8},
    };
    for (const Case& c : cases) {
        const ReadResult result = ReadOne(c.xml);
        EXPECT_EQ(result.read, c.read) << c.xml;
        // An expected identifier of 0 in a refused row means "not compared"; only accepted
        // elements and the ID8 rows have their identifier checked.
        if (c.read || c.id != 0) {
            EXPECT_EQ(result.id, c.id) << c.xml;
        }
    }
}

// Regression: a position no computation can use was kept and written back.
TEST(ObserverXml, UnusablePositionsAreRefusedWithAWarningNamingTheObserver)
{
    struct Case {
        const char* attributes;
        bool read;
    };
    // The accepted ranges include their ends: longitude -360 to 360, latitude -90 to 90, altitude
    // -12000 to 100000. The value 1e308 is a finite double that fails on range alone, while 1e400
    // is too large for a double at all.
    const Case cases[] = {
        {R"(LON="nan" LAT="1")", false},
        {R"(LON="1" LAT="-nan")", false},
        {R"(LON="inf" LAT="1")", false},
        {R"(LON="1" LAT="1" ALT="-infinity")", false},
        {R"(LON="1" LAT="1" ALT="nan")", false},
        {R"(LON="1e308" LAT="1")", false},
        {R"(LON="1e400" LAT="1")", false},
        {R"(LON="360.0001" LAT="1")", false},
        {R"(LON="-361" LAT="1")", false},
        {R"(LON="1" LAT="90.0001")", false},
        {R"(LON="1" LAT="-91")", false},
        {R"(LON="1" LAT="1" ALT="100001")", false},
        {R"(LON="1" LAT="1" ALT="-12001")", false},
        {R"(LON="1" LAT="1" ALT="1e300")", false},
        // The edges, both longitude conventions and a missing altitude.
        {R"(LON="-180" LAT="-90" ALT="-12000")", true},
        {R"(LON="360" LAT="90" ALT="100000")", true},
        {R"(LON="-360" LAT="0")", true},
        {R"(LON="250.5" LAT="45" ALT="8848.86")", true},
    };
    auto sink = std::make_shared<RecordingSink>();
    AttachNotificationSink(sink);
    // Take also empties the sink, so it runs for accepted cases too; otherwise the count of one
    // notification per refusal would include leftovers from earlier rows.
    for (const Case& c : cases) {
        // Name and identifier are good in every row, so only the position can cause a refusal, and
        // the warning has both to quote.
        const std::string xml = std::string(R"(<ID17 NAME="Hill" )") + c.attributes + "/>";
        EXPECT_EQ(ReadOne(xml).read, c.read) << xml;
        const std::vector<Notification> posted = sink->Take();
        if (c.read) {
            EXPECT_TRUE(posted.empty()) << xml;
            continue;
        }
        // Must be an ASSERT: the lines below index posted[0], which does not exist when nothing
        // was posted.
        ASSERT_EQ(posted.size(), 1u) << xml;
        EXPECT_EQ(posted[0].message, UWM_LOG_MESSAGE);
        EXPECT_EQ(posted[0].lParam, static_cast<int64_t>(MessageSeverity::Warning));
        EXPECT_NE(posted[0].text.find("Observer 17 'Hill'"), std::string::npos) << posted[0].text;
    }
    AttachNotificationSink(nullptr);
}

// A refused element leaves the database as it was: the good observer of that
// identifier stays, and nothing unusable is written back.
TEST(ObserverXml, UnusablePositionsNeverReachTheDatabase)
{
    ObserverRegistry registry;
    // This observer has the identifier that the bad element claims. An accepted bad element would
    // show either way: merging would give it another identifier, loading would put it in place of
    // "Good".
    Observer::Create(registry, 7, "Good", PositionDeg(7, 7, 7));
    pugi::xml_document document;
    ASSERT_TRUE(LoadXmlText(R"(<Observers><ID7 NAME="Bad" LON="nan" LAT="7"/><ID8 NAME="Bad" LON="1" LAT="1e308"/>
        <ID9 NAME="Fine" LON="9" LAT="9"/></Observers>)", document));
    // The same document goes through both ways into the database. Observer 9 arrives by the merge
    // and is met again by the load, yet is listed once.
    registry.Database().MergeFromDocument(DocumentElement(document));
    registry.Database().LoadFromDocument(document);
    EXPECT_EQ(registry.Database().GetIds(), (std::vector<uint32_t>{7, 9}));
    Observer* seven = nullptr;
    ASSERT_TRUE(registry.Database().Lookup(7, seven));
    EXPECT_EQ(seven->GetName(), "Good");
    pugi::xml_document saved;
    registry.Database().WriteXml(saved);
    // Neither remaining name contains "nan", so a match could only come from a number that was
    // written out.
    EXPECT_EQ(XmlToString(saved).find("nan"), std::string::npos);
}

TEST(ObserverXml, OptionalAttributesAndNumberForms)
{
    // ALT and MSK may be missing, giving 0 and an empty name. The expected radians use the same
    // single multiplication as the conversion, so they can be compared exactly.
    ReadResult r = ReadOne(R"(<ID1 NAME="Plain" LON="-0.5" LAT="45"/>)");
    ASSERT_TRUE(r.read);
    EXPECT_EQ(r.position.GetAltitude(), 0.0) << "missing ALT";
    EXPECT_EQ(r.mask, "") << "missing MSK";
    EXPECT_EQ(r.position.GetLongitude(), -0.5 * kDegreesToRadians);
    EXPECT_EQ(r.position.GetLatitude(), 45 * kDegreesToRadians);

    // Numbers are read from the front as far as they go: " 1.5e1xyz" skips the blank, takes 1.5e1
    // = 15 and ignores the rest. LAT="abc" is present, so it reads as 0 and is not refused as a
    // missing LAT would be.
    r = ReadOne(R"(<ID1 NAME="&lt;Odd&gt; &quot;name&quot;" LON=" 1.5e1xyz" LAT="abc" ALT="12.75" MSK="Roof"/>)");
    ASSERT_TRUE(r.read);
    EXPECT_EQ(r.name, "<Odd> \"name\"");
    // The longitude is kept in radians, so the expected value makes the same trip to radians and
    // back; a plain 15.0 could differ in the last bit.
    EXPECT_EQ(r.position.GetLongitudeDeg(), 15.0 * kDegreesToRadians * kRadiansToDegrees);
    EXPECT_EQ(r.position.GetLatitude(), 0.0) << "text that is no number reads as 0";
    EXPECT_EQ(r.position.GetAltitude(), 12.75);
    EXPECT_EQ(r.mask, "Roof");
}

TEST(ObserverXml, WritesTheAttributesInOrderAndReadsBackTheSameRadians)
{
    ObserverRegistry registry;
    Observer* observer = Observer::Create(registry, 42, "Home & away", PositionDeg(-0.1275, 51.5072, 11));
    // With false the mask's list of users is left alone; only the name matters for the written MSK
    // attribute.
    observer->SetHorizonMaskName("Roof", false);
    pugi::xml_document document;
    observer->WriteXml(document);
    // The position is held in radians, yet the degrees come out as the short decimals first given,
    // such as -0.1275, without a tail of rounding digits.
    EXPECT_EQ(XmlToString(document),
              "<ID42 NAME=\"Home &amp; away\" LON=\"-0.1275\" LAT=\"51.5072\" ALT=\"11\" MSK=\"Roof\"/>");

    // Every position read from degrees comes back bit for bit.
    std::mt19937_64 random(20261212);
    std::uniform_real_distribution<double> longitude(-180, 180), latitude(-90, 90), altitude(-500, 9000);
    // The generator starts from a fixed seed, so a failing position turns up again on the next run
    // with the same build.
    for (int i = 0; i < 2000; ++i) {
        // The order in which a call's arguments are evaluated is up to the compiler, so the three
        // draws may be spread differently between builds. Each distribution keeps its own range,
        // so the positions are valid in any order.
        const GeodeticPosition position = PositionDeg(longitude(random), latitude(random), altitude(random));
        observer->SetNameAndPosition("x", position);
        pugi::xml_document out;
        observer->WriteXml(out);
        auto* back = new Observer();
        ASSERT_TRUE(back->ReadXml(DocumentElement(out)));
        // IsAtPosition compares without tolerance, so one bit lost in the written degrees or in
        // the conversion back fails here.
        EXPECT_TRUE(back->IsAtPosition(position)) << XmlToString(out);
        back->Discard();
    }
}

// Create accepts 1 to 4194302, one less at the top than an XML element, which may carry 4194303. A
// refusal returns null, so callers must test the pointer.
TEST(Observer, CreateChecksTheIdentifierRange)
{
    ObserverRegistry registry;
    EXPECT_EQ(Observer::Create(registry, 0, "a", {}), nullptr);
    EXPECT_EQ(Observer::Create(registry, 4194303, "a", {}), nullptr);
    Observer* largest = Observer::Create(registry, 4194302, "a", PositionDeg(1, 2, 3));
    ASSERT_NE(largest, nullptr);
    Observer* listed = nullptr;
    EXPECT_TRUE(registry.Database().Lookup(4194302, listed));
    EXPECT_EQ(listed, largest);
    // The returned pointer carries no reference of its own: the count is 1, and that one belongs
    // to the database. A caller that wants to keep the observer has to take its own.
    EXPECT_EQ(largest->GetRefCount(), 1) << "the database's reference";
    EXPECT_EQ(largest->GetHorizonMaskName(), "");
}

TEST(Observer, SamenessNeedsNameAndExactPosition)
{
    ObserverRegistry registry;
    Observer* a = Observer::Create(registry, 1, "Site", PositionDeg(10, 20, 30));
    Observer* b = Observer::Create(registry, 2, "Site", PositionDeg(10, 20, 30));
    Observer* c = Observer::Create(registry, 3, "site", PositionDeg(10, 20, 30));
    // The altitude differs by a ten-millionth, which is enough: there is no tolerance in the
    // comparison.
    Observer* d = Observer::Create(registry, 4, "Site", PositionDeg(10, 20, 30.0000001));
    // Unlike ReadXml, Create takes a NaN position, which is what makes this case possible.
    Observer* n = Observer::Create(registry, 5, "Site", PositionDeg(NAN, 20, 30));
    EXPECT_TRUE(a->IsSameAs(*b));
    EXPECT_FALSE(a->IsSameAs(*c)) << "names compare case-sensitively";
    EXPECT_FALSE(a->IsSameAs(*d));
    EXPECT_FALSE(n->IsSameAs(*n)) << "a NaN position equals nothing";
    EXPECT_TRUE(a->IsAtPosition(PositionDeg(10, 20, 30)));
}

TEST(Observer, Texts)
{
    ObserverRegistry registry;
    // Worked seconds: 0.0015 degrees times 3600 is 5.4 seconds, west because negative. For the
    // latitude, 0.4779 times 60 is 28.674 minutes, and 0.674 times 60 is 40.44 seconds.
    Observer* observer = Observer::Create(registry, 1, "Greenwich", PositionDeg(-0.0015, 51.4779, 46.25));
    // 46.25 is exact in binary, a true tie at one decimal, and goes to the even digit: 46.2, not
    // 46.3.
    EXPECT_EQ(observer->FormatAltitude(), "46.2") << "%2.1f";
    // The bytes C2 B0 are the degree sign in UTF-8. The literal is split after them because a hex
    // escape takes in every hex digit that follows, and would swallow the 28.
    EXPECT_EQ(observer->FormatLatitude(), "51\xC2\xB0" "28'40.44\" N");
    EXPECT_EQ(observer->FormatLongitude(), "0\xC2\xB0" "00'05.40\" W");
    EXPECT_EQ(observer->FormatLatitudeMagnitude(), "51\xC2\xB0" "28'40.44\"");
    EXPECT_EQ(observer->FormatLongitudeMagnitude(), "0\xC2\xB0" "00'05.40\"");
    EXPECT_EQ(observer->GetDescription(),
              "Greenwich [0\xC2\xB0" "00'05.40\" W 51\xC2\xB0" "28'40.44\" N 46.2]");
    // The tooltip shows the altitude as 46.25, while the description above uses the one-decimal
    // text.
    EXPECT_EQ(observer->GetTooltipText(),
              "Greenwich\n0\xC2\xB0" "00'05.40\" W\n51\xC2\xB0" "28'40.44\" N\n46.25m");
    // The position comes from the arguments, and only the name from the observer. The altitude of
    // 1234.5 metres is shown in kilometres with three decimals.
    EXPECT_EQ(observer->GetHtmlDescription(10.5, -20.25, 1234.5),
              "Greenwich<br />10\xC2\xB0" "30'00.00\" E<br />20\xC2\xB0" "15'00.00\" S<br />1.234km");

    EXPECT_EQ(observer->GetDisplayName(), "Greenwich");
    observer->SetHorizonMaskName("Roof", false);
    EXPECT_EQ(observer->GetDisplayName(), "Greenwich") << "no mask of that name exists";
    // The name was set before this mask existed and is not set again, so GetDisplayName must look
    // the mask up when called. The temporary pointer ends with this statement; the mask lives on
    // through the registry.
    registry.Masks().AddOrReplace("Roof", CSharedPtr<HorizonMask>(new HorizonMask(&registry)).Get());
    EXPECT_EQ(observer->GetDisplayName(), "Greenwich [Roof]");

    observer->SetNameAndPosition("West", PositionDeg(-190, -45));
    EXPECT_EQ(observer->FormatLongitudeMagnitude(), "170\xC2\xB0" "00'00.00\"") << "brought into [-180, 180] first";
    EXPECT_EQ(observer->FormatLatitudeMagnitude(), "45\xC2\xB0" "00'00.00\"");
}

TEST(Observer, HemispheresAtZero)
{
    ObserverRegistry registry;
    Observer* observer = Observer::Create(registry, 1, "Null island", PositionDeg(0, 0));
    EXPECT_TRUE(observer->IsEastLongitude()) << "longitude 0 counts as east, as its text says";
    EXPECT_EQ(observer->FormatLongitude(), "0\xC2\xB0" "00'00.00\" E");
    EXPECT_TRUE(observer->IsNorthLatitude()) << "latitude 0 counts as north";
    // A billionth of a degree is far below the hundredth of a second that the texts show, but the
    // sign alone decides the hemisphere.
    observer->SetNameAndPosition("x", PositionDeg(-1e-9, -1e-9));
    EXPECT_FALSE(observer->IsEastLongitude());
    EXPECT_FALSE(observer->IsNorthLatitude());
    // The hemisphere of the longitude as shown: -190 reads 170 E.
    observer->SetNameAndPosition("x", PositionDeg(-190, 0));
    EXPECT_TRUE(observer->IsEastLongitude());
}

TEST(Observer, DegreesMinutesSecondsParsing)
{
    struct Case {
        const char* text;
        double latitude;
        double longitude;
    };
    // Only a capital S makes a latitude negative and only a capital W a longitude; lower case "s"
    // changes nothing. The part after the point is a whole number of hundredths, so "3.4" means 3
    // seconds and 4 hundredths. Without that part, as in "12:30:00S", the result is 0.
    const Case cases[] = {
        {"12:30:00.00S", -12.5, 12.5},
        {"12:30:00.00N", 12.5, 12.5},
        {"12:30:00.00W", 12.5, -12.5},
        {"12:30:00.00s", 12.5, 12.5},
        {"12:30:00S", 0, 0},
        {"1:2:3.4E", 1 + 2 / 60.0 + 3 / 3600.0 + 4 / 360000.0, 1 + 2 / 60.0 + 3 / 3600.0 + 4 / 360000.0},
        {"", 0, 0},
        {"abc", 0, 0},
    };
    for (const Case& c : cases) {
        // Compared within a few last bits, since the parser may add up its parts in another order
        // than the table does.
        EXPECT_DOUBLE_EQ(ParseLatitudeDms(c.text), c.latitude) << c.text;
        EXPECT_DOUBLE_EQ(ParseLongitudeDms(c.text), c.longitude) << c.text;
    }
    EXPECT_EQ(StringToDouble(" -1.25e2x"), -125.0);
    EXPECT_EQ(StringToDouble("x"), 0.0);
}

TEST(Observer, MaskNameMovesTheObserverBetweenUsers)
{
    ObserverRegistry registry;
    CSharedPtr<HorizonMask> a(new HorizonMask(&registry)), b(new HorizonMask(&registry));
    registry.Masks().AddOrReplace("A", a.Get());
    registry.Masks().AddOrReplace("B", b.Get());
    // The masks are registered before the observer takes their names, because a name is resolved
    // through the registry.
    Observer* observer = Observer::Create(registry, 9, "x", {});

    observer->SetHorizonMaskName("A", true);
    EXPECT_EQ(a->GetUsers(), std::set<uint32_t>{9});
    // Moving to B must also take 9 out of A's users, or A would go on counting an observer that no
    // longer uses it.
    observer->SetHorizonMaskName("B", true);
    EXPECT_EQ(a->GetUserCount(), 0u);
    EXPECT_EQ(b->GetUsers(), std::set<uint32_t>{9});
    EXPECT_EQ(observer->GetHorizonMask(), b);
    observer->SetHorizonMaskName("", true);
    EXPECT_EQ(a->GetUserCount() + b->GetUserCount(), 0u);
    EXPECT_FALSE(observer->GetHorizonMask());
    // A name without a mask is kept as given, and only the lookup of the mask comes back empty.
    observer->SetHorizonMaskName("Missing", true);
    EXPECT_EQ(observer->GetHorizonMaskName(), "Missing");
    EXPECT_FALSE(observer->GetHorizonMask());
    // The name becomes "A", but with false the observer is not entered among A's users.
    observer->SetHorizonMaskName("A", false);
    EXPECT_EQ(a->GetUserCount(), 0u) << "without updating users";
}

TEST(Observer, TheUsersCountIsAnnouncedAndAHoldIsNot)
{
    auto sink = std::make_shared<RecordingSink>();
    AttachNotificationSink(sink);
    using Usage = std::vector<std::pair<uint64_t, int64_t>>;
    // What one step posted, each notification taken by its receiver at
    // once: (id, latest count).
    const auto step = [&] {
        // Asks TakeObserverUsage for the latest count of each notification, as a receiver would,
        // so a step's result shows both how many were posted and the value they lead to.
        Usage usage;
        for (const Notification& n : sink->Take())
            if (n.message == UWM_OBSERVER_USAGE_CHANGED)
                usage.emplace_back(n.wParam, TakeObserverUsage(static_cast<uint32_t>(n.wParam),
                                                               static_cast<int32_t>(n.lParam)));
        return usage;
    };
    {
        ObserverRegistry registry;
        Observer* observer = Observer::Create(registry, 77, "x", {});
        EXPECT_EQ(step(), (Usage{{77, 1}})) << "the database's reference";
        {
            // A hold from LookupHeld keeps the observer without entering the user count, which
            // stays 1; both taking and dropping it must post nothing.
            CHeldPtr<Observer> held = registry.Database().LookupHeld(77);
            EXPECT_EQ(observer->GetUserCount(), 1);
        }
        EXPECT_EQ(step(), Usage{}) << "a worker's hold";
        // This reference is not given back by a Release here: ReleaseObserver below covers it
        // together with the database's own, taking the count from 2 to 0. The raw pointer is not
        // used after that.
        observer->AddRef();
        EXPECT_EQ(step(), (Usage{{77, 2}})) << "a holder's";
        // The holder gives it back, and the database, whose reference is
        // then the only one, lets it go: one notification, the latest count.
        registry.Database().ReleaseObserver(77);
        EXPECT_EQ(step(), (Usage{{77, 0}}));
    }
    // The registry has been destroyed by now with the sink still attached, so a late notification
    // from its shutdown would be caught here.
    EXPECT_EQ(step(), Usage{}) << "gone before the shutdown";
    AttachNotificationSink(nullptr);
}

TEST(Observer, ADeletedObserverHeldByAWorkerEndsWhenTheHoldGoes)
{
    ObserverRegistry registry;
    ASSERT_NE(Observer::Create(registry, 5, "x", {}), nullptr);
    // Two kinds of claim are taken on purpose: a counted reference for the view and a hold for the
    // worker.
    CSharedPtr<Observer> view = registry.Database().LookupRef(5);
    CHeldPtr<Observer> snapshot = registry.Database().LookupHeld(5);
    // Marking alone does not end the observer. Its entry goes when the last claim does: first the
    // view's reference is dropped, then the hold, and only the second removes it.
    view->MarkDeleted();
    view.Reset();
    EXPECT_TRUE(registry.Database().Contains(5)) << "the worker still reads it";
    snapshot.Reset();
    EXPECT_FALSE(registry.Database().Contains(5));
}

} // namespace
