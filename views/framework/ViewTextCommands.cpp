/*
 * Turns one line of text into a view operation and a text answer. Execute splits the line at its
 * bars, picks a handler by keyword and passes on the handler's answer, or an empty one when it
 * refuses. Handlers that change the view do so first, then mark the document, update the controls
 * and ask for a recalculation as needed. A pass search is cut in two, ReadPassQuery gathering
 * plain values from the view and AnswerPassQuery working from those alone, so that ExecuteLater
 * can run the second half on another thread while Execute runs both in place.
 */
#include "views/framework/ViewTextCommands.h"

#include "ui/AppMessages.h"
#include "ui/PrivateMessages.h"
#include "model/astro/Geometry.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/search/PassSearch.h"
#include "views/framework/ViewBase.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/framework/ViewServices.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// Upper bound that ReadCatalogNumber hands to the parser, 4194303 in decimal, next to a lower
// bound of 1.
constexpr uint32_t kMaxCatalogNumber = 0x3FFFFF;
// The two limits of the date LON_LAT_ALT accepts as an argument, both included. The view's own
// date and the AOSLOS date are not held to them.
constexpr double kFirstJulianDate = 2440000.0;
constexpr double kLastJulianDate = 2500000.0;

// The answer of the commands that add, delete or centre. It comes from the string table, so its
// wording is not fixed here.
QString Ok()
{
    return QString::fromUtf8(LoadStringText(IDS_VIEW_COMMAND_OK));
}

QString Format(const std::string& text)
{
    return QString::fromStdString(text);
}

// The whole text (blanks around allowed) as one finite number.
bool ReadNumber(const QString& text, double& value)
{
    return ParseDouble(text.toStdString(), value);
}

// Digits only, as every reader of a number that picks an object takes it.
bool ReadCatalogNumber(const QString& text, uint32_t& number)
{
    return ParseUnsignedDigits(text.toStdString(), 1, kMaxCatalogNumber, number);
}

// One command line split at its bars, with empty fields kept. " aoslos | X |" has the keyword
// AOSLOS, "X" as Field(1), and a field 2 that exists but is empty: Has(2) is true and Has(3)
// false, though Field(2) and Field(3) both read as empty text. Handlers that treat a missing
// argument differently from an empty one must therefore ask Has.
class Command {
public:
    explicit Command(const QString& text) : text_(text), fields_(text.split(QLatin1Char('|'))) {}

    QString Keyword() const { return fields_.value(0).trimmed().toUpper(); }
    bool Has(int index) const { return index < fields_.size(); }
    QString Field(int index) const { return fields_.value(index).trimmed(); }
    // Keeps the blanks around the field, for a reader such as ReadNumber that allows them itself.
    QString RawField(int index) const { return fields_.value(index); }
    const QString& Text() const { return text_; }

private:
    QString text_;
    QStringList fields_;
};

// The object behind the instance a command names; null when the view has no
// satellites page, no such object, or its object left its catalogue.
CSharedPtr<TrackableObject> FindObject(ViewBase& view, const QString& text)
{
    // A missing argument reads as empty text, so this also covers a command sent without its
    // object.
    if (text.isEmpty())
        return {};
    CSharedPtr<TrackableObjectInstance> instance = view.FindInstanceByName(text);
    if (!instance)
        return {};
    // Held while the instance is resolved through its group. It ends on return, so callers go on
    // with the shared reference and not with a bare pointer.
    std::lock_guard lock(view.HandOver().Worker().GroupLock());
    // The instance knows its object only through the group of its own kind, hence one cast for
    // each kind. An instance of neither kind gives null, and the command is refused.
    if (auto* satellite = dynamic_cast<SatelliteInstance*>(instance.Get()))
        return CSharedPtr<TrackableObject>(satellite->GetSatellite(&view.GetSatelliteGroup()));
    if (auto* body = dynamic_cast<SPICEBodyInstance*>(instance.Get()))
        return CSharedPtr<TrackableObject>(body->GetBody(&view.GetSPICEBodyGroup()));
    return {};
}

// A change of what the document saves: the close asks about it, as it does
// about the same change made at the window.
void DocumentChanged()
{
    CurrentViewServices().SetModified();
}

// Changes the edited centre under the group lock; true when it differs after.
bool ChangeCenter(ViewBase& view, const std::function<void(ViewCenter&)>& change)
{
    std::lock_guard lock(view.HandOver().Worker().GroupLock());
    ViewCenter& center = view.EditedCenter();
    // The copy is what tells a real change from a repeated command: centring again on the object
    // already centred compares equal, returns false, and leaves the document unmarked.
    const ViewCenter before = center;
    change(center);
    return !(center == before);
}

// The six commands on an object need the satellites page and a centre.
CSharedPtr<TrackableObject> ObjectOfCommand(ViewBase& view, const Command& command)
{
    if (!view.Capabilities().satellitesPage)
        return {};
    {
        // Type 0 counts as no centre. The inner block releases the lock before FindObject, which
        // takes the same lock again.
        std::lock_guard lock(view.HandOver().Worker().GroupLock());
        if (view.EditedCenter().GetType() == 0)
            return {};
    }
    return FindObject(view, command.Field(1));
}

// Refuses before touching anything when the number is missing or out of range or the view takes no
// satellites. The notices to the window, the list and the document come after the insertion has
// succeeded, so a refused add leaves no trace in them.
bool AddSatellite(ViewBase& view, const Command& command, QString& reply)
{
    uint32_t number = 0;
    if (!command.Has(1) || !ReadCatalogNumber(command.Field(1), number) || !view.Objects().AcceptsSatellites())
        return false;
    SatelliteCatalog* catalog = CurrentViewServices().Satellites();
    if (!catalog)
        return false;
    {
        // Lookup and insertion share one hold of the lock, as the satellite is a plain pointer in
        // between. The block closes before the message is posted and the page refreshed.
        std::lock_guard lock(view.HandOver().Worker().GroupLock());
        Satellite* satellite = nullptr;
        if (!catalog->Lookup(number, satellite) || !satellite)
            return false;
        if (!view.GetSatelliteGroup().AddSatellite(number, satellite))
            return false;
    }
    view.HandOver().Target()->Post(UWM_SATELLITES_ADDED, number, 1);
    if (ViewPropertyPage* page = view.GetSatellitesPage())
        page->RefreshList();
    DocumentChanged();
    reply = Ok();
    view.HandOver().Worker().RequestRecalc();
    return true;
}

// Asks no catalogue: the number becomes an object id and RemoveObject tells whether the view had
// it. A missing or unreadable number is the one case refused.
bool DeleteSatellite(ViewBase& view, const Command& command, QString& reply)
{
    uint32_t number = 0;
    if (!command.Has(1) || !ReadCatalogNumber(command.Field(1), number))
        return false;
    // A number the view does not show changes nothing, and still answers OK.
    if (view.RemoveObject(MakeSatelliteId(number)))
        DocumentChanged();
    reply = Ok();
    view.HandOver().Worker().RequestRecalc();
    return true;
}

// Answers longitude, then latitude, then altitude, the order in which CENTER_COORDINATES takes its
// two values. With six decimals, a longitude of 10.5 reads 10.500000.
bool GetCenter(ViewBase& view, QString& reply)
{
    {
        std::lock_guard lock(view.HandOver().Worker().GroupLock());
        if (view.EditedCenter().GetType() == 0)
            return false;
    }
    const GeodeticPosition center = view.CenterPosition();
    reply = Format(StrFormat("%f|%f|%f", center.GetLongitudeDeg(), center.GetLatitudeDeg(), center.GetAltitude()));
    return true;
}

// Accepts whatever object FindObjectIdByName finds, provided the view's centre kinds include
// trackable objects. OK is answered even when the centre was already there; the recalculation is
// requested in both cases.
bool CenterSatellite(ViewBase& view, const Command& command, QString& reply)
{
    const QString text = command.Field(1);
    // CenterKinds is a set of bits, so a view may allow several kinds of centre at once and each
    // centring command tests its own bit.
    if (!(view.CenterKinds() & ViewCenter::kTrackableObject) || text.isEmpty())
        return false;
    const ObjectId id = view.FindObjectIdByName(text);
    if (id == kNoObjectId)
        return false;
    if (ChangeCenter(view, [id](ViewCenter& center) { center.SetObject(id); }))
        DocumentChanged();
    view.UpdateCenterControls();
    reply = Ok();
    view.HandOver().Worker().RequestRecalc();
    return true;
}

// Finds the observer by its full name, ignoring case, among those the view displays; a hidden
// observer is refused like an unknown one.
bool CenterObserver(ViewBase& view, const Command& command, QString& reply)
{
    const QString text = command.Field(1);
    if (!(view.CenterKinds() & ViewCenter::kDatabaseObserver) || text.isEmpty())
        return false;
    ObjectId id = kNoObjectId;
    {
        std::lock_guard lock(view.HandOver().Worker().GroupLock());
        ObserverInstanceGroup& group = view.GetObserverGroup();
        group.ForEach([&](uint32_t key, ObserverInstance& instance) {
            // The visit goes on after a match, so this test keeps the first one: of two displayed
            // observers with the same name, the first visited becomes the centre.
            if (id != kNoObjectId || !instance.GetStyle().display)
                return;
            Observer* observer = instance.GetObserver(&group);
            if (observer && QString::fromStdString(observer->GetName()).compare(text, Qt::CaseInsensitive) == 0)
                id = MakeObserverId(key);
        });
    }
    if (id == kNoObjectId)
        return false;
    // The groups change on this thread only: the observer found is still there.
    if (ChangeCenter(view, [id](ViewCenter& center) { center.SetObserver(id); }))
        DocumentChanged();
    view.UpdateCenterControls();
    reply = Ok();
    view.HandOver().Worker().RequestRecalc();
    return true;
}

bool CenterCoordinates(ViewBase& view, const Command& command, QString& reply)
{
    if (!(view.CenterKinds() & ViewCenter::kFixedPosition))
        return false;
    const int bar = command.Text().indexOf(QLatin1Char('|'));
    if (bar < 0)
        return false;
    // Splits again from the text after the first bar: "CENTER_COORDINATES|12.5|48" gives "12.5"
    // and "48". Fewer than two values are refused, and further ones are ignored.
    const QStringList values = command.Text().mid(bar + 1).trimmed().split(QLatin1Char('|'));
    if (values.size() < 2)
        return false;
    double longitude = 0.0;
    double latitude = 0.0;
    if (!ReadNumber(values[0], longitude) || !ReadNumber(values[1], latitude))
        return false;
    // The limits themselves are accepted, and longitude may run a full turn either way: -360 and
    // 200 pass, 361 does not. The altitude is then set to zero.
    if (longitude < -360.0 || longitude > 360.0 || latitude < -90.0 || latitude > 90.0)
        return false;
    if (ChangeCenter(view, [&](ViewCenter& center) { center.SetFixedPosition(longitude, latitude, 0.0); }))
        DocumentChanged();
    // Used from the next recalculation, which the clock tick asks for.
    view.UpdateCenterControls();
    reply = Ok();
    return true;
}

// What an AOSLOS command searches, read on the user-interface thread: a
// value the search can take to any thread.
struct PassQuery {
    // A shared reference, because the search may still run after the view has dropped the object.
    CSharedPtr<TrackableObject> object;
    GeodeticPosition center;
    double julianDate = 0.0;
    bool refraction = false;
    // Null when the centre has no horizon mask.
    CSharedPtr<HorizonMask> mask;
    // Chooses the longer answer, with the revolution number as a fourth field.
    bool withOrbit = false;
};

// Collects everything the search needs, so that AnswerPassQuery never goes back to the view. On
// false the query may be partly filled and must not be used.
bool ReadPassQuery(ViewBase& view, const Command& command, bool withOrbit, PassQuery& query)
{
    query.object = ObjectOfCommand(view, command);
    if (!query.object)
        return false;
    query.julianDate = view.Time().ViewJulianDate();
    if (command.Has(2) && !command.Field(2).isEmpty()) {
        double given = 0.0;
        if (!ReadNumber(command.Field(2), given))
            return false;
        // A date of zero or less means the view's date, as does an empty or absent field:
        // "AOSLOS|X|0" searches from the date shown, while "AOSLOS|X|abc" is refused.
        if (given > 0.0)
            query.julianDate = given;
    }
    // Resets the mask on failure, so that nothing the call may have left there reaches the search.
    if (!view.GetCenterObserverHorizonMask(query.mask))
        query.mask = nullptr;
    query.refraction = CurrentViewServices().RefractionCorrection();
    query.center = view.CenterPosition();
    query.withOrbit = withOrbit;
    return true;
}

// The search and the reply; any thread, outside every lock of the view.
bool AnswerPassQuery(const PassQuery& query, QString& reply)
{
    // Relies on ReadPassQuery having set the object. Times carry six decimals and the elevation
    // none, but the two forms pad differently: an elevation of 7 is written " 7" with the orbit
    // number and "7" without it.
    PassInformation pass;
    if (!PassSearch(*query.object).FindPassFrom(query.center, query.julianDate, pass, query.refraction, query.mask) ||
        !pass.found)
        return false;
    // The whole pass, horizon to horizon, as the remote peers read it; the
    // mask only picks the pass. The tables show the part above the mask
    // (ShownPassPart), so their times may differ from this reply's.
    if (query.withOrbit)
        reply = Format(StrFormat("%f|%f|%2.0f|%d", pass.aosTime, pass.losTime, pass.culminationElevation,
                                 query.object->GetRevolutionNumber(pass.aosTime)));
    else
        reply = Format(StrFormat("%f|%f|%1.0f", pass.aosTime, pass.losTime, pass.culminationElevation));
    return true;
}

// The commands that search for a pass: 0 for any other keyword.
int PassCommandKind(const QString& keyword)
{
    if (keyword == QLatin1String("AOSLOS"))
        return 1;
    if (keyword == QLatin1String("AOSLOS_ORBITNUMBER"))
        return 2;
    return 0;
}

// The pass search done in place, made of the same two steps as ExecuteLater, so both routes answer
// alike. The search is skipped when the inputs are refused.
bool AosLos(ViewBase& view, const Command& command, QString& reply, bool withOrbit)
{
    PassQuery query;
    return ReadPassQuery(view, command, withOrbit, query) && AnswerPassQuery(query, reply);
}

// Answers elevation first, then azimuth, as seen from the view's centre.
bool Position(ViewBase& view, const Command& command, QString& reply)
{
    CSharedPtr<TrackableObject> object = ObjectOfCommand(view, command);
    if (!object)
        return false;
    const bool refraction = CurrentViewServices().RefractionCorrection();
    double elevation = 0.0;
    double azimuth = 0.0;
    {
        // One hold covers the date, the object's position and the centre, so that both angles
        // belong to the same settings. ObjectOfCommand has already released the group lock by now,
        // so the two locks are not nested here.
        std::lock_guard lock(view.HandOver().SettingsLock());
        GeodeticPosition position;
        if (!object->GetGeodeticPosition(view.Time().ViewJulianDate(), position))
            return false;
        ComputeLookAngles(view.CenterPosition(), position, elevation, azimuth, refraction);
    }
    // Without this test an angle that could not be computed would reach the client as text that is
    // no number.
    if (!std::isfinite(elevation) || !std::isfinite(azimuth))
        return false;
    reply = Format(StrFormat("%f|%f", elevation, azimuth));
    return true;
}

// Answers the distance in kilometres and its rate in kilometres per second. The call may succeed
// and still mark its result invalid, so both are checked.
bool Range(ViewBase& view, const Command& command, QString& reply)
{
    CSharedPtr<TrackableObject> object = ObjectOfCommand(view, command);
    if (!object)
        return false;
    RangeInformation range;
    {
        std::lock_guard lock(view.HandOver().SettingsLock());
        if (!object->GetRangeRate(view.Time().ViewJulianDate(), view.CenterPosition(), range) || !range.valid)
            return false;
    }
    reply = Format(StrFormat("%f|%f", range.rangeKm, range.rangeRateKmPerSec));
    return true;
}

// Takes an optional date, but more strictly than AOSLOS: once the second bar is there, the field
// must hold a number within the limits. An empty field or a 0 is refused instead of standing for
// the view's date.
bool LonLatAlt(ViewBase& view, const Command& command, QString& reply)
{
    CSharedPtr<TrackableObject> object = ObjectOfCommand(view, command);
    if (!object)
        return false;
    std::lock_guard lock(view.HandOver().SettingsLock());
    double julianDate = view.Time().ViewJulianDate();
    if (command.Has(2)) {
        if (!ReadNumber(command.Field(2), julianDate) || julianDate < kFirstJulianDate ||
            julianDate > kLastJulianDate)
            return false;
    }
    GeodeticPosition position;
    if (!object->GetGeodeticPosition(julianDate, position))
        return false;
    reply = Format(
        StrFormat("%f|%f|%f", position.GetLongitudeDeg(), position.GetLatitudeDeg(), position.GetAltitudeKm()));
    return true;
}

// A negative revolution means there is none to report and refuses the command; 0 is a valid
// answer.
bool OrbitNumber(ViewBase& view, const Command& command, QString& reply)
{
    CSharedPtr<TrackableObject> object = ObjectOfCommand(view, command);
    if (!object)
        return false;
    int32_t revolution = -1;
    {
        std::lock_guard lock(view.HandOver().SettingsLock());
        revolution = object->GetRevolutionNumber(view.Time().ViewJulianDate());
    }
    if (revolution < 0)
        return false;
    reply = Format(StrFormat("%d", revolution));
    return true;
}

bool SetTimeOffsetSeconds(ViewBase& view, const Command& command, QString& reply)
{
    double value = 0.0;
    if (!command.Has(1) || !ReadNumber(command.RawField(1), value))
        return false;
    // The value counts in the offset's own unit.
    const double before = view.Time().TimeOffset();
    // Passes the current unit back unchanged, so the command alters the amount and not the unit.
    // The document is marked only if the offset differs afterwards.
    if (!view.Time().SetTimeOffset(value, view.Time().TimeOffsetUnits()))
        return false;
    if (!(view.Time().TimeOffset() == before))
        DocumentChanged();
    view.Time().UpdateTimeOffsetControls();
    view.HandOver().Worker().RequestRecalc();
    // Echoes the number received, with two decimals: 90 is answered as 90.00.
    reply = Format(StrFormat("%1.2f", value));
    return true;
}

// Succeeds with an empty reply, so a caller must look at the returned flag and not at the text. An
// offset already at zero leaves the document unmarked and asks for no recalculation.
bool ResetTimeOffsetSeconds(ViewBase& view, QString& reply)
{
    const double value = view.Time().TimeOffset();
    if (value != 0.0 || std::isnan(value)) {
        view.Time().SetTimeOffset(0.0, view.Time().TimeOffsetUnits());
        DocumentChanged();
        view.Time().UpdateTimeOffsetControls();
        view.HandOver().Worker().RequestRecalc();
    }
    reply.clear();
    return true;
}

} // namespace

namespace ViewTextCommands {

// Handlers write into a local answer, and reply is set once at the end, so text from a handler
// that then refuses never gets out. An unknown keyword matches no branch and leaves done false.
bool Execute(ViewBase& view, const QString& text, QString& reply)
{
    const Command command(text);
    const QString keyword = command.Keyword();
    QString answer;
    bool done = false;
    if (keyword == QLatin1String("ADD_SATELLITE"))
        done = AddSatellite(view, command, answer);
    else if (keyword == QLatin1String("DELETE_SATELLITE"))
        done = DeleteSatellite(view, command, answer);
    else if (keyword == QLatin1String("GET_CENTER"))
        done = GetCenter(view, answer);
    else if (keyword == QLatin1String("CENTER_SATELLITE"))
        done = CenterSatellite(view, command, answer);
    else if (keyword == QLatin1String("CENTER_OBSERVER"))
        done = CenterObserver(view, command, answer);
    else if (keyword == QLatin1String("CENTER_COORDINATES"))
        done = CenterCoordinates(view, command, answer);
    else if (keyword == QLatin1String("AOSLOS"))
        done = AosLos(view, command, answer, false);
    else if (keyword == QLatin1String("AOSLOS_ORBITNUMBER"))
        done = AosLos(view, command, answer, true);
    else if (keyword == QLatin1String("POSITION"))
        done = Position(view, command, answer);
    else if (keyword == QLatin1String("RANGE"))
        done = Range(view, command, answer);
    else if (keyword == QLatin1String("LON_LAT_ALT"))
        done = LonLatAlt(view, command, answer);
    else if (keyword == QLatin1String("ORBITNUMBER"))
        done = OrbitNumber(view, command, answer);
    else if (keyword == QLatin1String("REFRESH")) {
        view.HandOver().Worker().RequestRecalc();
        done = true;
    } else if (keyword == QLatin1String("JD_UPDATED")) {
        // Six decimals of a day resolve about 0.09 second.
        answer = Format(StrFormat("%6.6f", view.Time().ViewJulianDate()));
        done = true;
    } else if (keyword == QLatin1String("SET_TIME_OFFSET_SECONDS"))
        done = SetTimeOffsetSeconds(view, command, answer);
    else if (keyword == QLatin1String("GET_TIME_OFFSET_SECONDS")) {
        // The number stands without its unit, the same one SET_TIME_OFFSET_SECONDS counts in.
        answer = Format(StrFormat("%1.2f", view.Time().TimeOffset()));
        done = true;
    } else if (keyword == QLatin1String("RESET_TIME_OFFSET_SECONDS"))
        done = ResetTimeOffsetSeconds(view, answer);
    // A refusal carries no text.
    reply = done ? answer : QString();
    return done;
}

// Parses the keyword exactly as ExecuteLater does, so the two agree on blanks and letter case. It
// does not check the arguments: true does not promise that the answer will come later.
bool SearchesForAPass(const QString& command)
{
    return PassCommandKind(Command(command).Keyword()) != 0;
}

// The callback runs before the return for other commands and also for a pass command whose inputs
// are refused, so a caller must be ready for it at once.
void ExecuteLater(ViewBase& view, const QString& text, std::function<void(bool done, const QString& reply)> done)
{
    const Command command(text);
    const int kind = PassCommandKind(command.Keyword());
    if (kind == 0) {
        QString reply;
        const bool ok = Execute(view, text, reply);
        done(ok, reply);
        return;
    }
    PassQuery query;
    if (!ReadPassQuery(view, command, kind == 2, query)) {
        done(false, QString());
        return;
    }
    // One runner per search, a child of the view: a view closed first takes
    // the answer with it, and the caller hears of the refusal from the event
    // loop (not from inside the view's destruction), so that a client
    // waiting for the answer goes on.
    auto* runner = new OffThreadRunner(&view);
    // Shared by the two handlers below. Whichever runs first takes the function out and leaves an
    // empty one, so the caller is answered once.
    auto pending = std::make_shared<std::function<void(bool, const QString&)>>(std::move(done));
    // Also runs after a normal answer, when the runner is deleted; the function is gone by then
    // and nothing happens.
    QObject::connect(runner, &QObject::destroyed, [pending] {
        if (!*pending)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [refused = std::exchange(*pending, {})] { refused(false, QString()); },
            Qt::QueuedConnection);
    });
    struct Answer {
        bool ok = false;
        QString reply;
    };
    // The work owns its query by value and touches no view, so it can finish even if the view is
    // destroyed meanwhile.
    runner->Run<Answer>(
        [query = std::move(query)] {
            Answer answer;
            answer.ok = AnswerPassQuery(query, answer.reply);
            return answer;
        },
        [runner, pending](Answer answer) {
            // Taken out before the callback is called: should the callback destroy the view, the
            // handler above finds nothing left to refuse.
            const auto answered = std::exchange(*pending, {});
            // Deferred, since the runner is still delivering this result.
            runner->deleteLater();
            answered(answer.ok, answer.ok ? answer.reply : QString());
        });
}

} // namespace ViewTextCommands
