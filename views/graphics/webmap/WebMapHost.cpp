/*
 * Carries calls from the page to the web map they name. InvokeByName turns the name into a
 * dispatch id; Invoke then checks, in this order, that it is a method call, that there are
 * arguments, that the first is a view number and that the number belongs to a live map. A switch
 * hands the remaining arguments to a helper, which checks them and posts, reports or saves. The
 * registry of live maps is the one piece of shared state and has no lock, so the calls must stay
 * on one thread.
 */
#include "views/graphics/webmap/WebMapHost.h"

#include "model/core/Numbers.h"
#include "model/core/ObjectId.h"
#include "model/core/Report.h"
#include "ui/AppMessages.h"
#include "views/graphics/webmap/WebMapFiles.h"

#include <QMetaType>

#include <cmath>
#include <map>

namespace webmap_host {

namespace {

// Numbers start at 1 and rise with each registration; erasing an entry does not free its number
// for the next map. The pointers are not owned, so a target must be unregistered before it is
// destroyed.
struct Registry {
    uint32_t next = 1;
    std::map<uint32_t, WebMapHostTarget*> targets;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// The order must match kNames, since a method's place in both gives its dispatch id: kReport is 9,
// so "report" is 12345 + 9 = 12354. A new method goes before kMethodCount, with its name at the
// same place.
enum Method {
    kSatellite,
    kSpiceBody,
    kObserver,
    kReset,
    kSaveKml,
    kSaveKmz,
    kInfo,
    kWarning,
    kError,
    kReport,
    kResetPosition,
    kReportZoom,
    kLoaded,
    kMethodCount
};
constexpr const char* kNames[kMethodCount] = {"satellite", "spiceBody", "observer",      "reset",      "saveKML",
                                              "saveKMZ",   "info",      "warning",       "error",      "report",
                                              "resetPosition", "reportZoom", "loaded"};

bool IsText(const QVariant& value) { return value.typeId() == QMetaType::QString; }

// Booleans are not in the list, so a script's true is not taken for 1.
bool IsNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

// A number or a numeric text as a finite double.
bool ToDouble(const QVariant& value, double& out)
{
    if (IsNumber(value))
        out = value.toDouble();
    else if (!IsText(value) || !ParseDouble(value.toString().toStdString(), out))
        return false;
    // NaN and infinity are turned away here whether they came as a number or as text, so callers
    // need not test for them.
    return std::isfinite(out);
}

// The view number: a whole non-negative number or its decimal text.
bool ToViewNumber(const QVariant& value, uint64_t& out)
{
    double number = 0;
    // The upper bound is 2 to the 64th, the first double too large for the cast below, whose
    // result would then be undefined. 3 and the text "3" pass; 3.5 and -1 do not.
    if (!ToDouble(value, number) || number < 0 || number >= 18446744073709551616.0 || std::floor(number) != number)
        return false;
    out = static_cast<uint64_t>(number);
    return true;
}

// satellite, spiceBody, observer: the object number after leading letters.
HRESULT PostObject(WebMapHostTarget& target, const QVariantList& rest, ObjectId (*make)(uint32_t))
{
    if (rest.size() != 1)
        return DISP_E_BADPARAMCOUNT;
    if (!IsText(rest[0]))
        return DISP_E_BADVARTYPE;
    const QString text = rest[0].toString();
    qsizetype i = 0;
    while (i < text.size() && text[i].isLetter())
        ++i;
    // Empty text and text of letters alone have no number part.
    if (i == text.size())
        return DISP_E_BADVARTYPE;
    uint64_t number = 0;
    // Reading stops at the first character that is not 0 to 9, so sat25544x gives 25544. The mask
    // keeps the low 32 bits after each digit: 4294967297 becomes 1.
    for (qsizetype k = i; k < text.size() && text[k] >= u'0' && text[k] <= u'9'; ++k)
        number = (number * 10 + (text[k].unicode() - u'0')) & 0xFFFFFFFFu; // as an unsigned long wraps
    target.PostFromPage(UWM_SET_CURRENT_OBJECT, make(static_cast<uint32_t>(number)));
    return S_OK;
}

HRESULT Save(WebMapHostTarget& target, const QVariantList& rest, bool kmz)
{
    if (rest.size() != 2)
        return DISP_E_BADPARAMCOUNT;
    // Arguments of the wrong type write nothing, yet the call still answers S_OK.
    if (!IsText(rest[0]) || !IsText(rest[1]))
        return S_OK;
    const std::string path = rest[0].toString().toStdString();
    // Only the file the user chose: any other path would let page script
    // write anywhere the user may.
    const std::string chosen = target.ChosenSavePath();
    // The empty case is tested by itself, or an empty path from the page would match a choice not
    // yet made. The comparison is of exact text, so another spelling of the same file is refused.
    if (chosen.empty() || path != chosen)
        return E_ACCESSDENIED;
    const std::string kml = rest[1].toString().toStdString();
    // Failures in writing or packing all come back as E_FAIL, without the cause.
    return (kmz ? WriteKmzFile(path, kml) : WriteKmlFile(path, kml)) ? S_OK : E_FAIL;
}

HRESULT Report(const QVariantList& rest, void (*report)(const std::string&))
{
    if (rest.size() != 1)
        return DISP_E_BADPARAMCOUNT;
    // A value that is not text is dropped without a line in the log, and the call still succeeds.
    if (IsText(rest[0]))
        report(rest[0].toString().toStdString());
    return S_OK;
}

HRESULT ReportPosition(WebMapHostTarget& target, const QVariantList& rest)
{
    if (rest.isEmpty()) {
        target.PostFromPage(UWM_WEBMAP_MOUSE_POSITION, 0, MessagePayload::Of(WebMapPointerPosition{}));
        return S_OK;
    }
    // Zero and two arguments are the valid counts; one or three are refused.
    if (rest.size() != 2)
        return DISP_E_BADPARAMCOUNT;
    double latitude = 0, longitude = 0;
    // Nothing is posted unless both values convert. fmod keeps the sign and only drops whole
    // turns: 365 becomes 5 and -370 becomes -10, but -190 stays -190, so the receiver must not
    // expect -180 to 180.
    if (ToDouble(rest[0], latitude) && ToDouble(rest[1], longitude))
        target.PostFromPage(UWM_WEBMAP_MOUSE_POSITION, 0,
                            MessagePayload::Of(WebMapPointerPosition{true, std::fmod(latitude, 360.0),
                                                                     std::fmod(longitude, 360.0)}));
    return S_OK;
}

HRESULT ReportZoom(WebMapHostTarget& target, const QVariantList& rest)
{
    if (rest.size() != 1)
        return DISP_E_BADPARAMCOUNT;
    // Script numbers are doubles: a whole number in the 32-bit range is the
    // integer the method takes.
    const QVariant& value = rest[0];
    // Unlike the position, a zoom given as numeric text is refused.
    if (!IsNumber(value))
        return DISP_E_BADVARTYPE;
    const double zoom = value.toDouble();
    if (!std::isfinite(zoom) || std::floor(zoom) != zoom || zoom < -2147483648.0 || zoom > 2147483647.0)
        return DISP_E_BADVARTYPE;
    // Going through intptr_t extends the sign of a negative zoom to the full width, so narrowing
    // it back to 32 bits gives the same value.
    target.PostFromPage(UWM_WEBMAP_ZOOM, static_cast<WParam>(static_cast<intptr_t>(static_cast<int32_t>(zoom))));
    return S_OK;
}

} // namespace

uint32_t Register(WebMapHostTarget* target)
{
    Registry& registry = TheRegistry();
    const uint32_t number = registry.next++;
    registry.targets[number] = target;
    return number;
}

// Erasing a number that is not registered does nothing.
void Unregister(uint32_t number) { TheRegistry().targets.erase(number); }

// The pointer is borrowed and good only until that map is unregistered, so it should be looked up
// anew for each call.
WebMapHostTarget* Find(uint32_t number)
{
    const auto& targets = TheRegistry().targets;
    const auto it = targets.find(number);
    return it == targets.end() ? nullptr : it->second;
}

bool AnyRegistered() { return !TheRegistry().targets.empty(); }

int DispatchId(const QString& name)
{
    for (int i = 0; i < kMethodCount; ++i)
        if (name == QLatin1String(kNames[i]))
            return kFirstDispatchId + i;
    return -1;
}

HRESULT Invoke(int dispatchId, bool isMethod, const QVariantList& arguments)
{
    if (!isMethod)
        return DISP_E_TYPEMISMATCH;
    if (arguments.isEmpty())
        return DISP_E_BADPARAMCOUNT;
    uint64_t number = 0;
    if (!ToViewNumber(arguments.front(), number))
        return DISP_E_BADVARTYPE;
    // The range is tested before the number is narrowed; otherwise 4294967297 would become 1 and
    // reach a different map.
    WebMapHostTarget* target = number <= 0xFFFFFFFFu ? Find(static_cast<uint32_t>(number)) : nullptr;
    if (!target)
        return DISP_E_BADCALLEE;
    // The view number is dropped here, so the helpers count only the method's own arguments.
    const QVariantList rest = arguments.mid(1);
    switch (dispatchId - kFirstDispatchId) {
    case kSatellite: return PostObject(*target, rest, &MakeSatelliteId);
    case kSpiceBody: return PostObject(*target, rest, &MakeSPICEBodyId);
    case kObserver: return PostObject(*target, rest, &MakeObserverId);
    case kReset: target->PostFromPage(UWM_RESET_CURRENT_OBJECT, 0); return S_OK;
    case kSaveKml: return Save(*target, rest, false);
    case kSaveKmz: return Save(*target, rest, true);
    case kInfo: return Report(rest, &ReportInformation);
    case kWarning: return Report(rest, &ReportWarning);
    case kError: return Report(rest, &ReportError);
    case kReport: return ReportPosition(*target, rest);
    case kResetPosition:
        if (!rest.isEmpty())
            return DISP_E_BADPARAMCOUNT;
        target->PostFromPage(UWM_WEBMAP_CLEAR_POSITION, 0);
        return S_OK;
    case kReportZoom: return ReportZoom(*target, rest);
    case kLoaded:
        if (!rest.isEmpty())
            return DISP_E_BADPARAMCOUNT;
        target->PostFromPage(UWM_WEBMAP_LOADED, 0);
        return S_OK;
    // An id outside the table gets here only after the view number has passed, so with a dead view
    // the answer is DISP_E_BADCALLEE instead.
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT InvokeByName(const QString& name, const QVariantList& arguments)
{
    const int id = DispatchId(name);
    return id < 0 ? DISP_E_UNKNOWNNAME : Invoke(id, true, arguments);
}

} // namespace webmap_host

int WebMapHostObject::invoke(const QString& name, const QVariantList& arguments)
{
    // Script sees S_OK as 0 and the failure codes as negative numbers, because their top bit is
    // set.
    return static_cast<int>(webmap_host::InvokeByName(name, arguments));
}
