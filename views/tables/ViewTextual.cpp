/*
 * Fills a table with one row of current values per displayed object and formats the cells on
 * demand. A recalculation has two steps: CommitEditedSettings condenses the edited centre, the
 * time and the horizon mask into one Committed value, and Compute copies that value and turns an
 * object snapshot into a Rows result. The heading, cell, tooltip and comparison methods work from
 * that result and never recompute. Two locks divide the state: the worker's GroupLock covers the
 * edited centre, SettingsLock the committed copy. Edits and messages only request a recalculation.
 */
#include "views/tables/ViewTextual.h"

#include "ui/AppMessages.h"
#include "ui/CenterFields.h"
#include "ui/CenterForm.h"
#include "ui/CommandState.h"
#include "ui/AppText.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/worker/ParallelChunks.h"
#include "views/framework/tables/TextualServices.h"
#include "views/framework/ViewServices.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <vector>

namespace {

struct ColumnInfo {
    int titleId;
    bool sortable;
};

// Indexed directly by column number, so the order must match the columns of TextualValuesRow. One
// entry too many fails to compile, but a missing one would compile and leave a title id of 0 at
// the end.
constexpr ColumnInfo kTextualColumnTable[TextualValuesRow::kColumns] = {
    {IDS_TEXTUAL_SATELLITE, true},      {IDS_TEXTUAL_CATALOG_NUMBER, true}, {IDS_TEXTUAL_ORBIT_NUMBER, true},
    {IDS_TEXTUAL_AOS, true},            {IDS_TEXTUAL_LOS, true},            {IDS_TEXTUAL_AOS_AZIMUTH, true},
    {IDS_TEXTUAL_LOS_AZIMUTH, true},    {IDS_TEXTUAL_MAX_ELEVATION, true},  {IDS_TEXTUAL_CONTACT_TIME, true},
    {IDS_TEXTUAL_DURATION, true},       {IDS_TEXTUAL_ELEVATION, true},      {IDS_TEXTUAL_AZIMUTH, true},
    {IDS_TEXTUAL_RANGE, true},          {IDS_TEXTUAL_RANGE_RATE, true},     {IDS_TEXTUAL_LONGITUDE, true},
    {IDS_TEXTUAL_LATITUDE, true},       {IDS_TEXTUAL_ALTITUDE, true},       {IDS_TEXTUAL_ECLIPSE, true},
};

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Gathers what a centre needs to look up its object or observer. The observers member is the
// address of the registry's database, not a copy, so the result is built anew for each use and not
// stored.
ViewCenterSources Sources()
{
    ViewServices& services = CurrentViewServices();
    ViewCenterSources sources;
    sources.satellites = services.Satellites();
    sources.bodies = services.Bodies();
    sources.observers = &services.Observers().Database();
    return sources;
}

// The horizon mask of an observer centre (none for other centres).
CSharedPtr<HorizonMask> CenterMask(const ViewCenter& center)
{
    if (center.GetType() != ViewCenter::kDatabaseObserver || center.GetObserverId() == kNoObjectId)
        return {};
    // The held pointer keeps the observer alive while its mask is fetched. An id that finds no
    // observer gives an empty mask, the same answer as for a centre that is no observer.
    const CHeldPtr<Observer> observer =
        CurrentViewServices().Observers().Database().LookupHeld(GetIdIndex(center.GetObserverId()));
    return observer ? observer->GetHorizonMask() : CSharedPtr<HorizonMask>();
}

} // namespace

// ---- Own page ------------------------------------------------------------------------

ViewTextualPP::ViewTextualPP(ViewTextual* view) : ViewPropertyPage(view)
{
    SetCaption(Text(IDS_TEXTUAL_PAGE_CAPTION));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeNameRow());
    CenterForm::Options options;
    options.object = false;
    options.observer = true;
    options.altitude = false;
    options.fieldKind = EditCopyTarget::Kind::ViewField;
    auto* center = new CenterForm(options, this);
    layout->addWidget(center);
    connect(center, &CenterForm::changed, this, [this] { OnControlChanged(); });
    // A typed position or a hemisphere makes the centre that position.
    const CenterControls& controls = center->Controls();
    // Captures the controls by value, so the lambda holds its own copy of the widget pointers. Its
    // triggers, clicked and textEdited, come from user actions and not from setChecked or setText,
    // so filling in the form does not switch the centre; the IsUpdating test guards the same rule.
    auto toPosition = [this, controls] {
        if (IsUpdating())
            return;
        if (controls.longitudeRadio)
            controls.longitudeRadio->setChecked(true);
        if (controls.observerRadio)
            controls.observerRadio->setChecked(false);
    };
    for (QRadioButton* radio : {controls.east, controls.west, controls.north, controls.south})
        if (radio)
            connect(radio, &QRadioButton::clicked, this, toPosition);
    for (QLineEdit* edit : {controls.longitude, controls.latitude})
        if (edit)
            connect(edit, &QLineEdit::textEdited, this, toPosition);
    layout->addWidget(MakeTimeOffsetRow());
    layout->addWidget(MakeFontRow());
    // The size applies to drawings, not to tables.
    if (QWidget* size = Control(ViewFont::kSizeEditId))
        size->setEnabled(false);
    layout->addStretch(1);
}

// ---- View ------------------------------------------------------------------------------

ViewTextual::ViewTextual(const pugi::xml_node* element)
{
    SetCapabilities({.observersPage = false, .acceptsSatellites = true, .acceptsBodies = true, .prints = true,
                     .saves = true, .savesAsText = true});
    SetHelpTopic(QStringLiteral("ViewsTextual.htm"));
    SetCenterKinds(kAllowedCenterTypes);
    // Runs before LoadFromXml, so a centre read from the element replaces the default, and a view
    // created without an element keeps it.
    ResolveDefaultCenter();
    ownPage_ = std::make_unique<ViewTextualPP>(this);
    if (element)
        LoadFromXml(*element);
}

// Both calls belong here and not in a base destructor: once this body ends, committed_ and
// ownPage_ are destroyed, and virtual calls such as Compute no longer reach this class. The sheet
// goes before ownPage_, which is released afterwards as a member.
ViewTextual::~ViewTextual()
{
    ShutDownTable();
    Sheet().DestroyPropertySheet();
}

void ViewTextual::InitPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get()) {
        // The earlier flag is put back instead of false, so a caller that was already updating the
        // page stays in that state. While it is set, handlers that test IsUpdating ignore the
        // refresh.
        const bool updating = page.IsUpdating();
        page.SetUpdating(true);
        RefreshCenterControls();
        RefreshFontControls();
        Time().RefreshTimeOffsetControls();
        page.SetUpdating(updating);
    }
    TextualRowsView<TextualValuesRow>::InitPropertyPage(page);
}

bool ViewTextual::ApplyPropertyPage(ViewPropertyPage& page)
{
    // Applies to the own page only. The reads run in the order font, centre, time offset and stop
    // at the first that fails; the base class then never gets to apply the page.
    if (&page == ownPage_.get() && (!ReadFontControls() || !ReadCenterControls() || !Time().ReadTimeOffsetControls()))
        return false;
    return TextualRowsView<TextualValuesRow>::ApplyPropertyPage(page);
}

QString ViewTextual::GetTitlePrefix() const
{
    return Text(IDS_TEXTUAL_SUMMARY);
}

QString ViewTextual::GetSubtitle() const
{
    // The committed centre is described, not the edited one, so after SetCenter the subtitle
    // changes only with the next commit. The copy lets the lookups for the description run without
    // holding the settings lock.
    ViewCenter center;
    {
        std::lock_guard lock(HandOver().SettingsLock());
        center = committed_.resolved;
    }
    std::string text;
    center.GetDescription(text, true, Sources());
    return Q(text);
}

ViewCenter ViewTextual::GetCenter()
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    return EditedCenter();
}

void ViewTextual::SetCenter(const ViewCenter& center)
{
    {
        // The inner scope releases the group lock before the recalculation is requested.
        std::lock_guard lock(HandOver().Worker().GroupLock());
        center.CopyTo(EditedCenter());
    }
    HandOver().Worker().RequestRecalc();
}

bool ViewTextual::ReadyToOutput(ViewOutputKind) const
{
    // Bodies do not count: a view with three bodies and no satellite answers false. The cast is
    // needed because the group accessor is not const.
    return const_cast<ViewTextual*>(this)->GetSatelliteGroup().GetCount() > 0;
}

bool ViewTextual::GetCenterObserverHorizonMask(CSharedPtr<HorizonMask>& mask) const
{
    std::lock_guard lock(HandOver().SettingsLock());
    // The output is assigned even when the answer is false, so a mask the caller held before is
    // replaced by an empty one.
    mask = committed_.mask;
    return static_cast<bool>(mask);
}

QString ViewTextual::GetColumnHeading(int column) const
{
    // With eighteen columns, 0 to 17 pass; -1 and 18 give an empty heading instead of reading
    // outside the table.
    if (column < 0 || column >= TextualValuesRow::kColumns)
        return {};
    return Text(kTextualColumnTable[column].titleId);
}

QString ViewTextual::GetCellText(const ViewResult& result, size_t row, int column) const
{
    if (column < 0 || column >= TextualValuesRow::kColumns)
        return {};
    return Q(TextualCellText(EntryOf(result, row).row, column));
}

TextualRowKind ViewTextual::GetRowKind(const ViewResult& result, size_t row) const
{
    return EntryOf(result, row).row.inPass ? TextualRowKind::Highlighted : TextualRowKind::Normal;
}

QString ViewTextual::GetRowInfoTip(const ViewResult& result, size_t row) const
{
    const TextualValuesRow& values = EntryOf(result, row).row;
    // A satellite named ABC with number 5 shows "ABC (5)"; a body shows its name alone.
    if (values.satellite)
        return QStringLiteral("%1 (%2)").arg(Q(values.name)).arg(values.number);
    return Q(values.name);
}

int ViewTextual::CompareRows(const ViewResult& result, size_t a, size_t b) const
{
    return CompareTextualRows(EntryOf(result, a).row, EntryOf(result, b).row, SortColumn(), SortReverse());
}

// ---- Recalculation -------------------------------------------------------------------

void ViewTextual::CommitEditedSettings()
{
    TextualRowsView<TextualValuesRow>::CommitEditedSettings();
    {
        std::lock_guard lock(HandOver().SettingsLock());
        CommitFont();
    }
    CommitCenter();
    UpdateCenterPosition();
    // Built up locally and moved into committed_ under the lock at the end, so a reader sees
    // either the whole old state or the whole new one.
    Committed state;
    const ViewCenterSources sources = Sources();
    {
        std::lock_guard lock(HandOver().SettingsLock());
        CommittedCenter().Resolve(state.resolved, false, sources);
    }
    state.refraction = CurrentViewServices().RefractionCorrection();
    state.local = CurrentViewServices().DisplaysLocalTime();
    state.julianDate = Time().ViewJulianDate();
    // Needs resolved and julianDate to be set already. A centre without a position does not stop
    // the commit; the failure travels to the rows in centerValid.
    state.centerValid = state.resolved.GetPosition(state.julianDate, state.center, sources);
    state.mask = CenterMask(state.resolved);
    if (state.mask) {
        // The entries are copied at commit, so later changes to the mask reach the rows only
        // through another recalculation.
        state.mask->GetEntries(state.maskEntries);
        state.hasMask = true;
    }
    std::lock_guard lock(HandOver().SettingsLock());
    committed_ = std::move(state);
}

std::shared_ptr<const ViewResult> ViewTextual::Compute(const ViewObjectSnapshot& snapshot)
{
    // One copy serves the whole run, so all rows share the same time and centre even if committed_
    // is replaced meanwhile.
    Committed state;
    {
        std::lock_guard lock(HandOver().SettingsLock());
        state = committed_;
    }
    auto rows = std::make_shared<Rows>();
    rows->julianDate = state.julianDate;
    rows->entries.reserve(snapshot.satellites.size() + snapshot.bodies.size());
    // The satellites' rows are worked out on every core, each into its own
    // slot, and kept in snapshot order; a row of a hidden satellite stays
    // out.
    std::vector<std::optional<Rows::Entry>> satellites(snapshot.satellites.size());
    ChunkRun run;
    run.count = satellites.size();
    run.threads = ChunkThreads(run.count, 256);
    run.chunk = 64;
    run.stop = [this] { return HandOver().Worker().StopRequested(); };
    run.body = [&](size_t i) {
        const auto& entry = snapshot.satellites[i];
        if (!entry.object || !entry.instance->GetAttributes().display)
            return;
        // Each index writes only its own slot and the vector is not resized during the run, so the
        // threads need no lock here. With three satellites and the second hidden, slots 0 and 2
        // are filled and keep that order.
        Rows::Entry& out = satellites[i].emplace(Rows::Entry{entry.id, entry.instance.Get(), {}});
        out.row.satellite = true;
        out.row.number = GetIdIndex(entry.id);
        ComputeTextualRow(*entry.object, *entry.instance, state, out.row);
    };
    // An interrupted run returns null, and the partly filled slots are dropped before anything
    // reaches the rows.
    if (!RunInChunks(run))
        return nullptr;
    for (std::optional<Rows::Entry>& entry : satellites)
        if (entry)
            rows->entries.push_back(std::move(*entry));
    // Bodies follow the satellites, one after another on the calling thread, with the stop request
    // checked before each.
    for (const auto& entry : snapshot.bodies) {
        if (HandOver().Worker().StopRequested())
            return nullptr;
        if (!entry.object || !entry.instance->GetAttributes().display)
            continue;
        Rows::Entry out{entry.id, entry.instance.Get(), {}};
        out.row.number = GetIdIndex(entry.id);
        ComputeTextualRow(*entry.object, *entry.instance, state, out.row);
        rows->entries.push_back(std::move(out));
    }
    return rows;
}

bool ViewTextual::OnPrivateMessage(PrivateMessageEvent& message)
{
    // The messages listed here end here and do not reach the base class. Mask and observer changes
    // need a recalculation because the committed state holds copies.
    switch (message.Message()) {
    case UWM_HORIZON_MASK_DELETED:
    case UWM_HORIZON_MASK_CHANGED:
    case UWM_OBSERVER_SETTINGS_CHANGED: HandOver().Worker().RequestRecalc(); return true;
    case UWM_SATELLITES_ADDED:
    case UWM_SPICE_BODIES_ADDED:
        HandOver().Worker().RequestRecalc();
        // Print and Save follow whether it holds satellites.
        NotifyCommandStateChanged();
        return true;
    default: return TextualRowsView<TextualValuesRow>::OnPrivateMessage(message);
    }
}

// ---- Persistence --------------------------------------------------------------------------

void ViewTextual::SaveProperties(pugi::xml_node& properties)
{
    Time().SaveTimeOffset(properties);
    SaveFont(properties);
    std::lock_guard lock(HandOver().Worker().GroupLock());
    // The edited centre is written, so a change not yet committed is saved too.
    EditedCenter().WriteXml(properties);
}

void ViewTextual::LoadProperties(const pugi::xml_node& properties)
{
    Time().LoadTimeOffset(properties);
    LoadFont(properties);
    std::lock_guard lock(HandOver().Worker().GroupLock());
    ViewCenter& center = EditedCenter();
    // The lock spans both the reading and the correction of the type, so code that takes it never
    // finds an object as centre in between.
    center.ReadXml(properties);
    // Objects are no centre of this view.
    if (center.GetType() == ViewCenter::kTrackableObject)
        center.SetType(ViewCenter::kFixedPosition);
}
