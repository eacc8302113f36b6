#include "views/tables/ViewTextual.h"

#include "app/core/AppMessages.h"
#include "app/core/CenterFields.h"
#include "app/core/CenterForm.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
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

constexpr ColumnInfo kTextualColumnTable[TextualValuesRow::kColumns] = {
    {IDS_TEXTUAL_SATELLITE, true},      {IDS_TEXTUAL_CATALOG_NUMBER, true}, {IDS_TEXTUAL_ORBIT_NUMBER, true},
    {IDS_TEXTUAL_AOS, true},            {IDS_TEXTUAL_LOS, true},            {IDS_TEXTUAL_AOS_AZIMUTH, true},
    {IDS_TEXTUAL_LOS_AZIMUTH, true},    {IDS_TEXTUAL_MAX_ELEVATION, true},  {IDS_TEXTUAL_CONTACT_TIME, true},
    {IDS_TEXTUAL_DURATION, true},       {IDS_TEXTUAL_ELEVATION, true},      {IDS_TEXTUAL_AZIMUTH, true},
    {IDS_TEXTUAL_RANGE, true},          {IDS_TEXTUAL_RANGE_RATE, true},     {IDS_TEXTUAL_LONGITUDE, true},
    {IDS_TEXTUAL_LATITUDE, true},       {IDS_TEXTUAL_ALTITUDE, true},       {IDS_TEXTUAL_ECLIPSE, true},
};

QString Text(int id)
{
    return QString::fromUtf8(LoadStringText(id));
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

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
    CSharedPtr<Observer> observer =
        CurrentViewServices().Observers().Database().LookupRef(GetIdIndex(center.GetObserverId()));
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
    SetHelpTopic(QStringLiteral("ViewsTextual.htm"));
    SetCenterKinds(kAllowedCenterTypes);
    {
        // A new view starts from the application's centre, objects refused.
        const ViewCenter defaults = CurrentTextualServices().DefaultCenter();
        std::lock_guard lock(InstanceGroupLock());
        defaults.Resolve(EditedCenter(), false, Sources());
    }
    ownPage_ = std::make_unique<ViewTextualPP>(this);
    if (element)
        LoadFromXml(*element);
}

ViewTextual::~ViewTextual()
{
    ShutDownTable();
    Sheet().DestroyPropertySheet();
}

void ViewTextual::InitPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get()) {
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
    ViewCenter center;
    {
        std::lock_guard lock(SettingsLock());
        center = committed_.resolved;
    }
    std::string text;
    center.GetDescription(text, true, Sources());
    return Q(text);
}

ViewCenter ViewTextual::GetCenter()
{
    std::lock_guard lock(InstanceGroupLock());
    return EditedCenter();
}

void ViewTextual::SetCenter(const ViewCenter& center)
{
    {
        std::lock_guard lock(InstanceGroupLock());
        center.CopyTo(EditedCenter());
    }
    RequestRecalc();
}

bool ViewTextual::CanPrint() const
{
    return const_cast<ViewTextual*>(this)->GetSatelliteGroup().GetCount() > 0;
}

bool ViewTextual::CanSave(bool* savesAsText) const
{
    if (savesAsText)
        *savesAsText = true;
    return CanPrint();
}

bool ViewTextual::GetCenterObserverHorizonMask(CSharedPtr<HorizonMask>& mask) const
{
    std::lock_guard lock(SettingsLock());
    mask = committed_.mask;
    return static_cast<bool>(mask);
}

QString ViewTextual::GetColumnHeading(int column) const
{
    if (column < 0 || column >= TextualValuesRow::kColumns)
        return {};
    return Text(kTextualColumnTable[column].titleId);
}

QString ViewTextual::GetCellText(const ViewResult& result, size_t row, int column) const
{
    if (column < 0 || column >= TextualValuesRow::kColumns)
        return {};
    return EntryOf(result, row).row.texts[static_cast<size_t>(column)];
}

TextualRowKind ViewTextual::GetRowKind(const ViewResult& result, size_t row) const
{
    return EntryOf(result, row).row.inPass ? TextualRowKind::Highlighted : TextualRowKind::Normal;
}

QString ViewTextual::GetRowInfoTip(const ViewResult& result, size_t row) const
{
    const TextualValuesRow& values = EntryOf(result, row).row;
    if (values.satellite)
        return QStringLiteral("%1 (%2)").arg(values.name).arg(values.number);
    return values.name;
}

int ViewTextual::CompareOptionalValues(bool validA, bool validB, double a, double b, bool reverse)
{
    int order = 0;
    if (validA && validB)
        order = a < b ? -1 : (a > b ? 1 : 0);
    else if (validA != validB)
        // The valid one first whatever the direction: the reversal below
        // turns this back.
        order = validA ? (reverse ? 1 : -1) : (reverse ? -1 : 1);
    return reverse ? -order : order;
}

int ViewTextual::CompareRows(const ViewResult& result, size_t a, size_t b) const
{
    const TextualValuesRow& x = EntryOf(result, a).row;
    const TextualValuesRow& y = EntryOf(result, b).row;
    const bool reverse = SortReverse();
    switch (SortColumn()) {
    case kSatellite: {
        const int order = x.name.compare(y.name, Qt::CaseInsensitive);
        const int sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
        return reverse ? -sign : sign;
    }
    case kCatalogNumber: return CompareOptionalValues(x.satellite, y.satellite, x.number, y.number, reverse);
    case kOrbitNumber: return CompareOptionalValues(x.satellite, y.satellite, x.revolution, y.revolution, reverse);
    case kLongitude:
        return CompareOptionalValues(x.positionValid, y.positionValid, x.longitudeDeg, y.longitudeDeg, reverse);
    case kLatitude:
        return CompareOptionalValues(x.positionValid, y.positionValid, x.latitudeDeg, y.latitudeDeg, reverse);
    case kAltitude:
        return CompareOptionalValues(x.positionValid, y.positionValid, x.altitudeKm, y.altitudeKm, reverse);
    case kElevation:
        return CompareOptionalValues(x.positionValid, y.positionValid, x.elevationDeg, y.elevationDeg, reverse);
    case kAzimuth:
        return CompareOptionalValues(x.positionValid, y.positionValid, x.azimuthDeg, y.azimuthDeg, reverse);
    case kEclipse: return CompareOptionalValues(x.positionValid, y.positionValid, x.eclipse, y.eclipse, reverse);
    case kRange: return CompareOptionalValues(x.rangeValid, y.rangeValid, x.rangeKm, y.rangeKm, reverse);
    case kRangeRate:
        return CompareOptionalValues(x.rangeValid, y.rangeValid, x.rangeRateKmPerSec, y.rangeRateKmPerSec, reverse);
    case kAos: return CompareOptionalValues(x.passValid, y.passValid, x.aos, y.aos, reverse);
    case kLos: return CompareOptionalValues(x.passValid, y.passValid, x.los, y.los, reverse);
    case kAosAzimuth:
        return CompareOptionalValues(x.passValid, y.passValid, x.aosAzimuthDeg, y.aosAzimuthDeg, reverse);
    case kLosAzimuth:
        return CompareOptionalValues(x.passValid, y.passValid, x.losAzimuthDeg, y.losAzimuthDeg, reverse);
    case kMaxElevation:
        return CompareOptionalValues(x.passValid, y.passValid, x.maxElevationDeg, y.maxElevationDeg, reverse);
    case kContactTime:
        return CompareOptionalValues(x.passValid, y.passValid, x.los - x.aos, y.los - y.aos, reverse);
    case kDuration: {
        auto left = [](const TextualValuesRow& r) { return r.aos <= r.viewTime ? r.los - r.viewTime : r.aos - r.viewTime; };
        return CompareOptionalValues(x.passValid, y.passValid, left(x), left(y), reverse);
    }
    default: return 0;
    }
}

// ---- Recalculation -------------------------------------------------------------------

void ViewTextual::CommitEditedSettings()
{
    TextualRowsView<TextualValuesRow>::CommitEditedSettings();
    {
        std::lock_guard lock(SettingsLock());
        CommitFont();
    }
    CommitCenter();
    UpdateCenterPosition();
    Committed state;
    const ViewCenterSources sources = Sources();
    {
        std::lock_guard lock(SettingsLock());
        CommittedCenter().Resolve(state.resolved, false, sources);
    }
    state.refraction = CurrentViewServices().RefractionCorrection();
    state.local = CurrentViewServices().DisplaysLocalTime();
    state.julianDate = Time().ViewJulianDate();
    state.centerValid = state.resolved.GetPosition(state.julianDate, state.center, sources);
    state.mask = CenterMask(state.resolved);
    if (state.mask) {
        state.mask->GetEntries(state.maskEntries);
        state.hasMask = true;
    }
    std::lock_guard lock(SettingsLock());
    committed_ = std::move(state);
}

void ViewTextual::ComputeRow(TrackableObject& object, TrackableObjectInstance& instance, const Committed& state,
                             TextualValuesRow& row) const
{
    const double t = state.julianDate;
    const QString none = Text(IDS_TEXTUAL_NO_VALUE);
    row.texts.fill(none);
    row.viewTime = t;
    row.name = Q(object.GetName());
    row.texts[kSatellite] = row.name;
    std::string text;
    object.FormatId(text);
    row.texts[kCatalogNumber] = Q(text);
    text.clear();
    object.FormatRevolutionNumber(text, t);
    row.texts[kOrbitNumber] = Q(text);
    if (row.satellite)
        row.revolution = object.GetRevolutionNumber(t);

    GeodeticPosition position;
    if (!object.GetGeodeticPosition(t, position))
        return;
    row.longitudeDeg = position.GetLongitudeDeg();
    row.latitudeDeg = position.GetLatitudeDeg();
    row.altitudeKm = position.GetAltitude() / 1000.0;
    double elevation = 0.0;
    double azimuth = 0.0;
    const bool angles =
        state.centerValid && object.GetLookAngles(t, state.center, elevation, azimuth, state.refraction);
    row.positionValid = angles;
    row.elevationDeg = elevation;
    row.azimuthDeg = azimuth;
    instance.SetSelectionRange(angles, row.longitudeDeg, row.latitudeDeg, position.GetAltitude(), elevation, azimuth);

    text.clear();
    FormatLongitude(row.longitudeDeg, text, 2, true);
    row.texts[kLongitude] = Q(text);
    text.clear();
    FormatLatitude(row.latitudeDeg, text, 2, true);
    row.texts[kLatitude] = Q(text);
    row.texts[kAltitude] = Q(StrFormat("%3.3f", row.altitudeKm));
    if (!angles)
        return;
    text.clear();
    FormatElevation(elevation, text, 2, 0);
    row.texts[kElevation] = Q(text);
    text.clear();
    FormatAzimuth(azimuth, text, 2, 0);
    row.texts[kAzimuth] = Q(text);
    row.eclipse = row.satellite ? object.GetEclipseState(t) : 0;
    switch (row.eclipse) {
    case 1: row.texts[kEclipse] = Text(IDS_TEXTUAL_ECLIPSE_UMBRAL); break;
    case 2: row.texts[kEclipse] = Text(IDS_TEXTUAL_ECLIPSE_PENUMBRAL); break;
    case 3: row.texts[kEclipse] = Text(IDS_TEXTUAL_ECLIPSE_NONE); break;
    default: break;
    }

    // The pass: the cached one while it still holds, else a new search.
    SystemTime epoch{};
    object.GetEpoch(epoch);
    CachedPassInformation cached;
    const HorizonMaskEntryList* entries = state.hasMask ? &state.maskEntries : nullptr;
    if (!instance.GetCachedPass(state.center, t, cached, state.refraction, entries, epoch)) {
        PassInformation pass;
        if (object.FindPassFrom(state.center, t, pass, state.refraction, state.mask) && pass.found) {
            cached = CachedPassInformation{};
            cached.valid = true;
            cached.refraction = state.refraction;
            cached.observer = state.center;
            cached.pass = pass;
            cached.epoch = epoch;
            cached.maskEntries = state.maskEntries;
            instance.SetCachedPass(cached);
        } else {
            cached.valid = false;
        }
    }
    if (cached.valid && cached.pass.found) {
        const PassInformation& p = cached.pass;
        row.passValid = true;
        if (p.aboveMask) {
            row.aos = p.maskAosTime;
            row.los = p.maskLosTime;
            row.aosAzimuthDeg = p.maskAosAzimuth;
            row.losAzimuthDeg = p.maskLosAzimuth;
            row.maxElevationDeg = p.maskCulminationElevation;
        } else {
            row.aos = p.aosTime;
            row.los = p.losTime;
            row.aosAzimuthDeg = p.aosAzimuth;
            row.losAzimuthDeg = p.losAzimuth;
            row.maxElevationDeg = p.culminationElevation;
        }
        row.inPass = row.aos <= t && t < row.los;
        auto date = [&](double jd) {
            std::string out;
            return FormatJulianDate(jd, out, false, state.local) ? Q(out) : none;
        };
        auto duration = [&](double days) {
            std::string out;
            FormatDuration(days, out);
            return Q(out);
        };
        row.texts[kAos] = date(row.aos);
        row.texts[kLos] = date(row.los);
        text.clear();
        FormatAzimuth(row.aosAzimuthDeg, text, 2, 0);
        row.texts[kAosAzimuth] = Q(text);
        text.clear();
        FormatAzimuth(row.losAzimuthDeg, text, 2, 0);
        row.texts[kLosAzimuth] = Q(text);
        text.clear();
        FormatElevation(row.maxElevationDeg, text, 0, 0);
        row.texts[kMaxElevation] = Q(text);
        row.texts[kContactTime] = duration(row.los - row.aos);
        row.texts[kDuration] = duration(row.aos <= t ? row.los - t : row.aos - t);
    }

    // Range and range rate, cached for this centre and time.
    CachedPositionRecord record;
    if (!instance.GetCachedPosition(state.center, t, record, epoch)) {
        RangeInformation range;
        if (object.GetRangeRate(t, state.center, range) && range.valid) {
            record = CachedPositionRecord{};
            record.valid = true;
            record.julianDate = t;
            record.observer = state.center;
            record.range = range;
            record.epoch = epoch;
            instance.SetCachedPosition(record);
        }
    }
    if (record.valid && record.range.valid) {
        row.rangeValid = true;
        row.rangeKm = record.range.rangeKm;
        row.rangeRateKmPerSec = record.range.rangeRateKmPerSec;
        row.texts[kRange] = Q(StrFormat("%3.3f", row.rangeKm));
        row.texts[kRangeRate] = Q(StrFormat("%3.3f", row.rangeRateKmPerSec));
    }
}

std::shared_ptr<const ViewResult> ViewTextual::Compute(const ViewObjectSnapshot& snapshot)
{
    Committed state;
    {
        std::lock_guard lock(SettingsLock());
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
    run.stop = [this] { return StopRequested(); };
    run.body = [&](size_t i) {
        const auto& entry = snapshot.satellites[i];
        if (!entry.object || !entry.instance->GetAttributes().display)
            return;
        Rows::Entry& out = satellites[i].emplace(Rows::Entry{entry.id, entry.instance.Get(), {}});
        out.row.satellite = true;
        out.row.number = GetIdIndex(entry.id);
        ComputeRow(*entry.object, *entry.instance, state, out.row);
    };
    if (!RunInChunks(run))
        return nullptr;
    for (std::optional<Rows::Entry>& entry : satellites)
        if (entry)
            rows->entries.push_back(std::move(*entry));
    for (const auto& entry : snapshot.bodies) {
        if (StopRequested())
            return nullptr;
        if (!entry.object || !entry.instance->GetAttributes().display)
            continue;
        Rows::Entry out{entry.id, entry.instance.Get(), {}};
        out.row.number = GetIdIndex(entry.id);
        ComputeRow(*entry.object, *entry.instance, state, out.row);
        rows->entries.push_back(std::move(out));
    }
    return rows;
}

bool ViewTextual::OnPrivateMessage(PrivateMessageEvent& message)
{
    switch (message.Message()) {
    case UWM_HORIZON_MASK_DELETED:
    case UWM_HORIZON_MASK_CHANGED:
    case UWM_OBSERVER_SETTINGS_CHANGED:
    case UWM_SATELLITES_ADDED:
    case UWM_SPICE_BODIES_ADDED: RequestRecalc(); return true;
    default: return TextualRowsView<TextualValuesRow>::OnPrivateMessage(message);
    }
}

// ---- Persistence --------------------------------------------------------------------------

void ViewTextual::SaveProperties(pugi::xml_node& properties)
{
    Time().SaveTimeOffset(properties);
    SaveFont(properties);
    std::lock_guard lock(InstanceGroupLock());
    EditedCenter().WriteXml(properties);
}

void ViewTextual::LoadProperties(const pugi::xml_node& properties)
{
    Time().LoadTimeOffset(properties);
    LoadFont(properties);
    std::lock_guard lock(InstanceGroupLock());
    ViewCenter& center = EditedCenter();
    center.ReadXml(properties);
    // Objects are no centre of this view.
    if (center.GetType() == ViewCenter::kTrackableObject)
        center.SetType(ViewCenter::kFixedPosition);
}
