/*
 * Lists the satellites of the selected groups, and the solar-system bodies when their pseudo-group
 * is selected, and offers copying and information pages for them. SatelliteListDialogBar::FillList
 * writes the rows, each under an ObjectId that also tells satellites from bodies.
 * SatelliteListCtrl works from those ids: it splits a selection into two clipboard texts and
 * resolves the context object through the catalogues. The pages themselves are opened by launcher
 * callbacks, which may be empty. Catalogue pointers may be null and are tested before use.
 */
#include "editors/SatelliteListBar.h"

#include "ui/AppText.h"
#include "model/bodies/SPICEBody.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/instances/ClipboardFormats.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "views/framework/objects/ViewObjectMessages.h"

#include <QMenu>
#include <QMouseEvent>

#include <unordered_set>

namespace {

// The catalogue's satellite of a satellite id, or null.
Satellite* CatalogSatellite(const SatelliteListSources& sources, ObjectId id)
{
    Satellite* satellite = nullptr;
    // The kind is tested before the index is taken out, since a satellite and a body may have the
    // same index. The catalogue is not asked when the id is of another kind.
    if (!IsSatelliteId(id) || !sources.catalog || !sources.catalog->Lookup(GetIdIndex(id), satellite))
        return nullptr;
    return satellite;
}

SPICEBody* CatalogBody(const SatelliteListSources& sources, ObjectId id)
{
    if (!IsSPICEBodyId(id) || !sources.bodies)
        return nullptr;
    // May return null for an index the catalogue does not know, so callers test the result.
    return sources.bodies->Lookup(GetIdIndex(id));
}

void AppendNumber(std::string& text, uint32_t number)
{
    // The comma goes before a number unless it is the first: 5 and then 12 give "5,12", with none
    // at the end.
    if (!text.empty())
        text += ',';
    text += std::to_string(number);
}

} // namespace

// ---- SatelliteListCtrl ---------------------------------------------------------------

SatelliteListCtrl::SatelliteListCtrl(SatelliteListSources sources, ObjectListLaunchers launchers, QWidget* parent)
    : ListBarCtrl(parent), sources_(sources), launchers_(std::move(launchers))
{
    setObjectName(QStringLiteral("1057"));
}

void SatelliteListCtrl::InitColumns()
{
    InitColumnSamples({Text(IDS_LIST_COLUMN_NAME), Text(IDS_LIST_COLUMN_ID), Text(IDS_LIST_COLUMN_NSSDC_ID),
                       Text(IDS_LIST_COLUMN_USAGE)},
                      {QStringLiteral("MMMMMMMMMM"), QStringLiteral("000000"), QStringLiteral("2000-000A0"),
                       QStringLiteral("00")});
}

bool SatelliteListCtrl::NumericSortKey(int row, int column, double& key) const
{
    // "Id" by the row's ObjectId: satellites by number, then the bodies.
    if (column != 1)
        return false;
    // The id is taken from the row itself, so no cell text has to be parsed.
    key = IdOfRow(row);
    return true;
}

bool SatelliteListCtrl::PutSelectionOnDataSource(ClipboardData& data) const
{
    std::string satellites;
    std::string bodies;
    // A mixed selection is split by kind, because satellites and bodies travel under separate
    // formats. Ids of any other kind are passed over.
    for (const ObjectId id : SelectedIds()) {
        if (IsSatelliteId(id))
            AppendNumber(satellites, GetIdIndex(id));
        else if (IsSPICEBodyId(id))
            AppendNumber(bodies, GetIdIndex(id));
    }
    bool put = false;
    // The call stands to the left of the ||. Written the other way round, a successful satellite
    // text would short-circuit the second call below and the bodies would be missing from the
    // data. The result is true if at least one format was put.
    if (!satellites.empty())
        put = PutSatelliteTextOnDataSource(data, satellites) || put;
    if (!bodies.empty())
        put = PutSpiceBodyTextOnDataSource(data, bodies) || put;
    return put;
}

QString SatelliteListCtrl::ContextName(ObjectId id) const
{
    // An id is tried as a satellite and then as a body; one that resolves to neither gives an
    // empty name.
    if (Satellite* satellite = CatalogSatellite(sources_, id))
        return QString::fromStdString(satellite->GetName());
    if (SPICEBody* body = CatalogBody(sources_, id))
        return QString::fromStdString(body->GetName());
    return {};
}

void SatelliteListCtrl::AddContextCommands(QMenu& menu, ObjectId id)
{
    menu.addAction(ListBarMenuText(IDS_OBJMENU_COPY_SELECTED))->setData(command_id::kCopyObject);
    menu.addAction(Text(IDS_LISTBAR_BASIC_INFORMATION))->setData(command_id::kBasicInformation);
    QAction* nssdc = menu.addAction(Text(IDS_LISTBAR_NSSDC_INFORMATION));
    // A body finds no satellite below, so its entry keeps the enabled state a new action has.
    nssdc->setData(command_id::kNssdcInformation);
    // A satellite the user made has no catalogue page.
    if (Satellite* satellite = CatalogSatellite(sources_, id))
        nssdc->setEnabled(!satellite->IsUserDefined());
}

bool SatelliteListCtrl::RunContextCommand(int command)
{
    const ObjectId id = contextObject_;
    // The context object must still resolve in a catalogue when the command arrives; otherwise the
    // command is reported as not handled.
    if (!CatalogSatellite(sources_, id) && !CatalogBody(sources_, id))
        return false;
    switch (command) {
    case command_id::kCopyObject: {
        ClipboardData data;
        const std::string text = std::to_string(GetIdIndex(id));
        // The object has passed the test above, so what is not a satellite here is a body.
        const bool put = IsSatelliteId(id) ? PutSatelliteTextOnDataSource(data, text)
                                           : PutSpiceBodyTextOnDataSource(data, text);
        return put && CopyDataToClipboard(data);
    }
    case command_id::kBasicInformation:
        // Without a launcher the command does nothing but still counts as handled.
        if (launchers_.showInformation)
            launchers_.showInformation(id);
        return true;
    case command_id::kNssdcInformation:
        if (launchers_.showNssdcPage)
            launchers_.showNssdcPage(id);
        return true;
    default:
        return false;
    }
}

void SatelliteListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The selection is read before the base class sees the event. With several rows selected, the
    // page of the first id is opened.
    const std::vector<ObjectId> ids = SelectedIds();
    if (event->button() == Qt::LeftButton && !ids.empty() && launchers_.showNssdcPage)
        launchers_.showNssdcPage(ids.front());
    ListBarCtrl::mouseDoubleClickEvent(event);
}

// ---- SatelliteListDialogBar ------------------------------------------------------------

SatelliteListDialogBar::SatelliteListDialogBar(SatelliteListSources sources, ProfileStore& profile,
                                               ObjectListLaunchers launchers, QWidget* parent)
    : ObjectListDialogBar(profile, kSection, "SatelliteGroups.htm", 3, IDS_SATELLITE_LIST_TITLE,
                          new SatelliteListBox(), new SatelliteListCtrl(sources, std::move(launchers)), parent),
      sources_(sources)
{
    setObjectName(QStringLiteral("SatelliteListBar"));
    // A screen reader names the object list after the objects it lists.
    ObjectList()->setAccessibleName(AccessibleText(IDS_DEFAULT_SATELLITE_GROUP));
    ObjectList()->InitColumns();
    // Settings are read last, once the columns exist, and from this body because the base
    // constructor could not reach the overrides of this class.
    LoadSettings();
}

void SatelliteListDialogBar::FillList()
{
    const QString bodiesText = Text(IDS_ROOT_SOLAR_SYSTEM_BODIES);
    SatelliteListCtrl* list = ObjectList();
    list->BeginFill();
    // Holds the satellite numbers already shown, so that a satellite in two selected groups gets
    // one row.
    std::unordered_set<uint32_t> listed;
    for (const QString& text : Groups()->SelectedTexts()) {
        if (text.isEmpty())
            continue;
        // The pseudo-group is recognised by the same text that PseudoGroupText returns. It must be
        // caught before the lookup below, which knows just the real groups.
        if (text == bodiesText) {
            // Body rows get a name alone; their id, designator and usage cells are not filled.
            for (const SPICEBodyRow& body : SPICEBodyTable())
                list->FillRow(MakeSPICEBodyId(static_cast<uint32_t>(body.naifId)), {Text(body.nameId)});
            continue;
        }
        SatelliteGroup* group = nullptr;
        if (!sources_.groups || !sources_.groups->Lookup(GroupListBox::GroupName(text), group) || !group)
            continue;
        // Makes room for the whole group at once, so that the inserts below need not rehash again
        // and again.
        listed.reserve(listed.size() + group->GetCount());
        group->ForEach([&](uint32_t number, Satellite* satellite) {
            if (!satellite || listed.count(number))
                return;
            const std::string designator = satellite->GetInternationalDesignator();
            // The number is recorded after this test, so the set holds shown satellites and not
            // skipped ones.
            if (designator.empty())
                return;
            listed.insert(number);
            // One user is left out of the usage figure: a user count of 3 shows as 2.
            list->FillRow(MakeSatelliteId(number),
                          {QString::fromStdString(satellite->GetName()), QString::number(number),
                           QString::fromStdString(designator), QString::number(satellite->GetUserCount() - 1)});
        });
    }
    list->EndFill();
    // Sorted once after the last row, since rows arrive group by group.
    list->Sort();
}

std::vector<std::string> SatelliteListDialogBar::GroupNames() const
{
    return sources_.groups ? sources_.groups->GetNames() : std::vector<std::string>();
}

bool SatelliteListDialogBar::HasGroup(const std::string& name) const
{
    SatelliteGroup* group = nullptr;
    return sources_.groups && sources_.groups->Lookup(name, group);
}

QString SatelliteListDialogBar::PseudoGroupText() const { return Text(IDS_ROOT_SOLAR_SYSTEM_BODIES); }

void SatelliteListDialogBar::OnGPDataChanged()
{
    // The groups are brought up to date first, because FillList reads the group selection.
    Refresh(1);
    FillList();
}
