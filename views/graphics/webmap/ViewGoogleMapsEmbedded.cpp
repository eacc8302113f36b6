/*
 * Shows a web map in a view by driving a page in a Qt WebEngine browser: updates go out as
 * JavaScript statements, and the page's calls come back through a web channel. The worker runs
 * Compute, which builds a batch of script from the committed settings; OnResult hands it to
 * RunScript, which also takes overlay changes, deletions and key moves, and FlushScript sends what
 * has gathered. RunScript drops statements until pageLoaded_ is set, so the first load signal
 * sends the stored overlays and asks for a recalculation. Keys, page reports and the property page
 * change the edited settings under the worker's group lock.
 */
#include "views/graphics/webmap/ViewGoogleMapsEmbedded.h"

#include "model/astro/Geometry.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/Formatting.h"
#include "model/core/Paths.h"
#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "ui/AppMessages.h"
#include "ui/AppText.h"
#include "ui/ColorButton.h"
#include "ui/CommandIds.h"
#include "ui/ControlIds.h"
#include "ui/MarkerShapes.h"
#include "views/framework/ViewCenterKinds.h"
#include "views/framework/ViewServices.h"
#include "views/framework/objects/ViewDrops.h"
#include "views/framework/output/ViewOutputCommands.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/webmap/ViewGoogleMapsEmbeddedPP.h"
#include "views/graphics/webmap/WebEngineSwitches.h"
#include "views/graphics/webmap/WebMapScript.h"
#include "views/graphics/webmap/WebMapTiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QResizeEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <optional>

namespace ws = webmap_script;

namespace {

// Our page answers to its own address (any query) and nothing else: links,
// dropped files and scripts cannot take the browser away from it.
class WebMapPage final : public QWebEnginePage {
public:
    // PageUrl puts the page number in the query, so the query is removed here and again from each
    // requested address; otherwise the two would have to agree on that number.
    WebMapPage(QWebEngineProfile* profile, const QUrl& page, QObject* parent)
        : QWebEnginePage(profile, parent), page_(page.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        // Frames inside the page are refused whatever their address, since isMainFrame is false
        // for them.
        return isMainFrame && url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment) == page_;
    }
    // A null page tells the browser that no window is opened for the request.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    // The page's own errors affect only the page.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    QUrl page_;
};

// Requests leave the program folder only for the tile source's host, and
// only while one is set; everything else remote is blocked.
class TileRequestGuard final : public QWebEngineUrlRequestInterceptor {
public:
    TileRequestGuard(std::optional<webmap_tiles::TileSource> source, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), source_(std::move(source))
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("file") || scheme == QLatin1String("qrc") || scheme == QLatin1String("data"))
            return;
        // The host is taken in its encoded ASCII form, so an international name is compared in one
        // spelling. The port is -1 when the address names none.
        const std::string host = url.host(QUrl::FullyEncoded).toStdString();
        // Without a source this is false at once, so an https request is blocked as well.
        const bool tile = source_ && webmap_tiles::IsTileRequest(*source_, scheme.toStdString(), host, url.port());
        info.block(!tile);
    }

private:
    const std::optional<webmap_tiles::TileSource> source_;
};

// BadText leaves the switch and shares the last return, which also answers a value outside the
// listed ones.
int TileRefusalText(webmap_tiles::TileRefusal refusal)
{
    switch (refusal) {
    case webmap_tiles::TileRefusal::NotHttps: return IDS_WEBMAP_TILES_NOT_HTTPS;
    case webmap_tiles::TileRefusal::NoPlaceholders: return IDS_WEBMAP_TILES_NO_PLACEHOLDERS;
    case webmap_tiles::TileRefusal::BadText: break;
    }
    return IDS_WEBMAP_TILES_BAD_TEXT;
}

// The tile source of the settings when it may be used; a refused one is
// reported and the map stays offline.
std::optional<webmap_tiles::TileSource> ConfiguredTileSource()
{
    const std::string configured = CurrentGraphicServices().WebMapTileSource();
    if (configured.empty())
        return std::nullopt;
    // Starts with a valid reason, so the message below has a text even if the parser sets none.
    webmap_tiles::TileRefusal refusal = webmap_tiles::TileRefusal::BadText;
    std::optional<webmap_tiles::TileSource> source = webmap_tiles::ParseTileTemplate(configured, &refusal);
    // The reason is put in by text replacement, not by a printf-style call, so a percent sign in
    // it has no effect.
    if (!source)
        ReportWarning(Text(IDS_WEBMAP_TILES_REFUSED)
                          .replace(QLatin1String("%s"), Text(TileRefusalText(refusal)))
                          .toStdString());
    return source;
}

// The sandbox needs a normal user: as root Chromium will not start with it.
// Remote debugging is never offered, whichever variable asks for it.
void PrepareWebEngineEnvironment()
{
    // The initialiser of a static runs once, even with several callers. It has to run before the
    // first WebEngine object, because Chromium takes its switches from the environment when it
    // starts.
    static const bool prepared = [] {
        qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
        if (qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")) {
            const std::string flags = webengine_switches::WithoutRemoteDebugging(
                qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").toStdString());
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(flags));
        }
        // A value that is already set stays; just an unset or empty variable is filled in, and
        // only for the root user.
        if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        return true;
    }();
    (void)prepared;
}

// The page's bridge: the channel's host object as window.external, one
// method per name of the host's table, each answering a promise of the
// HRESULT. Calls made before the channel is up wait for it.
QString BridgeScript(const std::optional<webmap_tiles::TileSource>& tiles)
{
    // Qt ships this script as a resource. It defines QWebChannel, which the code appended below
    // uses at once, so it has to come first.
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString script;
    if (channelScript.open(QIODevice::ReadOnly))
        script = QString::fromUtf8(channelScript.readAll());
    // Each name becomes a function that forwards its arguments as one array:
    // external.reportZoom(7) calls host.invoke("reportZoom", [7], resolve), and the promise
    // resolves with the reply. Before the channel answers, the call is put in waiting and run
    // later in the same order. The object is frozen and its property cannot be redefined, so
    // scripts of the page cannot swap the functions. A new host method needs its name in this list
    // to be callable from the page.
    script += QStringLiteral(R"JS(
(function () {
    var host = null, waiting = [];
    new QWebChannel(qt.webChannelTransport, function (channel) {
        host = channel.objects.host;
        waiting.forEach(function (go) { go(); });
        waiting = [];
    });
    function call(name, args) {
        return new Promise(function (resolve) {
            var go = function () { host.invoke(name, args, resolve); };
            if (host) go(); else waiting.push(go);
        });
    }
    var external = {};
    ["satellite", "spiceBody", "observer", "reset", "saveKML", "saveKMZ", "info", "warning", "error",
     "report", "resetPosition", "reportZoom", "loaded"].forEach(function (name) {
        external[name] = function () { return call(name, Array.prototype.slice.call(arguments)); };
    });
    Object.freeze(external);
    Object.defineProperty(window, "external", {value: external, writable: false, configurable: false});
})();
)JS");
    // The address stands between single quotes in the script, so it is escaped first; a quote in
    // it would otherwise end the string. With no source the property is not defined at all.
    if (tiles)
        script += QStringLiteral("Object.defineProperty(window, \"skyvaneTileSource\", {value: '%1', writable: false, "
                                 "configurable: false});\n")
                      .arg(QString::fromStdString(ws::EscapeJs(tiles->url)));
    return script;
}

// The result the worker hands over: one complete batch.
class WebMapBatchResult final : public ViewResult {
public:
    // Shared and constant, so copies of the result point to one text instead of duplicating the
    // batch.
    std::shared_ptr<const std::string> batch;
    std::shared_ptr<const ViewResult> WithoutRemoved() const override
    {
        // The batch is finished script and is not filtered by object. OnObjectRemoved tells the
        // page of a removal with a statement of its own.
        return std::make_shared<WebMapBatchResult>(*this);
    }
};

} // namespace

// ---- Availability and the factory --------------------------------------------------------

bool ViewGoogleMapsEmbedded::IsWebEngineAvailable()
{
    // The answer is worked out once and kept, so a helper program that appears or goes later is
    // not noticed. The environment is prepared first, as the check may come before any browser
    // exists.
    static const bool available = [] {
        PrepareWebEngineEnvironment();
        int parts[4] = {0, 0, 0, 0};
        const QByteArray version = QByteArray(qWebEngineChromiumVersion());
        if (version.isEmpty() ||
            std::sscanf(version.constData(), "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]) != 4 ||
            (parts[0] < 1 && parts[1] < 1 && parts[2] < 1 && parts[3] < 1))
            return false;
        // The variable takes precedence over the installed location, and the helper must be
        // executable, because the browser cannot render without that process.
        const QString helper = qEnvironmentVariableIsSet("QTWEBENGINEPROCESS_PATH")
                                   ? qEnvironmentVariable("QTWEBENGINEPROCESS_PATH")
                                   : QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
                                         QStringLiteral("/QtWebEngineProcess");
        return QFileInfo(helper).isExecutable();
    }();
    return available;
}

bool ViewGoogleMapsEmbedded::CreateView(const pugi::xml_node* element)
{
    // One web map may be open at a time; a second request fails here before anything is built.
    if (IsWebMapOpen() || !IsWebEngineAvailable())
        return false;
    return ViewBase::PlaceViewInFrame(new ViewGoogleMapsEmbedded(element));
}

ViewRegistrations WebMapViewRegistrations()
{
    ViewRegistrations views;
    // Three names lead to the same factory, so whichever name is asked for, the result is this
    // view.
    for (const char* name : {"ViewGoogleMapsEmbedded", "ViewGoogleEarthEmbedded", "ViewGoogleEarth"})
        views.push_back({name, 0, 0, &ViewGoogleMapsEmbedded::CreateView});
    return views;
}

// ---- The view -----------------------------------------------------------------------------

ViewGoogleMapsEmbedded::ViewGoogleMapsEmbedded(const pugi::xml_node* element, QWidget* parent)
    : ViewProjection(parent)
{
    SetCapabilities({.acceptsSatellites = true, .acceptsObservers = true, .acceptsBodies = true, .saves = true,
                     .savesAsText = true});
    SetViewId(kViewId);
    SetCenterKinds(center_kinds::kAny);
    ResolveDefaultCenter();
    SetHelpTopic(QStringLiteral("ViewsGoogleMapsEmbedded.htm"));
    editedSymbolSizes_ = {};
    // The outlines are turned into plain strings once, here, because Compute copies them on the
    // worker for each batch.
    for (int shape = 0; shape < int(svgPaths_.size()); ++shape)
        svgPaths_[size_t(shape)] = GetShapeSvgPath(shape).toStdString();
    // Must come before CreateBrowser, since PageUrl writes this number into the address that is
    // loaded.
    pageNumber_ = webmap_host::Register(this);
    ownPage_ = std::make_unique<ViewGoogleMapsEmbeddedPP>(this);
    AddSizeMeanings(*ownPage_, *this);
    if (element)
        LoadFromXml(*element);
    setFocusPolicy(Qt::StrongFocus);
    // Comes last: loading starts inside, and by then the settings from the element and the page
    // number are in place.
    CreateBrowser();
}

ViewGoogleMapsEmbedded::~ViewGoogleMapsEmbedded()
{
    // The worker builds batches from this class's members.
    HandOver().Worker().Stop();
    // The sheet goes before the view (its pages are the view's).
    Sheet().DestroyPropertySheet();
    webmap_host::Unregister(pageNumber_);
    if (dropTarget_)
        dropTarget_->Revoke();
    // The page goes before its profile.
    delete webView_;
    // The base class's destruction still follows, and the cleared pointer marks the browser as
    // gone for code that tests it.
    webView_ = nullptr;
}

QString ViewGoogleMapsEmbedded::GetTitlePrefix() const { return Text(IDS_VIEW_GOOGLE_MAPS_TITLE); }

bool ViewGoogleMapsEmbedded::ShowsSatellitesPageControl(int controlId) const
{
    // The track-style controls: the page draws every track solid.
    return controlId != control_id::kTrackStyle && controlId != control_id::kTrackForwardLine &&
           controlId != control_id::kTrackBackwardLine && controlId != control_id::kTrackStyleLabel;
}

std::vector<std::pair<QString, QString>> ViewGoogleMapsEmbedded::ExportFilter()
{
    return {{Text(IDS_WEBMAP_KML_FILES_FILTER), QStringLiteral("*.kml")},
            {Text(IDS_WEBMAP_KMZ_FILES_FILTER), QStringLiteral("*.kmz")},
            {Text(IDS_ALL_FILES_FILTER), QStringLiteral("*.*")}};
}

QUrl ViewGoogleMapsEmbedded::PageUrl() const
{
    // View number 3 loads ".../WebGL/GoogleMaps.html?3". The folder text is joined without a
    // separator, so ProgramFolder has to end with a slash.
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(ProgramFolder()) + QStringLiteral("WebGL/GoogleMaps.html"));
    url.setQuery(QString::number(pageNumber_));
    return url;
}

void ViewGoogleMapsEmbedded::CreateBrowser()
{
    // A view can exist without a browser: webView_ then stays null, and RunScript, FlushScript and
    // WatchBrowserWidget return early.
    if (!IsWebEngineAvailable())
        return;
    PrepareWebEngineEnvironment();
    // An off-the-record profile: nothing of the page is kept on disk.
    profile_ = new QWebEngineProfile(this);
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);

    // The profile became a child of this view first, and Qt deletes children in the order they
    // were added. That is why the destructor deletes webView_ itself instead of leaving it to the
    // parent.
    webView_ = new QWebEngineView(this);
    // The page belongs to webView_, so deleting the browser deletes the page too.
    auto* page = new WebMapPage(profile_, PageUrl(), webView_);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    // Remote content only from the tile source, when one is set.
    const std::optional<webmap_tiles::TileSource> tiles = ConfiguredTileSource();
    // Set before the load at the end of this method, so that the first request already passes the
    // guard.
    profile_->setUrlRequestInterceptor(new TileRequestGuard(tiles, profile_));
    // A page loaded from disk may not fetch remote content by default. The permission is given
    // just when a tile source exists, and the guard still limits which requests get out.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, tiles.has_value());
    // The page is a local file and needs this to read other files beside it.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // Without this a file dropped on the map would be taken as an address to open; drops are the
    // business of dropTarget_.
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);

    hostObject_ = new WebMapHostObject(this);
    channel_ = new QWebChannel(this);
    // The script of BridgeScript looks the object up as channel.objects.host, so the two names
    // must stay equal.
    channel_->registerObject(QStringLiteral("host"), hostObject_);
    page->setWebChannel(channel_);
    QWebEngineScript bridge;
    bridge.setName(QStringLiteral("skyvane-external"));
    bridge.setSourceCode(BridgeScript(tiles));
    // At document creation the bridge runs before the page's own scripts, which can then use
    // window.external from their first line.
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The main world is the one the page's scripts run in. In an isolated world they would not see
    // the objects that the bridge defines.
    bridge.setWorldId(QWebEngineScript::MainWorld);
    bridge.setRunsOnSubFrames(false);
    page->scripts().insert(bridge);

    webView_->setPage(page);
    // Turns off the browser's own menu; the signal connected below opens the view's menu, with the
    // point converted from the browser's coordinates to the view's.
    webView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(webView_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { ShowViewContextMenu(webView_->mapTo(this, point)); });
    // Two signals can report the loaded page, this one and UWM_WEBMAP_LOADED. exchange returns the
    // old value, so whichever comes first sends the overlays, once. The flag has to be set before
    // they are sent, as RunScript drops statements while it is false.
    connect(webView_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        WatchBrowserWidget();
        if (!ok || pageLoaded_.exchange(true))
            return;
        SendStoredOverlays();
        HandOver().Worker().RequestRecalc();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView_);

    dropTarget_ = new ViewDropTarget(this);
    dropTarget_->SetOwner(this);
    // The satellites, observers and bodies flags follow the view at each drag.
    dropTarget_->SetFollowsOwner(true);
    // Needed besides the filter on the render widget: child events, and drags which that widget
    // refused, arrive at the browser itself.
    webView_->installEventFilter(this);
    connect(webView_, &QWebEngineView::loadStarted, this, &ViewGoogleMapsEmbedded::WatchBrowserWidget);
    WatchBrowserWidget();
    // Last on purpose: the guard, the bridge, the drop target and the load handlers must all be
    // there before the page starts.
    webView_->load(PageUrl());
}

void ViewGoogleMapsEmbedded::WatchBrowserWidget()
{
    // The browser's render widget, its focus proxy, takes the keys and the
    // drops; it comes and goes with the page's renderer.
    QWidget* widget = webView_ ? webView_->focusProxy() : nullptr;
    // Called from several signals and events, so most calls may find the same widget again; going
    // on would register the drop target anew each time.
    if (!widget || widget == watchedChild_)
        return;
    widget->installEventFilter(this);
    watchedChild_ = widget;
    // Relies on dropTarget_ being set; CreateBrowser makes it before its first call of this
    // method. The target is released from the earlier widget before it is registered on the new
    // one.
    dropTarget_->Revoke();
    dropTarget_->Register(widget);
}

bool ViewGoogleMapsEmbedded::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == webView_ && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)) {
        // The event is not used up here; it goes on to the base class's filter like the others.
        WatchBrowserWidget();
    } else if (watched == webView_ && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                                       event->type() == QEvent::Drop)) {
        // A drag the render widget refused goes up past the browser's own
        // drop handling, which would take any data: the view answers.
        event->ignore();
        // True keeps the event from the browser's handlers, while ignore() above leaves it
        // unaccepted, so Qt offers it to the parent, which is this view.
        return true;
    } else if (event->type() == QEvent::KeyPress && (watched == watchedChild_ || watched == webView_)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The map's arrow keys are tried before the view's general keys. A key neither of them
        // wants goes on to the browser.
        if (HandleMapKey(key) || HandleViewKey(key))
            return true;
    }
    return ViewProjection::eventFilter(watched, event);
}

// Plain arrows move the centre and Shift with Up or Down changes the zoom by one level. True means
// the key is used up, false passes it to HandleViewKey.
bool ViewGoogleMapsEmbedded::HandleMapKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right)
        return false;
    if (event->modifiers().testFlag(Qt::ShiftModifier)) {
        if (key == Qt::Key_Left || key == Qt::Key_Right)
            return false;
        bool changed = false;
        {
            // The lock covers just the read and change of the level. The worker shares these
            // edited settings, so the limit test and the step must not be separated.
            std::lock_guard lock(HandOver().Worker().GroupLock());
            int& zoom = mapSettings_.edited.zoomLevel;
            if (key == Qt::Key_Up && zoom < kWebMapMaxZoom) {
                ++zoom;
                changed = true;
            } else if (key == Qt::Key_Down && zoom > kWebMapMinZoom) {
                --zoom;
                changed = true;
            }
        }
        // At either end of the range nothing changes and no recalculation is asked for, but the
        // key is still used up and does not reach the browser.
        if (changed) {
            RefreshZoomControl();
            HandOver().Worker().RequestRecalc();
        }
        return true;
    }
    // The steps are signed against the geographic direction of the key: Left passes +1 in
    // longitude, Up passes -1 in latitude, and the other axis gets 0.
    const double dLon = key == Qt::Key_Left ? 1.0 : key == Qt::Key_Right ? -1.0 : 0.0;
    const double dLat = key == Qt::Key_Up ? -1.0 : key == Qt::Key_Down ? 1.0 : 0.0;
    const double julianDate = Time().GetViewJulianDate();
    PanCenter(julianDate, dLon, dLat, false);
    GeodeticPosition position;
    bool known = false;
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        // Read back after the pan, since the centre may depend on the date and may have no
        // position; then the page is not moved.
        known = EditedCenter().GetPosition(julianDate, position, CenterSources());
    }
    if (known) {
        std::string statement;
        // Longitude is brought into the range of 180 degrees either side of zero, so 190 is sent
        // as -170.
        ws::AppendLookAt(statement, position.GetLatitudeDeg(), NormalizeDegrees180(position.GetLongitudeDeg()),
                         position.GetAltitude());
        // The page gets the new centre directly as its own statement, without waiting for a batch
        // from the worker.
        RunScript(statement);
    }
    return true;
}

void ViewGoogleMapsEmbedded::resizeEvent(QResizeEvent* event)
{
    // Compute takes the picture's size from here to scale the font and the symbols, so it has to
    // follow each resize.
    picture_.Resize(*event);
    ViewProjection::resizeEvent(event);
}

void ViewGoogleMapsEmbedded::RunScript(const std::string& statement)
{
    // Statements before the page has loaded would be lost with the document
    // being replaced; the overlays among them are sent when it has.
    if (statement.empty() || !webView_ || !pageLoaded_.load())
        return;
    // The list holds each accepted statement by itself, while the pending text below joins them.
    if (keepSent_)
        sentStatements_.push_back(statement);
    // Statements arrive without a terminator: "a" followed by "b" becomes "a;\nb;\n". Their order
    // is kept, which matters when a change and a deletion name the same object.
    pendingScript_ += statement;
    pendingScript_ += ";\n";
    // The first statement queues one flush and later ones merely add to the text. A burst of
    // changes in one event therefore costs a single call into the browser.
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(this, &ViewGoogleMapsEmbedded::FlushScript, Qt::QueuedConnection);
    }
}

void ViewGoogleMapsEmbedded::FlushScript()
{
    // Cleared before the early return; left set, it would keep RunScript from ever queueing
    // another flush.
    flushQueued_ = false;
    if (pendingScript_.empty() || !webView_)
        return;
    // Runs asynchronously and takes no result, so the pending text can be cleared right away.
    webView_->page()->runJavaScript(QString::fromStdString(pendingScript_));
    pendingScript_.clear();
}

// ---- Settings --------------------------------------------------------------------------------

WebMapSettings ViewGoogleMapsEmbedded::EditedMapSettings() const
{
    return mapSettings_.Edited();
}

void ViewGoogleMapsEmbedded::SetEditedMapSettings(const WebMapSettings& settings)
{
    mapSettings_.SetEdited(settings);
}

void ViewGoogleMapsEmbedded::CommitEditedSettings()
{
    // One lock spans the base's settings, the map's and the symbol sizes. Compute reads them under
    // the same lock and so cannot see half of a commit.
    std::lock_guard lock(HandOver().SettingsLock());
    ViewProjection::CommitEditedSettings();
    mapSettings_.Commit();
    CommitSymbolSizes();
}

void ViewGoogleMapsEmbedded::SaveToXml(pugi::xml_node& parent)
{
    pugi::xml_node element = parent.append_child(kElement);
    SaveBaseElements(element);
}

void ViewGoogleMapsEmbedded::SaveProperties(pugi::xml_node& properties)
{
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        // The edited values are saved, including changes that are not committed yet.
        SaveWebMapSettings(mapSettings_.edited, properties);
    }
    SaveProjectionProperties(properties);
}

void ViewGoogleMapsEmbedded::LoadProperties(const pugi::xml_node& properties)
{
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        // Fills the edited settings; Compute reads the committed ones, so a loaded value has no
        // effect on the map before a commit.
        LoadWebMapSettings(mapSettings_.edited, properties);
    }
    LoadProjectionProperties(properties);
}

// ---- The own page -------------------------------------------------------------------------------

namespace {

using PP = ViewGoogleMapsEmbeddedPP;

// The check boxes and colour buttons of the page and their settings.
struct Toggle {
    // Pairs a control with a member of the settings. InitPropertyPage and ApplyPropertyPage walk
    // the same table in opposite directions, so a new check box needs one row here and no code in
    // either.
    int id;
    bool WebMapSettings::*flag;
};
constexpr Toggle kToggles[] = {
    {PP::kGridId, &WebMapSettings::showGrid},         {PP::kBoundariesId, &WebMapSettings::showBoundaries},
    {PP::kInternalId, &WebMapSettings::showInternalBoundaries}, {PP::kTerminatorId, &WebMapSettings::showTerminator},
    {PP::kFillLandId, &WebMapSettings::fillLand},     {PP::kFillSeasId, &WebMapSettings::fillSeas},
};
struct Swatch {
    int id;
    uint32_t WebMapSettings::*color;
};
// Internal boundaries have a check box above but no row here, as no colour of their own is edited
// on this page.
constexpr Swatch kSwatches[] = {
    {PP::kGridColorId, &WebMapSettings::gridColor},       {PP::kBoundariesColorId, &WebMapSettings::boundariesColor},
    {PP::kTerminatorColorId, &WebMapSettings::terminatorColor}, {PP::kLandColorId, &WebMapSettings::landColor},
    {PP::kSeasColorId, &WebMapSettings::seasColor},
};

} // namespace

void ViewGoogleMapsEmbedded::InitPropertyPage(ViewPropertyPage& page)
{
    // Other pages of the sheet skip this block and are filled by the base class alone.
    if (&page == ownPage_.get()) {
        const WebMapSettings settings = EditedMapSettings();
        page.WhileUpdating([&] {
            for (const Toggle& t : kToggles)
                page.Control<QCheckBox>(t.id)->setChecked(settings.*t.flag);
            for (const Swatch& s : kSwatches)
                page.Control<ColorButton>(s.id)->SetColor(settings.*s.color);
            // The fills' colours go with their boxes; the night side's is set
            // once, as the page is filled.
            page.Control<QWidget>(PP::kLandColorId)->setEnabled(settings.fillLand);
            page.Control<QWidget>(PP::kSeasColorId)->setEnabled(settings.fillSeas);
            page.Control<QWidget>(PP::kTerminatorColorId)->setEnabled(settings.showTerminator);
            auto* type = page.Control<QComboBox>(PP::kMapTypeId);
            // findText gives -1 for a map type the box does not offer, as a saved file may hold;
            // the box then keeps its selection.
            if (const int index = type->findText(QString::fromStdString(settings.mapType)); index >= 0)
                type->setCurrentIndex(index);
            page.Control<QSpinBox>(PP::kZoomId)->setValue(settings.zoomLevel);
            const SymbolSizeOffsets sizes = EditedSymbolSizes();
            page.Control<QLineEdit>(PP::kSatelliteSizeId)->setText(QString::number(sizes.satelliteSymbolSize));
            page.Control<QLineEdit>(PP::kObserverSizeId)->setText(QString::number(sizes.observerSymbolSize));
        });
        page.WhileUpdating([this] { RefreshCenterControls(); });
        RefreshFontControls();
        Time().RefreshTimeOffsetControls();
    }
    ViewProjection::InitPropertyPage(page);
}

bool ViewGoogleMapsEmbedded::ApplyPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get()) {
        {
            // The controls are copied in one locked block, so the worker's side cannot meet a
            // mixture of old and new values.
            std::lock_guard lock(HandOver().Worker().GroupLock());
            WebMapSettings& settings = mapSettings_.edited;
            for (const Toggle& t : kToggles)
                settings.*t.flag = page.Control<QCheckBox>(t.id)->isChecked();
            for (const Swatch& s : kSwatches)
                settings.*s.color = page.Control<ColorButton>(s.id)->GetColor();
            const auto* type = page.Control<QComboBox>(PP::kMapTypeId);
            // With nothing selected the index is -1 and the earlier map type stays, instead of
            // being replaced by an empty text.
            if (type->currentIndex() >= 0)
                settings.mapType = type->currentText().toStdString();
            settings.zoomLevel = page.Control<QSpinBox>(PP::kZoomId)->value();
        }
        ReadSymbolSizeControls();
        // Stops at the first group that cannot be read and reports failure. The values stored
        // above remain in the edited settings, but the base class's part is not reached.
        if (!ReadFontControls() || !ReadCenterControls() || !Time().ReadTimeOffsetControls())
            return false;
    }
    return ViewProjection::ApplyPropertyPage(page);
}

void ViewGoogleMapsEmbedded::RefreshZoomControl()
{
    // The zoom can change by key or by page report when there is no page or no such control, so
    // both cases are tested.
    auto* zoom = ownPage_ ? ownPage_->Control<QSpinBox>(PP::kZoomId) : nullptr;
    if (!zoom)
        return;
    const int wanted = EditedMapSettings().zoomLevel;
    // Writes to the control only on a difference, so an equal value does not disturb what the user
    // is doing in it.
    if (zoom->value() != wanted)
        ownPage_->WhileUpdating([&] { zoom->setValue(wanted); });
}

// ---- The update cycle -------------------------------------------------------------------------

std::shared_ptr<const ViewResult> ViewGoogleMapsEmbedded::Compute(const ViewObjectSnapshot& snapshot)
{
    // Until the page is there, nothing is built: the first batch must find
    // the page's functions.
    if (!pageLoaded_.load())
        return nullptr;
    WebMapUpdateInputs inputs;
    FontSettings font;
    SymbolSizeOffsets sizes;
    {
        // Everything that a commit can change is copied in one locked block. The slow work below
        // then runs on the copies, and the user interface does not wait for it.
        std::lock_guard lock(HandOver().SettingsLock());
        inputs.settings = mapSettings_.committed;
        inputs.julianDate = Time().ViewJulianDate();
        const GeodeticPosition center = CenterPosition();
        inputs.centerLatitudeDeg = center.GetLatitudeDeg();
        inputs.centerLongitudeDeg = center.GetLongitudeDeg();
        font = CommittedFont();
        sizes = CommittedSymbolSizes();
    }
    const QRect rect = picture_.ClientRect();
    inputs.fontSize = GetScaledFontSize(rect);
    inputs.fontBold = font.bold;
    inputs.fontItalic = font.italic;
    inputs.fontName = font.faceName.toStdString();
    // The edited sizes are scaled with the width of the picture, so the symbols in the batch
    // depend on the view's size as well as on the settings.
    inputs.satelliteSymbolSize = ScaleSymbolSize(sizes.satelliteSymbolSize, rect.width());
    inputs.observerSymbolSize = ScaleSymbolSize(sizes.observerSymbolSize, rect.width());
    GraphicServices& graphics = CurrentGraphicServices();
    inputs.gridAlpha = graphics.GetAlphaBlend(AlphaBlend::LongLatGrid);
    inputs.terminatorAlpha = graphics.GetAlphaBlend(AlphaBlend::Terminator);
    inputs.footprintAlpha = graphics.GetAlphaBlend(AlphaBlend::Footprints);
    inputs.refraction = CurrentViewServices().RefractionCorrection();
    // The Sun's place is optional: without a catalogue, a Sun or a position for the date, sunKnown
    // keeps its default and the rest of the batch is still built.
    if (SPICEBodyCatalog* bodies = CurrentViewServices().Bodies()) {
        GeodeticPosition sun;
        if (SPICEBodySun* body = bodies->GetSun(); body && body->GetGeodeticPosition(inputs.julianDate, sun)) {
            inputs.sunLatitudeDeg = sun.GetLatitudeDeg();
            inputs.sunLongitudeDeg = sun.GetLongitudeDeg();
            // NaN or infinity counts as an unknown position, so that it does not enter the page's
            // script.
            inputs.sunKnown = std::isfinite(inputs.sunLatitudeDeg) && std::isfinite(inputs.sunLongitudeDeg);
        }
    }
    inputs.svgPaths = svgPaths_;
    // sent_ is passed from one call to the next, and the callback lets a long build see that the
    // worker is to stop, as it is when the destructor waits for it.
    std::string batch =
        BuildWebMapUpdate(snapshot, inputs, sent_, [this] { return HandOver().Worker().StopRequested(); });
    // No script means no result, so no empty batch is handed over.
    if (batch.empty())
        return nullptr;
    auto result = std::make_shared<WebMapBatchResult>();
    result->julianDate = inputs.julianDate;
    result->batch = std::make_shared<const std::string>(std::move(batch));
    return result;
}

void ViewGoogleMapsEmbedded::OnResult()
{
    // The cast gives null both when there is no result and when it is of another kind.
    const auto result = std::dynamic_pointer_cast<const WebMapBatchResult>(HandOver().CurrentResult());
    if (!result || !result->batch)
        return;
    // Stored before sending, so LastBatch returns the text even when RunScript drops it.
    lastBatch_ = *result->batch;
    RunScript(lastBatch_);
}

std::string ViewGoogleMapsEmbedded::LastBatch() const { return lastBatch_; }

// ---- Page reports, removals, saving -------------------------------------------------------------

void ViewGoogleMapsEmbedded::PostFromPage(uint32_t message, WParam wParam, MessagePayload payload)
{
    // A call from the page becomes a message to the view, so the handling sits in OnPrivateMessage
    // and not inside the channel's call.
    HandOver().Target()->Post(message, wParam, 0, std::move(payload));
}

bool ViewGoogleMapsEmbedded::OnPrivateMessage(PrivateMessageEvent& message)
{
    switch (message.Message()) {
    case UWM_WEBMAP_MOUSE_POSITION: {
        // A message without the expected payload is used up without touching the status text.
        const WebMapPointerPosition* position = message.PayloadAs<WebMapPointerPosition>();
        if (!position)
            return true;
        // Shown while the pointer is reported as not being on the map; a known position replaces
        // it with longitude first, then latitude.
        QString text = QStringLiteral("- -");
        if (position->present) {
            std::string longitude, latitude;
            FormatLongitude(position->longitudeDeg, longitude, 1, true);
            FormatLatitude(position->latitudeDeg, latitude, 1, true);
            text = QStringLiteral("%1 %2").arg(QString::fromStdString(longitude), QString::fromStdString(latitude));
        }
        CurrentGraphicServices().SetStatusText(text);
        return true;
    }
    case UWM_WEBMAP_CLEAR_POSITION: CurrentGraphicServices().SetStatusText(QString()); return true;
    case UWM_WEBMAP_ZOOM: {
        // The page's own zoom, held to the range the page was given.
        const auto zoom = static_cast<int>(static_cast<intptr_t>(message.GetWParam()));
        {
            // Stored without asking for a recalculation, because the page already shows this zoom.
            // Storing it keeps the next Shift+Up or Shift+Down counting from what the user sees.
            std::lock_guard lock(HandOver().Worker().GroupLock());
            mapSettings_.edited.zoomLevel = std::clamp(zoom, kWebMapMinZoom, kWebMapMaxZoom);
        }
        RefreshZoomControl();
        return true;
    }
    case UWM_WEBMAP_LOADED:
        // The counterpart of the loadFinished handler: if that one came first, the overlays are
        // already sent and are not sent twice.
        if (!pageLoaded_.exchange(true))
            SendStoredOverlays();
        HandOver().Worker().RequestRecalc();
        return true;
    default: return ViewProjection::OnPrivateMessage(message);
    }
}

void ViewGoogleMapsEmbedded::OnObjectRemoved(ObjectId id)
{
    // An id that is neither a satellite's nor an observer's is treated as a body's.
    const char* function = IsSatelliteId(id) ? "deleteSatellite"
                           : IsObserverId(id) ? "deleteObserver"
                                              : "deleteSPICEBody";
    std::string statement;
    ws::AppendDeleteObject(statement, function, GetIdIndex(id));
    // The page needs its own deletion because it keeps what earlier batches drew. Before the page
    // has loaded the statement is dropped, and there is nothing drawn to delete.
    RunScript(statement);
    ViewProjection::OnObjectRemoved(id);
}

bool ViewGoogleMapsEmbedded::OnCommand(int commandId)
{
    if (commandId == command_id::kSaveView) {
        const QString path = CurrentViewExportDialogs().ChooseSaveFile(ExportFilter(), 0);
        // An empty path means that the dialog was cancelled; the command still counts as handled.
        if (path.isEmpty())
            return true;
        chosenSavePath_ = path.toStdString();
        StartSave();
        return true;
    }
    return ViewProjection::OnCommand(commandId);
}

void ViewGoogleMapsEmbedded::StartSave()
{
    // A save started through the base's dialog chose its path there.
    if (chosenSavePath_.empty() && !Output().ExportPath().isEmpty())
        chosenSavePath_ = Output().ExportPath().toStdString();
    // The view writes no file here. The path goes to the page, whose bridge offers saveKML and
    // saveKMZ for the way back.
    if (!chosenSavePath_.empty())
        RunScript(ws::SaveStatement(chosenSavePath_));
}

// ---- Overlays ---------------------------------------------------------------------------------------

const std::string& ViewGoogleMapsEmbedded::ShapePath(int shape) const
{
    // The method returns a reference, so the empty answer for an unknown shape must outlive the
    // call; a local string would not.
    static const std::string kNone;
    return shape >= 0 && shape < int(svgPaths_.size()) ? svgPaths_[size_t(shape)] : kNone;
}

bool ViewGoogleMapsEmbedded::OnSymbolChanged(const std::string& name, const SymbolExtra& symbol)
{
    RunScript(ws::SymbolStatement(name, symbol, ShapePath(symbol.shape)));
    return true;
}

bool ViewGoogleMapsEmbedded::OnLineChanged(const std::string& name, const LineExtra& line)
{
    const std::string statement = ws::LineStatement(name, line);
    // A line that yields no statement is reported as not handled, unlike symbols and texts, which
    // always return true.
    if (statement.empty())
        return false;
    RunScript(statement);
    return true;
}

bool ViewGoogleMapsEmbedded::OnTextChanged(const std::string& name, const TextExtra& text)
{
    RunScript(ws::TextStatement(name, text));
    return true;
}

void ViewGoogleMapsEmbedded::OnAllSymbolsDeleted() { RunScript("deleteAllSymbols()"); }

void ViewGoogleMapsEmbedded::OnAllLinesDeleted() { RunScript("deleteAllLines()"); }

void ViewGoogleMapsEmbedded::OnAllTextsDeleted() { RunScript("deleteAllTexts()"); }

void ViewGoogleMapsEmbedded::OnSymbolDeleted(const std::string& name)
{
    RunScript(ws::DeleteOverlayStatement("deleteSymbol", name));
}

void ViewGoogleMapsEmbedded::OnLineDeleted(const std::string& name)
{
    RunScript(ws::DeleteOverlayStatement("deleteLine", name));
}

void ViewGoogleMapsEmbedded::OnTextDeleted(const std::string& name)
{
    RunScript(ws::DeleteOverlayStatement("deleteText", name));
}

// Repeats the overlays that were set while RunScript was still dropping statements, so it has to
// be called after pageLoaded_ is set. A line without a statement needs no test here, because
// RunScript ignores empty text.
void ViewGoogleMapsEmbedded::SendStoredOverlays()
{
    Overlays().Symbols().ForEach([this](const std::string& name, const SymbolExtra& symbol) {
        RunScript(ws::SymbolStatement(name, symbol, ShapePath(symbol.shape)));
    });
    Overlays().Lines().ForEach(
        [this](const std::string& name, const LineExtra& line) { RunScript(ws::LineStatement(name, line)); });
    Overlays().Texts().ForEach(
        [this](const std::string& name, const TextExtra& text) { RunScript(ws::TextStatement(name, text)); });
}
