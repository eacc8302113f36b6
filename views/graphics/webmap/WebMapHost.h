#pragma once
// The page-to-host object: what the web map's page calls back, by method
// name, with the page's view number first. Each call answers an HRESULT
// (S_OK, DISP_E_BADPARAMCOUNT, DISP_E_BADVARTYPE, DISP_E_BADCALLEE, ...) and
// either posts a message to the web map of that number, writes a line to the
// message log or writes the KML or KMZ file the user chose. The page reaches
// it through QWebChannel (WebMapHostObject; webmap.js wraps it as the page's
// "external" object).
//
// The view numbers stand for window handles: each live web map registers
// itself under a number never given out before, so a page that outlives its
// view (or guesses) gets DISP_E_BADCALLEE. User-interface thread only.

#include "platform/com/Hresult.h"
#include "ui/PrivateMessages.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <string>

// The position the page reports under the pointer (UWM_WEBMAP_MOUSE_POSITION
// carries it inside the event); none for "report()" without arguments.
struct WebMapPointerPosition {
    bool present = false;
    double latitudeDeg = 0, longitudeDeg = 0;
};

// What the host needs of a web map.
class WebMapHostTarget {
public:
    virtual ~WebMapHostTarget() = default;
    virtual void PostFromPage(uint32_t message, WParam wParam, MessagePayload payload = {}) = 0;
    // The path the user chose in the view's last "Save Active View"; empty
    // before one. The page may write the KML or KMZ file only there.
    virtual std::string ChosenSavePath() const = 0;
};

namespace webmap_host {

// Registration of the live web maps (user-interface thread).
uint32_t Register(WebMapHostTarget* target);
void Unregister(uint32_t number);
WebMapHostTarget* Find(uint32_t number);
bool AnyRegistered();

// The method table: name (case counts) -> DISPID, -1 when unknown.
int DispatchId(const QString& name);
inline constexpr int kFirstDispatchId = 12345;

// One call: dispatchId of the table, isMethod false for a property access,
// arguments with the view number first.
HRESULT Invoke(int dispatchId, bool isMethod, const QVariantList& arguments);
// Invoke by name; an unknown name gives DISP_E_UNKNOWNNAME.
HRESULT InvokeByName(const QString& name, const QVariantList& arguments);

} // namespace webmap_host

// The object the page's channel carries ("host"). invoke answers the
// HRESULT as a signed number.
class WebMapHostObject : public QObject {
    Q_OBJECT
public:
    explicit WebMapHostObject(QObject* parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE int invoke(const QString& name, const QVariantList& arguments);
};
