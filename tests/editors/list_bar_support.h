/*
 * Builds the model data the list bar tests work on and turns list rows and clipboard contents into
 * values that can be compared. Engine fills a catalogue, puts its satellites into groups and hands
 * out pointers to both through Sources; observers are added only when a test calls AddObservers.
 * The clipboard helpers read a payload back as text or test for its presence, while WriterBytes
 * produces the bytes to expect by running the same kind of text through the engine's own writer.
 */
#pragma once
// The list bars' tests: a catalogue of satellites with and without an
// international designator, satellite groups, the body catalogue, observers
// in groups, and the clipboard's payloads read back.

#include "editors/ObserverListBar.h"
#include "editors/SatelliteListBar.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/ProfileStore.h"
#include "model/elements/TwoLineElements.h"
#include "model/instances/ClipboardFormats.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverDatabase.h"
#include "model/observers/ObserverGroup.h"
#include "model/observers/ObserverRegistry.h"
#include "ui/ClipboardMime.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace listbars {

// The rows' ids in row order.
inline std::vector<ObjectId> RowIds(const ObjectListCtrl& list)
{
    std::vector<ObjectId> ids;
    for (int row = 0; row < list.RowCount(); ++row)
        ids.push_back(list.IdOfRow(row));
    return ids;
}

// A row's texts, column by column.
inline QStringList RowTexts(const ObjectListCtrl& list, int row)
{
    QStringList texts;
    for (int column = 0; column < list.ColumnCount(); ++column)
        texts << list.RowText(row, column);
    return texts;
}

// Keeps the order given, so the result can be compared directly with RowIds.
inline std::vector<ObjectId> SatelliteIds(std::initializer_list<uint32_t> numbers)
{
    std::vector<ObjectId> ids;
    for (uint32_t number : numbers)
        ids.push_back(MakeSatelliteId(number));
    return ids;
}

// The clipboard's payload of a format, as the UTF-16 text it carries.
inline std::u16string ClipboardText(ClipboardFormat format)
{
    const ClipboardData data = FromMimeData(QGuiApplication::clipboard()->mimeData());
    // A missing format and an empty payload both end as an empty text; ClipboardHas tells them
    // apart.
    const auto bytes = data.Get(format);
    if (!bytes)
        return {};
    // Two bytes make one character, low byte first: 0x32 0x00 becomes u'2'. An odd last byte is
    // dropped by the division, so five bytes give two characters.
    std::u16string text(bytes->size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8));
    return text;
}

inline bool ClipboardHas(ClipboardFormat format)
{
    const ClipboardData data = FromMimeData(QGuiApplication::clipboard()->mimeData());
    return data.Get(format).has_value();
}

// The engine writer's bytes of a text under a format.
inline std::vector<uint8_t> WriterBytes(ClipboardFormat format, const std::string& text)
{
    // A fresh container, so the clipboard is left alone and the bytes can be compared with what a
    // list bar put there.
    ClipboardData data;
    EXPECT_TRUE(PutTextOnDataSource(data, format, text));
    const auto bytes = data.Get(format);
    return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>();
}

// Engine objects of a small world: satellites 25544, 20580, 33591, 43013 and
// 99999 (a user-made one) with designators, 12345 without; the root group
// "Satellites" holds them all, "Weather" holds 33591 and 43013 and 25544.
class Engine {
public:
    // The satellites must be in the catalogue before the groups are filled, because Find takes
    // each pointer from there.
    Engine()
    {
        bodies.LoadBodies();
        Add(25544, "ISS (ZARYA)", "1998-067A");
        Add(20580, "HST", "1990-037B");
        Add(33591, "NOAA 19", "2009-005A");
        Add(43013, "NOAA 20", "2017-073A");
        Add(12345, "NO DESIGNATOR", "");
        Add(99999, "MY SATELLITE", "2020-999A")->SetUserDefined(true);
        CSharedPtr<SatelliteGroup> root = groups.GetOrCreate("Satellites");
        for (uint32_t number : {25544u, 20580u, 33591u, 43013u, 12345u, 99999u})
            root->AddSatellite(number, Find(number));
        // A subset in an order of its own: 25544 comes last here but first in the root group.
        CSharedPtr<SatelliteGroup> weather = groups.GetOrCreate("Weather");
        for (uint32_t number : {33591u, 43013u, 25544u})
            weather->AddSatellite(number, Find(number));
    }

    // All satellites share one element set and so the same orbit; they differ in number, name and
    // designator. A test that needs different orbits cannot use these as they are.
    Satellite* Add(uint32_t number, const std::string& name, const std::string& designator)
    {
        OrbitMeanElementsMessage elements;
        // Receives the number in the element lines, 25544 each time, and is not used further; the
        // catalogue number is the argument.
        uint32_t parsed = 0;
        EXPECT_TRUE(ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                                         "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537",
                                         elements, parsed));
        // Replaces the designator parsed from the lines. An empty argument clears it, which is how
        // 12345 comes to have none.
        elements.objectId = designator;
        Satellite* satellite =
            Satellite::CreateFromElements(catalog.GetRegistry(), number, name, elements, false);
        EXPECT_NE(satellite, nullptr);
        EXPECT_TRUE(catalog.SetAt(number, satellite));
        return satellite;
    }
    // An unknown number fails the test and gives null, but does not stop the caller.
    Satellite* Find(uint32_t number)
    {
        Satellite* satellite = nullptr;
        EXPECT_TRUE(catalog.Lookup(number, satellite)) << number;
        return satellite;
    }
    // The pointers lead to this object's own members, so it must outlive whatever list bar uses
    // them.
    SatelliteListSources Sources() { return {&catalog, &groups, &bodies}; }

    // Observers 3 (10 S), 12 (5 N) and 7 (0 N) in the root group "Observers";
    // 3 also in "Home".
    void AddObservers()
    {
        struct Site {
            uint32_t id;
            const char* name;
            double latitudeDeg;
        };
        CSharedPtr<ObserverGroup> root(new ObserverGroup(observers));
        CSharedPtr<ObserverGroup> home(new ObserverGroup(observers));
        // The sites are in ascending order neither by id, name nor latitude, so a sort by one of
        // these visibly moves rows. The ids 3, 7 and 12 also tell a sort by number from one by
        // text, which would put 12 first.
        for (const Site& site : {Site{3, "Lima", -10.0}, Site{12, "Abuja", 5.0}, Site{7, "Quito", 0.0}}) {
            GeodeticPosition position;
            // Longitude and altitude follow from the id, so each site has its own: 3 gives -17
            // degrees and 300, 12 gives -8 and 1200, 7 gives -13 and 700.
            position.SetLongitudeDeg(-20.0 + site.id);
            position.SetLatitudeDeg(site.latitudeDeg);
            position.SetAltitude(100.0 * site.id);
            Observer* observer = Observer::Create(observers, site.id, site.name, position);
            // A fatal assertion can only be used in a function that returns void. It leaves before
            // the groups are registered.
            ASSERT_NE(observer, nullptr);
            root->AddObserver(site.id, observer);
            if (site.id == 3)
                home->AddObserver(site.id, observer);
        }
        observers.Groups().Add("Observers", root.Get());
        observers.Groups().Add("Home", home.Get());
    }

    // Members are destroyed in reverse order, so the groups go before the catalogue from which
    // their satellites were taken.
    SatelliteCatalog catalog;
    SatelliteGroupMap groups;
    SPICEBodyCatalog bodies;
    ObserverRegistry observers;
};

} // namespace listbars
