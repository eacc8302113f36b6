// The web map on a real QWebEngineView with the generated page, offline:
// its batches reach the page's markers, the page's host object calls come
// back as the view's messages, "Save Active View" runs the page's save, the
// keys zoom and pan, documents open one map only, and drops follow the view.

#include "view_base_support.h"
#include "webmap_test_support.h"

#include "model/astro/GeodeticPosition.h"
#include "model/core/Notifications.h"
#include "model/instances/ClipboardFormats.h"
#include "model/observers/Observer.h"
#include "ui/CenterForm.h"
#include "ui/ClipboardMime.h"
#include "views/framework/output/ViewOutputCommands.h"
#include "views/graphics/GraphicServices.h"
#include "tests/paths/TestPaths.h"
#include "ui/ColorButton.h"
#include "views/graphics/webmap/ViewGoogleMapsEmbedded.h"
#include "views/graphics/webmap/ViewGoogleMapsEmbeddedPP.h"
#include "tests/ui/accessible_names.h"

#include <QApplication>
#include <QBuffer>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineSettings>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTest>
#include <QDropEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QMimeData>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numbers>

using namespace viewtest;
using namespace webmaptest;

namespace {

// The status text the view shows, and the tile source of the settings.
class StatusServices final : public GraphicServices {
public:
    void SetStatusText(const QString& text) override { status = text; }
    std::string WebMapTileSource() const override { return tileSource; }
    QString status = QStringLiteral("(none)");
    std::string tileSource;
};

// A tile server on 127.0.0.1: every request gets one 256-pixel tile of a
// single colour; the paths asked are kept.
class FakeTileServer final : public QObject {
public:
    explicit FakeTileServer(QRgb color)
    {
        QImage tile(256, 256, QImage::Format_RGB32);
        tile.fill(color);
        QBuffer buffer(&png_);
        buffer.open(QIODevice::WriteOnly);
        tile.save(&buffer, "PNG");
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    if (!request->contains("\r\n\r\n"))
                        return;
                    paths.push_back(QString::fromLatin1(request->split(' ').value(1)));
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nAccess-Control-Allow-Origin: *\r\n"
                                  "Connection: close\r\nContent-Length: " +
                                  QByteArray::number(png_.size()) + "\r\n\r\n" + png_);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 Port() const { return server_.serverPort(); }
    std::string Template() const
    {
        return "http://127.0.0.1:" + std::to_string(Port()) + "/{z}/{x}/{y}.png";
    }
    std::vector<QString> paths;

private:
    QTcpServer server_;
    QByteArray png_;
};

// The save dialog answers a fixed path.
class FixedSaveDialogs final : public ViewExportDialogs {
public:
    QString ChooseSaveFile(const std::vector<std::pair<QString, QString>>& types, int) override
    {
        offered = types;
        return path;
    }
    QString path;
    std::vector<std::pair<QString, QString>> offered;
};

// The warnings reported.
class RecordingSink final : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        if (notification.message == UWM_LOG_MESSAGE &&
            notification.lParam == static_cast<int64_t>(MessageSeverity::Warning))
            texts.push_back(notification.text);
    }
    std::vector<std::string> texts;
};

// A web map without an observers page: observer drops are refused.
class MapWithoutObservers final : public ViewGoogleMapsEmbedded {
public:
    MapWithoutObservers()
    {
        ViewCapabilities capabilities = Capabilities();
        capabilities.observersPage = false;
        SetCapabilities(capabilities);
    }
};

class WebMapViewTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        SetGraphicServices(&graphics_);
        ASSERT_TRUE(ViewGoogleMapsEmbedded::IsWebEngineAvailable());
        iss_ = AddIss(services_.satellites);
        ASSERT_NE(iss_, nullptr);
    }
    void TearDown() override
    {
        SetViewExportDialogs(nullptr);
        ViewFixture::TearDown();
        SetGraphicServices(nullptr);
    }

    template <class View = ViewGoogleMapsEmbedded>
    View* OpenMap(View* view = nullptr)
    {
        if (!view)
            view = new View();
        view->KeepSentStatements(true);
        view->Time().SetPaused(true, kIssEpochJd);
        workspace_->CreateViewFrame(view, false, QStringLiteral("Web map"));
        view->parentWidget()->resize(800, 600);
        Drain();
        EXPECT_TRUE(PumpUntil([&] { return view->PageLoaded() && !view->LastBatch().empty(); }, 60000))
            << "the page never loaded";
        return view;
    }
    // One web map at a time: the next one opens once this one is gone.
    static void CloseAndWait(ViewGoogleMapsEmbedded* view)
    {
        QPointer<ViewGoogleMapsEmbedded> alive = view;
        view->parentWidget()->close();
        EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    }
    static void Add(ViewGoogleMapsEmbedded* view, uint32_t number, Satellite* satellite, SatelliteInstance* style)
    {
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            view->GetSatelliteGroup().AddSatelliteWithStyle(number, satellite, style);
        }
        view->HandOver().Worker().RequestRecalc();
    }
    // The batches built from now until one that surely saw the present
    // state (one already under way may carry the state before a change, the
    // one after it cannot), joined.
    static std::string NextBatch(ViewGoogleMapsEmbedded* view)
    {
        const size_t start = view->SentStatements().size();
        const auto batchesSince = [view](size_t from) {
            const auto& sent = view->SentStatements();
            return std::count_if(sent.begin() + std::ptrdiff_t(from), sent.end(),
                                 [](const std::string& s) { return s.ends_with("commandEnd();"); });
        };
        for (int round = 0; round < 2; ++round) {
            const size_t before = view->SentStatements().size();
            view->HandOver().Worker().RequestRecalc();
            EXPECT_TRUE(PumpUntil([&] { return batchesSince(before) > 0; }));
        }
        std::string batches;
        const auto& sent = view->SentStatements();
        for (size_t i = start; i < sent.size(); ++i)
            if (sent[i].ends_with("commandEnd();"))
                batches += sent[i];
        return batches;
    }
    // A script's value in the page, waited for.
    static QVariant RunJs(ViewGoogleMapsEmbedded* view, const QString& script)
    {
        auto state = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
        view->WebView()->page()->runJavaScript(script, [state](const QVariant& value) {
            state->first = true;
            state->second = value;
        });
        EXPECT_TRUE(PumpUntil([&] { return state->first; })) << script.toStdString();
        return state->second;
    }
    // A host call made by page script: its result code.
    static int CallFromPage(ViewGoogleMapsEmbedded* view, const QString& call)
    {
        RunJs(view, QStringLiteral("window.__result = undefined; Promise.resolve(%1).then(function (r) { "
                                   "window.__result = r; });")
                        .arg(call));
        QVariant result;
        EXPECT_TRUE(PumpUntil([&] {
            result = RunJs(view, QStringLiteral("window.__result === undefined ? null : window.__result"));
            return !result.isNull();
        }))
            << call.toStdString();
        return result.toInt();
    }
    static QJsonObject PageState(ViewGoogleMapsEmbedded* view)
    {
        return QJsonDocument::fromJson(RunJs(view, QStringLiteral("skyvaneState()")).toString().toUtf8()).object();
    }
    // The page composites on its own schedule after a batch, later on a
    // loaded machine: grabs the view until the picture shows what shown()
    // looks for, or the limit passes; the last picture either way.
    static QImage GrabWhenShown(ViewGoogleMapsEmbedded* view, const std::function<bool(const QImage&)>& shown)
    {
        QImage image;
        QElapsedTimer clock;
        clock.start();
        do {
            Drain();
            image = view->WebView()->grab().toImage();
            if (shown(image))
                break;
            QThread::msleep(20);
        } while (clock.elapsed() < 20000);
        return image;
    }
    // Waits until the page drew the batch count given.
    static void WaitForBatches(ViewGoogleMapsEmbedded* view, int count)
    {
        EXPECT_TRUE(PumpUntil([&] { return PageState(view)["batches"].toInt() >= count; }, 20000));
    }

    // A drag of the data entering the widget at its middle and dropped
    // there; true when the drag was answered with the copy action.
    static bool DragAndDrop(QWidget* target, const QMimeData* mime)
    {
        const QPoint point = target->rect().center();
        QDragEnterEvent enter(point, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        const bool entered = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
        QDropEvent drop(QPointF(point), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        Drain();
        return entered;
    }

    // Whether the page's local content may reach remote addresses.
    static bool RemoteAccess(ViewGoogleMapsEmbedded* view)
    {
        return view->WebView()->page()->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls);
    }

    // Land green, seas blue, no grid or night side, at the zoom given.
    static void SetPlainMap(ViewGoogleMapsEmbedded* view, int zoom)
    {
        WebMapSettings settings = view->EditedMapSettings();
        settings.fillLand = true;
        settings.landColor = 0x00C000; // green
        settings.fillSeas = true;
        settings.seasColor = 0xC00000; // blue
        settings.showGrid = false;
        settings.showTerminator = false;
        settings.zoomLevel = zoom;
        view->SetEditedMapSettings(settings);
    }

    StatusServices graphics_;
    Satellite* iss_ = nullptr;
};

// Web Mercator pixel of a position at zoom z, relative to the map's centre.
QPointF MercatorOffset(double latDeg, double lonDeg, double centerLatDeg, double centerLonDeg, int zoom)
{
    const auto project = [zoom](double lat, double lon) {
        const double scale = 256.0 * std::pow(2.0, zoom);
        const double s = std::sin(lat * std::numbers::pi / 180);
        return QPointF((lon + 180) / 360 * scale, (0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi)) * scale);
    };
    return project(latDeg, lonDeg) - project(centerLatDeg, centerLonDeg);
}

} // namespace

TEST_F(WebMapViewTest, BatchesPlaceTheMarkersWhereTheEngineHasThem)
{
    auto* view = OpenMap();
    EXPECT_EQ(view->ViewId(), 18);
    EXPECT_EQ(view->PageUrl().query(), QString::number(view->PageNumber()));
    EXPECT_TRUE(view->PageUrl().isLocalFile());
    EXPECT_TRUE(view->SentStatements().front().starts_with("setMinMaxZoomLevel(0, 12);setLookAt("))
        << view->SentStatements().front();

    const CSharedPtr<SatelliteInstance> style = MakeStyle({});
    Add(view, 25544, iss_, style.Get());
    Add(view, 5, Find(5), style.Get());
    const std::string batch = NextBatch(view);
    EXPECT_NE(batch.find("updateSatellite('25544', "), std::string::npos) << batch;
    WaitForBatches(view, 2);
    const QJsonObject objects = PageState(view)["objects"].toObject();
    for (uint32_t number : {25544u, 5u}) {
        const QJsonObject marker = objects[QStringLiteral("S%1").arg(number)].toObject();
        ASSERT_FALSE(marker.isEmpty()) << number;
        GeodeticPosition position;
        ASSERT_TRUE(services_.satellites.GetRegistry() && Find(number)->GetGeodeticPosition(kIssEpochJd, position));
        EXPECT_NEAR(marker["lat"].toDouble(), position.GetLatitudeDeg(), 1e-5) << number;
        EXPECT_NEAR(marker["lon"].toDouble(), position.GetLongitudeDeg(), 1e-5) << number;
    }
}

TEST_F(WebMapViewTest, MarkerColourAndOfflineBaseMap)
{
    auto* view = OpenMap();
    SetPlainMap(view, 1); // the whole world in the window
    StyleOptions options;
    options.color = 0x1010F0; // red marker, shape 5 (X) through its centre
    const CSharedPtr<SatelliteInstance> style = MakeStyle(options);
    Add(view, 25544, iss_, style.Get());
    NextBatch(view);
    WaitForBatches(view, 2);

    const QJsonObject state = PageState(view);
    const QJsonObject center = state["center"].toObject();
    const int zoom = state["zoom"].toInt();
    ASSERT_EQ(zoom, 1);
    GeodeticPosition position;
    ASSERT_TRUE(iss_->GetGeodeticPosition(kIssEpochJd, position));
    const auto pixelAt = [&](const QImage& image, double lat, double lon) {
        const QPointF middle(image.width() / 2.0, image.height() / 2.0);
        return middle + MercatorOffset(lat, lon, center["lat"].toDouble(), center["lng"].toDouble(), zoom);
    };
    // Offline: the Sahara is land, (0, 0) in the Gulf of Guinea is sea.
    const auto land = [&](const QImage& image) {
        return image.pixel(pixelAt(image, 23, 12).toPoint()) & 0xFFFFFF;
    };
    const auto sea = [&](const QImage& image) { return image.pixel(pixelAt(image, 0, 0).toPoint()) & 0xFFFFFF; };
    const auto markerShown = [&](const QImage& image) {
        const QPointF marker = pixelAt(image, position.GetLatitudeDeg(), position.GetLongitudeDeg());
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb c = image.pixel(int(std::floor(marker.x())) + dx, int(std::floor(marker.y())) + dy);
                if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60)
                    return true;
            }
        return false;
    };
    const QImage image = GrabWhenShown(view, [&](const QImage& image) {
        return land(image) == 0x00C000u && sea(image) == 0x0000C0u && markerShown(image);
    });
    EXPECT_EQ(land(image), 0x00C000u) << "land colour at the Sahara";
    EXPECT_EQ(sea(image), 0x0000C0u) << "sea colour at (0, 0)";
    const QPointF marker = pixelAt(image, position.GetLatitudeDeg(), position.GetLongitudeDeg());
    EXPECT_TRUE(markerShown(image)) << "no marker colour within 1 pixel of " << marker.x() << ", " << marker.y();
}

TEST_F(WebMapViewTest, HostObjectFromPageScript)
{
    auto* view = OpenMap();
    const QString n = QString::number(view->PageNumber());
    EXPECT_EQ(CallFromPage(view, QStringLiteral("external.satellite(%1, 'S25544')").arg(n)), 0);
    EXPECT_TRUE(PumpUntil([&] { return view->Objects().CurrentObjectId() == MakeSatelliteId(25544); }));
    EXPECT_EQ(CallFromPage(view, QStringLiteral("external.satellite(%1, 'S')").arg(n)), int(DISP_E_BADVARTYPE));
    EXPECT_EQ(CallFromPage(view, QStringLiteral("external.satellite(%1, 25544)").arg(n)), int(DISP_E_BADVARTYPE));
    EXPECT_EQ(CallFromPage(view, QStringLiteral("external.satellite(%1)").arg(n)), int(DISP_E_BADPARAMCOUNT));
    EXPECT_EQ(CallFromPage(view, QStringLiteral("external.satellite(%1 + 99, 'S1')").arg(n)), int(DISP_E_BADCALLEE));
    EXPECT_EQ(CallFromPage(view, QStringLiteral("external.report(NaN, 1, 2)")), int(DISP_E_BADVARTYPE));
    EXPECT_EQ(CallFromPage(view, QStringLiteral("external.satellite(%1, 'S'.repeat(5000000))").arg(n)),
              int(DISP_E_BADVARTYPE));

    EXPECT_EQ(CallFromPage(view, QStringLiteral("external.report(%1, 370.5, -725.0)").arg(n)), 0);
    EXPECT_TRUE(PumpUntil([&] { return graphics_.status == QString::fromUtf8("5\u00B000' W 10\u00B030' N"); }))
        << graphics_.status.toStdString();
    EXPECT_EQ(CallFromPage(view, QStringLiteral("external.report(%1)").arg(n)), 0);
    EXPECT_TRUE(PumpUntil([&] { return graphics_.status == QStringLiteral("- -"); }));
    EXPECT_EQ(CallFromPage(view, QStringLiteral("external.report(%1, NaN, 1)").arg(n)), 0);
    Drain();
    EXPECT_EQ(graphics_.status, QStringLiteral("- -")) << "nothing posted for NaN";

    EXPECT_EQ(CallFromPage(view, QStringLiteral("external.reportZoom(%1, 7)").arg(n)), 0);
    EXPECT_TRUE(PumpUntil([&] { return view->EditedMapSettings().zoomLevel == 7; }));
    EXPECT_NE(NextBatch(view).find("setStyles(7, "), std::string::npos);
}

TEST_F(WebMapViewTest, LoadedStartsTheFirstUpdate)
{
    auto* view = OpenMap();
    // A page that loads again reports loaded: the view's next update runs.
    const size_t before = view->SentStatements().size();
    EXPECT_EQ(CallFromPage(view, QStringLiteral("external.loaded(%1)").arg(view->PageNumber())), 0);
    EXPECT_TRUE(PumpUntil([&] { return view->SentStatements().size() > before; }));
}

TEST_F(WebMapViewTest, NamesWithQuotesArriveIntact)
{
    Satellite* odd = AddIss(services_.satellites, "it's \"odd\" \\ </script>");
    ASSERT_NE(odd, nullptr);
    auto* view = OpenMap();
    StyleOptions options;
    options.label = true;
    const CSharedPtr<SatelliteInstance> style = MakeStyle(options);
    Add(view, 25544, odd, style.Get());
    NextBatch(view);
    WaitForBatches(view, 2);
    EXPECT_EQ(PageState(view)["objects"].toObject()["S25544"].toObject()["name"].toString(),
              QStringLiteral("it's \"odd\" \\ </script>"));
}

TEST_F(WebMapViewTest, SaveActiveViewWritesTheChosenKmz)
{
    Satellite* named = AddIss(services_.satellites, "\xD0\x9C\xD0\x98\xD0\xA0 station");
    ASSERT_NE(named, nullptr);
    auto* view = OpenMap();
    const CSharedPtr<SatelliteInstance> style = MakeStyle({});
    Add(view, 25544, named, style.Get());
    NextBatch(view);
    WaitForBatches(view, 2);

    const std::filesystem::path folder = std::filesystem::path(SKYVANE_BINARY_DIR) / "tests/views/graphics/webmap/out";
    const std::filesystem::path temporary =
        std::filesystem::path(SKYVANE_BINARY_DIR) / "tests/views/graphics/webmap/tmp";
    for (const auto& f : {folder, temporary}) {
        std::filesystem::remove_all(f);
        std::filesystem::create_directories(f);
    }
    // The shared temporary folder of this save: it must stay empty.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(temporary.string()));
    FixedSaveDialogs dialogs;
    dialogs.path = QString::fromStdString((folder / "it's orbit.KMZ").string());
    SetViewExportDialogs(&dialogs);
    ASSERT_TRUE(view->OnCommand(command_id::kSaveView));
    ASSERT_EQ(dialogs.offered.size(), 3u);
    EXPECT_EQ(dialogs.offered[0].second, QStringLiteral("*.kml"));
    EXPECT_EQ(view->SentStatements().back(), "saveKMZ('" + folder.string() + "/it\\'s orbit.KMZ')");
    const std::filesystem::path archive = folder / "it's orbit.KMZ";
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(archive); }, 20000));
    Drain();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "the temporary folder gained a file";
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    // The page's KML, UTF-8, as the archive's one entry named after it.
    const auto entries = ArchiveEntries(archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, "it's orbit.kml");
    pugi::xml_document kml;
    ASSERT_TRUE(kml.load_buffer(entries[0].second.data(), entries[0].second.size())) << entries[0].second;
    const pugi::xpath_node placemark = kml.select_node("//Placemark[Point]/name");
    ASSERT_TRUE(placemark) << entries[0].second;
    EXPECT_STREQ(placemark.node().child_value(), "\xD0\x9C\xD0\x98\xD0\xA0 station");
    GeodeticPosition position;
    ASSERT_TRUE(named->GetGeodeticPosition(kIssEpochJd, position));
    double lon = 0, lat = 0;
    ASSERT_EQ(std::sscanf(kml.select_node("//Placemark/Point/coordinates").node().child_value(), "%lf,%lf", &lon, &lat),
              2);
    EXPECT_NEAR(lat, position.GetLatitudeDeg(), 1e-5);
    EXPECT_NEAR(lon, position.GetLongitudeDeg(), 1e-5);
    // Page script cannot write anywhere else.
    const QString other = QString::fromStdString((folder / "other.kml").string());
    EXPECT_EQ(CallFromPage(view, QStringLiteral("external.saveKML(%1, '%2', 'x')").arg(view->PageNumber()).arg(other)),
              int(E_ACCESSDENIED));
    EXPECT_FALSE(std::filesystem::exists(folder / "other.kml"));
}

TEST_F(WebMapViewTest, KeysZoomAndPan)
{
    auto* view = OpenMap();
    WebMapSettings settings = view->EditedMapSettings();
    settings.zoomLevel = 12;
    view->SetEditedMapSettings(settings);
    QWidget* target = view->WebView()->focusProxy() ? view->WebView()->focusProxy() : view->WebView();
    QKeyEvent shiftUp(QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier);
    QApplication::sendEvent(target, &shiftUp);
    EXPECT_EQ(view->EditedMapSettings().zoomLevel, 12);
    QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
    QApplication::sendEvent(target, &shiftDown);
    EXPECT_EQ(view->EditedMapSettings().zoomLevel, 11);

    NextBatch(view);
    GeodeticPosition before;
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        ASSERT_TRUE(view->EditedCenter().GetPosition(kIssEpochJd, before, view->CenterSources()));
    }
    const size_t sent = view->SentStatements().size();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(target, &up);
    ASSERT_EQ(view->SentStatements().size(), sent + 1) << "the pan goes to the page at once";
    const std::string& lookAt = view->SentStatements().back();
    double lat = 0, lon = 0, altitude = 0;
    ASSERT_EQ(std::sscanf(lookAt.c_str(), "setLookAt(%lf, %lf, %lf);", &lat, &lon, &altitude), 3) << lookAt;
    EXPECT_NEAR(lat, before.GetLatitudeDeg() - 1, 1e-6);
    EXPECT_NEAR(lon, before.GetLongitudeDeg(), 1e-6);
}

TEST_F(WebMapViewTest, DocumentsOpenOneMapUnderTheThreeNames)
{
    std::map<std::string, std::function<bool(const pugi::xml_node*)>> makers;
    for (const ViewRegistration& view : WebMapViewRegistrations()) {
        EXPECT_EQ(view.commandId, 0) << "documents only";
        makers[view.elementName] = view.maker;
    }
    ASSERT_EQ(makers.size(), 3u);
    ASSERT_TRUE(makers.count("ViewGoogleMapsEmbedded") && makers.count("ViewGoogleEarthEmbedded"));

    pugi::xml_document document;
    pugi::xml_node element = document.append_child("ViewGoogleEarth");
    pugi::xml_node properties = element.append_child("Properties");
    properties.append_attribute("MAP_TYPE") = "TERRAIN";
    properties.append_attribute("FILL_LAND") = 1;
    ASSERT_FALSE(ViewGoogleMapsEmbedded::IsWebMapOpen());
    ASSERT_TRUE(makers["ViewGoogleEarth"](&element));
    EXPECT_TRUE(ViewGoogleMapsEmbedded::IsWebMapOpen());
    EXPECT_FALSE(makers["ViewGoogleMapsEmbedded"](&element)) << "a second web map";

    ViewGoogleMapsEmbedded* view = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* map = qobject_cast<ViewGoogleMapsEmbedded*>(widget))
            view = map;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->EditedMapSettings().mapType, "TERRAIN");
    EXPECT_TRUE(view->EditedMapSettings().fillLand);
    pugi::xml_document saved;
    pugi::xml_node root = saved.append_child("Views");
    view->SaveToXml(root);
    pugi::xml_node written = root.child("ViewGoogleMapsEmbedded");
    ASSERT_TRUE(written);
    const pugi::xml_node savedProperties = written.child("Properties");
    EXPECT_STREQ(savedProperties.attribute("MAP_TYPE").value(), "TERRAIN");
    EXPECT_FALSE(savedProperties.attribute("ZOOM")) << "the zoom is not saved";
    std::vector<std::string> order;
    for (pugi::xml_attribute a : savedProperties.attributes())
        order.push_back(a.name());
    ASSERT_GE(order.size(), 14u);
    EXPECT_EQ(order[0], "BOUNDARIES");
    EXPECT_EQ(order[11], "MAP_TYPE");
    EXPECT_EQ(order[12], "SYMBOL_SIZE_SATELLITES");
}

TEST_F(WebMapViewTest, DropsFollowTheView)
{
    auto* view = OpenMap(new MapWithoutObservers());
    QWidget* target = view->WebView()->focusProxy();
    ASSERT_NE(target, nullptr);
    const auto drop = [&](ObjectId id) { return DragAndDrop(target, ObjectPayload(id).get()); };
    EXPECT_TRUE(drop(MakeSatelliteId(7)));
    EXPECT_TRUE(PumpUntil([&] {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        return bool(view->GetSatelliteGroup().Lookup(MakeSatelliteId(7)));
    }));
    EXPECT_FALSE(drop(MakeObserverId(1))) << "the view has no observers page";
}

// A web map with its observers page takes dropped observers.
TEST_F(WebMapViewTest, ObserversDroppedOnThePageAreAdded)
{
    ASSERT_NE(Observer::Create(services_.observers, 3, "Graz",
                               GeodeticPosition(15.0 * std::numbers::pi / 180, 47.0 * std::numbers::pi / 180, 350)),
              nullptr);
    auto* view = OpenMap();
    QWidget* target = view->WebView()->focusProxy();
    ASSERT_NE(target, nullptr);
    std::unique_ptr<QMimeData> mime = ObjectPayload(MakeObserverId(3));
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(DragAndDrop(target, mime.get())) << "the copy cursor over the page";
    EXPECT_TRUE(PumpUntil([&] {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        return view->GetObserverGroup().Contains(3);
    }));
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    EXPECT_EQ(view->GetSatelliteGroup().GetCount(), 0u) << "an observer drop adds no satellite";
}

// Overlays placed before the page could take them reach it once it loaded;
// later ones go at once.
TEST_F(WebMapViewTest, OverlaysStoredBeforeLoadingAreSentOnce)
{
    auto* view = new ViewGoogleMapsEmbedded();
    QString reply;
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("ADD|LINE|Early|FF0000|170|0|0|-170|0|0"), reply))
        << reply.toStdString();
    OpenMap(view);
    EXPECT_TRUE(PumpUntil([&] { return PageState(view)["lines"].toObject()["Early"].toInt() == 2; }, 20000));
    const auto sent = view->SentStatements();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& s) { return s.starts_with("updateLine("); }),
              1);
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("DEL|LINE|Early"), reply)) << reply.toStdString();
    EXPECT_EQ(view->SentStatements().back(), "deleteLine('Early')");
    EXPECT_TRUE(PumpUntil([&] { return PageState(view)["lines"].toObject().isEmpty(); }, 20000));
}

// The own page shows the settings and writes back what the user changed.
TEST_F(WebMapViewTest, OwnPageMovesTheSettings)
{
    using PP = ViewGoogleMapsEmbeddedPP;
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("ViewGoogleMapsEmbedded");
    pugi::xml_node properties = element.append_child("Properties");
    properties.append_attribute("MAP_TYPE") = "HYBRID";
    properties.append_attribute("FILL_LAND") = 0;
    properties.append_attribute("COLOR_LAND") = 255;
    auto* view = OpenMap(new ViewGoogleMapsEmbedded(&element));
    ViewPropertyPage* page = view->GetOwnPage();
    ASSERT_NE(page, nullptr);
    view->InitPropertyPage(*page);
    EXPECT_EQ(page->Control<QComboBox>(PP::kMapTypeId)->currentText(), QStringLiteral("HYBRID"));
    EXPECT_EQ(page->Control<ColorButton>(PP::kLandColorId)->GetColor(), 255u);
    EXPECT_FALSE(page->Control<QWidget>(PP::kLandColorId)->isEnabled());
    EXPECT_TRUE(page->Control<QCheckBox>(PP::kGridId)->isChecked());
    EXPECT_EQ(page->Control<QSpinBox>(PP::kZoomId)->value(), 1);
    EXPECT_EQ(page->Control<QLineEdit>(PP::kSatelliteSizeId)->text(), QStringLiteral("0"));
    // A screen reader hears each of the page's controls by its name.
    accessible_names::Survey unnamed;
    unnamed.Walk("web map page", page);
    EXPECT_EQ(unnamed.Count(), 0) << unnamed.Report();

    page->show();
    QTest::keyClick(page->Control<QCheckBox>(PP::kFillLandId), Qt::Key_Space);
    EXPECT_TRUE(page->Control<QWidget>(PP::kLandColorId)->isEnabled()) << "the colour goes with its box";
    QTest::keyClick(page->Control<QCheckBox>(PP::kGridId), Qt::Key_Space);
    page->Control<QComboBox>(PP::kMapTypeId)->setCurrentIndex(3);
    page->Control<QSpinBox>(PP::kZoomId)->setValue(6);
    // Centre on a typed position: 20 degrees east, 10 north.
    auto* longitude = page->Control<QLineEdit>(ViewPropertyPage::kCenterLongitudeEditId);
    auto* latitude = page->Control<QLineEdit>(ViewPropertyPage::kCenterLatitudeEditId);
    ASSERT_TRUE(longitude && latitude);
    page->Control<QRadioButton>(1048)->setChecked(true);
    longitude->setText(QStringLiteral("20"));
    latitude->setText(QStringLiteral("10"));
    page->Control<QRadioButton>(1100)->setChecked(true); // East
    page->Control<QRadioButton>(1102)->setChecked(true); // North
    ASSERT_TRUE(view->ApplyPropertyPage(*page));
    const WebMapSettings settings = view->EditedMapSettings();
    EXPECT_TRUE(settings.fillLand);
    EXPECT_FALSE(settings.showGrid);
    EXPECT_EQ(settings.mapType, "TERRAIN");
    EXPECT_EQ(settings.zoomLevel, 6);
    EXPECT_NE(NextBatch(view).find("setLookAt(10.000000, 20.000000);"), std::string::npos);

    // Zoom keys and the page's zoom reports show on the page.
    QKeyEvent shiftUp(QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier);
    QApplication::sendEvent(view->WebView()->focusProxy(), &shiftUp);
    EXPECT_EQ(page->Control<QSpinBox>(PP::kZoomId)->value(), 7);
    page->hide();
}

// The own page's centre fields: West and 0 degrees until the view fills
// them (a centre on the prime meridian then shows East), three digits of
// longitude, and satellites and observers dragged onto the name fields
// centre the map on them.
TEST_F(WebMapViewTest, OwnPageCentreFields)
{
    constexpr double kDeg = std::numbers::pi / 180;
    Observer* graz = Observer::Create(services_.observers, 3, "Graz", GeodeticPosition(15.0 * kDeg, 47.0 * kDeg, 350));
    ASSERT_NE(graz, nullptr);
    auto* view = OpenMap();
    ViewPropertyPage* page = view->GetOwnPage();
    ASSERT_NE(page, nullptr);
    const CenterControls controls = FindCenterControls(*page);
    ASSERT_TRUE(controls.west && controls.east && controls.longitude && controls.objectName && controls.observerName);
    EXPECT_TRUE(controls.west->isChecked());
    EXPECT_FALSE(controls.east->isChecked());
    EXPECT_EQ(controls.longitude->text(), QStringLiteral("0"));
    EXPECT_FALSE(page->IsModified()) << "the page's own starting values are no edit";

    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->EditedCenter().SetFixedPosition(0.0, 10.0, 0.0);
    }
    page->Initialize();
    EXPECT_TRUE(controls.east->isChecked()) << "0 degrees is East, as the position texts write it";
    EXPECT_FALSE(controls.west->isChecked());
    EXPECT_EQ(controls.longitude->text(), QStringLiteral("0"));

    page->show();
    controls.longitude->setFocus();
    controls.longitude->selectAll();
    QTest::keyClicks(controls.longitude, QStringLiteral("1234"));
    EXPECT_EQ(controls.longitude->text(), QStringLiteral("123")) << "three characters of longitude";
    QTest::keyClick(controls.east, Qt::Key_Space);
    ASSERT_TRUE(view->ApplyPropertyPage(*page));
    EXPECT_NE(NextBatch(view).find("setLookAt(10.000000, 123.000000);"), std::string::npos);

    // Drags onto the name fields, as from the program's lists.
    const auto drop = [](QWidget* field, const ClipboardData& data) {
        return DragAndDrop(field, ToMimeData(data).get());
    };
    const auto center = [view] {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        return view->EditedCenter();
    };
    ClipboardData satellite;
    ASSERT_TRUE(PutSatelliteTextOnDataSource(satellite, "25544"));
    EXPECT_TRUE(drop(controls.objectName, satellite));
    EXPECT_EQ(center().GetType(), ViewCenter::kTrackableObject);
    EXPECT_EQ(center().GetObjectId(), MakeSatelliteId(25544));
    EXPECT_EQ(controls.objectName->text(), QStringLiteral("ISS (ZARYA)"));
    EXPECT_TRUE(controls.objectRadio->isChecked());
    GeodeticPosition iss;
    ASSERT_TRUE(iss_->GetGeodeticPosition(kIssEpochJd, iss));
    char lookAt[64];
    std::snprintf(lookAt, sizeof lookAt, "setLookAt(%1.6f, ", iss.GetLatitudeDeg());
    EXPECT_NE(NextBatch(view).find(lookAt), std::string::npos) << "the map follows the dropped satellite";

    ClipboardData observer;
    ASSERT_TRUE(PutObserverTextOnDataSource(observer, "3"));
    EXPECT_FALSE(drop(controls.objectName, observer)) << "observers go on the observer field";
    EXPECT_TRUE(drop(controls.observerName, observer));
    EXPECT_EQ(center().GetType(), ViewCenter::kDatabaseObserver);
    EXPECT_EQ(controls.observerName->text(), QStringLiteral("Graz"));
    EXPECT_TRUE(controls.observerRadio->isChecked());
    EXPECT_NE(NextBatch(view).find("setLookAt(47.000000, 15.000000);"), std::string::npos);
    page->hide();
}

// At low zoom the window holds several copies of the world: the base map,
// the markers and the tracks show in every copy, and a track of several
// revolutions, whose longitudes run on past +-180, shows whole.
TEST_F(WebMapViewTest, EveryWorldCopyShowsTheMapMarkersAndTracks)
{
    auto* view = OpenMap();
    SetPlainMap(view, 0);
    StyleOptions options;
    options.color = 0x1010F0; // red
    options.unitTracks = 1;   // revolutions
    options.numTracksForward = 3;
    const CSharedPtr<SatelliteInstance> style = MakeStyle(options);
    Add(view, 25544, iss_, style.Get());
    NextBatch(view);
    WaitForBatches(view, 2);

    QJsonObject state = PageState(view);
    ASSERT_EQ(state["zoom"].toInt(), 0);
    const QJsonObject center = state["center"].toObject();
    // Every copy of a position inside the image, 2 pixels in at least.
    const auto copies = [&](const QImage& image, double lat, double lon, int zoom) {
        const QPointF middle(image.width() / 2.0, image.height() / 2.0);
        std::vector<QPoint> out;
        for (int k = -4; k <= 4; ++k) {
            const QPointF p = middle + MercatorOffset(lat, lon + 360.0 * k, center["lat"].toDouble(),
                                                      center["lng"].toDouble(), zoom);
            if (p.x() >= 2 && p.y() >= 2 && p.x() < image.width() - 2 && p.y() < image.height() - 2)
                out.push_back(QPoint(int(std::floor(p.x())), int(std::floor(p.y()))));
        }
        return out;
    };
    const auto red = [](QRgb c) { return qRed(c) > 90 && qRed(c) > qGreen(c) && qRed(c) > qBlue(c); };
    const auto redNear = [&red](const QImage& image, QPoint p) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (red(image.pixel(p.x() + dx, p.y() + dy)))
                    return true;
        return false;
    };
    GeodeticPosition position;
    ASSERT_TRUE(iss_->GetGeodeticPosition(kIssEpochJd, position));
    const auto landAndMarkersShown = [&](const QImage& image) {
        for (QPoint p : copies(image, 23, 12, 0))
            if ((image.pixel(p) & 0xFFFFFF) != 0x00C000u)
                return false;
        for (QPoint p : copies(image, position.GetLatitudeDeg(), position.GetLongitudeDeg(), 0))
            if (!redNear(image, p))
                return false;
        return true;
    };
    const QImage image = GrabWhenShown(view, landAndMarkersShown);
    ASSERT_GT(image.width(), 2 * 256) << "the window must hold more than two worlds at zoom 0";

    const std::vector<QPoint> sahara = copies(image, 23, 12, 0);
    ASSERT_GE(sahara.size(), 3u);
    for (QPoint p : sahara)
        EXPECT_EQ(image.pixel(p) & 0xFFFFFF, 0x00C000u) << "land colour at the Sahara's copy at x " << p.x();
    const std::vector<QPoint> markers = copies(image, position.GetLatitudeDeg(), position.GetLongitudeDeg(), 0);
    ASSERT_GE(markers.size(), 3u);
    EXPECT_GE(state["objects"].toObject()["S25544"].toObject()["markers"].toInt(), int(markers.size()))
        << "a marker for every copy in the window";
    for (QPoint p : markers)
        EXPECT_TRUE(redNear(image, p)) << "no marker colour at the copy at x " << p.x();

    // Zoom 1: one world across the window; every point of the third
    // revolution, far past +-180 in the track's own longitudes, shows.
    SetPlainMap(view, 1);
    const int batches = PageState(view)["batches"].toInt();
    NextBatch(view);
    WaitForBatches(view, batches + 1);
    state = PageState(view);
    ASSERT_EQ(state["zoom"].toInt(), 1);
    ASSERT_GT(state["objects"].toObject()["S25544"].toObject()["track"].toInt(), 100);
    const double periodDays = 1.0 / 15.72125391563537;
    std::vector<std::pair<double, GeodeticPosition>> third;
    for (double revolutions : {2.2, 2.4, 2.6, 2.8}) {
        ASSERT_TRUE(iss_->GetGeodeticPosition(kIssEpochJd + revolutions * periodDays, position));
        third.emplace_back(revolutions, position);
    }
    const auto trackShown = [&](const QImage& image) {
        for (const auto& [revolutions, at] : third)
            for (QPoint p : copies(image, at.GetLatitudeDeg(), at.GetLongitudeDeg(), 1))
                if (!redNear(image, p))
                    return false;
        return true;
    };
    const QImage zoomed = GrabWhenShown(view, trackShown);
    int checked = 0;
    for (const auto& [revolutions, at] : third)
        for (QPoint p : copies(zoomed, at.GetLatitudeDeg(), at.GetLongitudeDeg(), 1)) {
            EXPECT_TRUE(redNear(zoomed, p)) << "no track at revolution " << revolutions << ", x " << p.x() << " y "
                                            << p.y();
            ++checked;
        }
    EXPECT_GE(checked, 4);
}

// The online tile source: off by default (the page reaches nothing remote);
// when set, the tiles come from it and from nowhere else; a refused address
// is reported and the map stays offline.
TEST_F(WebMapViewTest, TilesComeOnlyFromTheTileSourceSet)
{
    FakeTileServer tiles(qRgb(0xFF, 0x00, 0xFF));
    FakeTileServer other(qRgb(0x00, 0xFF, 0xFF));
    ASSERT_NE(tiles.Port(), 0);
    // Page script asks another address; the answer is waited for a while.
    const auto nothingReaches = [](ViewGoogleMapsEmbedded* view, FakeTileServer& server, const QString& url) {
        RunJs(view, QStringLiteral("var i = new Image(); i.src = '%1'; document.body.appendChild(i); 1").arg(url));
        PumpUntil([&] { return !server.paths.empty(); }, 1500);
        return server.paths.empty();
    };

    {
        auto* view = OpenMap();
        EXPECT_FALSE(RemoteAccess(view));
        EXPECT_EQ(PageState(view)["tiles"].toString(), QString());
        EXPECT_TRUE(nothingReaches(view, other, QStringLiteral("http://127.0.0.1:%1/a.png").arg(other.Port())));
        CloseAndWait(view);
    }

    graphics_.tileSource = tiles.Template();
    auto* view = OpenMap();
    SetPlainMap(view, 1);
    EXPECT_TRUE(RemoteAccess(view));
    EXPECT_EQ(PageState(view)["tiles"].toString(), QString::fromStdString(tiles.Template()));
    ASSERT_TRUE(PumpUntil([&] { return !tiles.paths.empty(); }, 20000)) << "no tile was asked for";
    const QRegularExpression tilePath(QStringLiteral("^/\\d+/\\d+/\\d+\\.png$"));
    for (const QString& path : tiles.paths)
        EXPECT_TRUE(tilePath.match(path).hasMatch()) << path.toStdString();
    // The tiles fill the map (the page's own land and seas are not drawn;
    // no grid or night side over them here).
    const auto magenta = [&] {
        const QImage image = view->WebView()->grab().toImage();
        const QRgb c = image.pixel(image.width() / 2, image.height() / 2);
        return (c & 0xFFFFFF) == 0xFF00FFu;
    };
    EXPECT_TRUE(PumpUntil(magenta, 20000)) << "the tile colour is not at the map's centre";
    // Anything else remote is still blocked: another port, another name.
    EXPECT_TRUE(nothingReaches(view, other, QStringLiteral("http://127.0.0.1:%1/b.png").arg(other.Port())));
    const size_t asked = tiles.paths.size();
    RunJs(view,
          QStringLiteral("var j = new Image(); j.src = 'http://localhost:%1/elsewhere.png'; 1").arg(tiles.Port()));
    PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(std::count(tiles.paths.begin() + std::ptrdiff_t(asked), tiles.paths.end(), QStringLiteral("/elsewhere.png")),
              0)
        << "another host name of the same server";
    CloseAndWait(view);

    // A refused address: a warning, and the map stays offline.
    auto warnings = std::make_shared<RecordingSink>();
    const std::shared_ptr<NotificationSink> before = AttachedNotificationSink();
    AttachNotificationSink(warnings);
    graphics_.tileSource = "http://tile.example.org/{z}/{x}/{y}.png";
    view = OpenMap();
    AttachNotificationSink(before);
    EXPECT_FALSE(RemoteAccess(view));
    EXPECT_EQ(PageState(view)["tiles"].toString(), QString());
    ASSERT_EQ(warnings->texts.size(), 1u);
    EXPECT_EQ(warnings->texts.front(), "The web map's online tile source is not used: its address must begin with "
                                       "https:// (http:// only to this computer). The map shows its offline base map.");
}

// Symbols and texts placed by command reach the page at once, and their
// deletions too.
TEST_F(WebMapViewTest, SymbolAndTextOverlaysReachThePage)
{
    auto* view = OpenMap();
    QString reply;
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("ADD|SYMBOL|B|it's|11|10|FF0000|000000|0|0|100|90"), reply))
        << reply.toStdString();
    EXPECT_TRUE(view->SentStatements().back().starts_with("updateSymbol('B', ")) << view->SentStatements().back();
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("ADD|TEXT|T|hello \"there\"|FFFFFF||0.5|0.5"), reply))
        << reply.toStdString();
    EXPECT_TRUE(view->SentStatements().back().starts_with("updateText('T', ")) << view->SentStatements().back();
    EXPECT_TRUE(PumpUntil([&] {
        const QJsonObject state = PageState(view);
        return state["symbols"].toObject().contains(QStringLiteral("B")) &&
               state["texts"].toObject()["T"].toString() == QStringLiteral("hello \"there\"");
    }, 20000));
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("DEL|SYMBOL|B"), reply)) << reply.toStdString();
    EXPECT_EQ(view->SentStatements().back(), "deleteSymbol('B')");
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("DEL|TEXT|T"), reply)) << reply.toStdString();
    EXPECT_EQ(view->SentStatements().back(), "deleteText('T')");
    EXPECT_TRUE(PumpUntil([&] {
        const QJsonObject state = PageState(view);
        return state["symbols"].toObject().isEmpty() && state["texts"].toObject().isEmpty();
    }, 20000));
}

// Bad calls made by page script through the real bridge answer the host
// object's codes, post nothing and leave the page working.
TEST_F(WebMapViewTest, BadPageCallsAnswerTheirCodes)
{
    auto* view = OpenMap();
    const QString n = QString::number(view->PageNumber());
    struct Case {
        const char* call; // %1: the view number
        HRESULT want;
    };
    const Case cases[] = {
        {"external.loaded()", DISP_E_BADPARAMCOUNT},
        {"external.loaded('x')", DISP_E_BADVARTYPE},
        {"external.loaded(%1 + 0.5)", DISP_E_BADVARTYPE},
        {"external.loaded(Infinity)", DISP_E_BADVARTYPE},
        {"external.loaded(%1, 1)", DISP_E_BADPARAMCOUNT},
        {"external.satellite(%1, {})", DISP_E_BADVARTYPE},
        {"external.satellite(%1, [1])", DISP_E_BADVARTYPE},
        {"external.satellite(%1, null)", DISP_E_BADVARTYPE},
        {"external.observer(%1, '')", DISP_E_BADVARTYPE},
        {"external.spiceBody(%1, 'B1', 'B2')", DISP_E_BADPARAMCOUNT},
        {"external.reportZoom(%1, '5')", DISP_E_BADVARTYPE},
        {"external.reportZoom(%1, NaN)", DISP_E_BADVARTYPE},
        {"external.reportZoom(%1)", DISP_E_BADPARAMCOUNT},
        {"external.report(%1, 1)", DISP_E_BADPARAMCOUNT},
        {"external.report(%1, 1, 2, 3)", DISP_E_BADPARAMCOUNT},
        {"external.resetPosition(%1, 1)", DISP_E_BADPARAMCOUNT},
        {"external.info(%1, 'a', 'b')", DISP_E_BADPARAMCOUNT},
        {"external.warning(%1)", DISP_E_BADPARAMCOUNT},
        {"external.saveKML(%1)", DISP_E_BADPARAMCOUNT},
        {"external.saveKMZ(%1, 'a')", DISP_E_BADPARAMCOUNT},
        {"external.saveKML(%1, 'x'.repeat(3000000), 'y'.repeat(3000000))", E_ACCESSDENIED},
        {"external.reset(%1 + 1000)", DISP_E_BADCALLEE},
    };
    const size_t before = view->SentStatements().size();
    for (const Case& c : cases) {
        const QString call = QString::fromLatin1(c.call).replace(QLatin1String("%1"), n);
        EXPECT_EQ(CallFromPage(view, call), int(c.want)) << c.call;
    }
    Drain();
    EXPECT_EQ(view->Objects().CurrentObjectId(), kNoObjectId) << "nothing was made current";
    EXPECT_EQ(view->EditedMapSettings().zoomLevel, 1);
    // The page still answers and the view still updates it.
    EXPECT_EQ(CallFromPage(view, QStringLiteral("external.reportZoom(%1, 3)").arg(n)), 0);
    EXPECT_TRUE(PumpUntil([&] { return view->EditedMapSettings().zoomLevel == 3; }));
    EXPECT_NE(NextBatch(view).find("setStyles(3, "), std::string::npos);
    EXPECT_GT(view->SentStatements().size(), before);
}

// Every name is an overlay of its own in the page, "__proto__" too: stored,
// drawn, and drawn again with the next change.
TEST_F(WebMapViewTest, AnOverlayNamedProtoIsKeptAndRedrawn)
{
    auto* view = OpenMap();
    QString reply;
    for (const char* command : {"ADD|SYMBOL|__proto__|proto|1|10|FF0000||20|10", "ADD|LINE|__proto__|00FF00|0|0|0|10|10|0",
                                "ADD|TEXT|__proto__|text|FFFFFF||0.5|0.5"})
        ASSERT_TRUE(view->ExecuteCommand(QString::fromLatin1(command), reply)) << command;
    const auto drawn = [&](int symbols) {
        const QJsonObject state = PageState(view);
        const QJsonObject overlays = state["overlays"].toObject();
        return state["symbols"].toObject().contains(QStringLiteral("__proto__")) &&
               state["lines"].toObject()["__proto__"].toInt() == 2 &&
               state["texts"].toObject()["__proto__"].toString() == QStringLiteral("text") &&
               !overlays["pending"].toBool() && overlays["symbolMarks"].toInt() >= symbols &&
               overlays["lineMarks"].toInt() >= 1 && overlays["textMarks"].toInt() == 1;
    };
    EXPECT_TRUE(PumpUntil([&] { return drawn(1); }, 20000));
    const int draws = PageState(view)["overlays"].toObject()["draws"].toInt();
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("ADD|SYMBOL|other|x|1|10|00FF00||-100|-20"), reply));
    EXPECT_TRUE(PumpUntil([&] { return PageState(view)["overlays"].toObject()["draws"].toInt() > draws && drawn(2); },
                          20000));
    EXPECT_EQ(RunJs(view, QStringLiteral("typeof ({}).lat + typeof ({}).points + typeof ({}).text")).toString(),
              QStringLiteral("undefinedundefinedundefined"))
        << "no object of the page took the overlay as its prototype";
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("DEL|SYMBOL|__proto__"), reply));
    EXPECT_TRUE(PumpUntil([&] {
        const QJsonObject state = PageState(view);
        return !state["symbols"].toObject().contains(QStringLiteral("__proto__")) &&
               state["symbols"].toObject().contains(QStringLiteral("other"));
    }, 20000));
}

// A large batch of symbols, then a deletion of all of them: the page takes
// the batch as one update and the deletion as one clearing, and is clear
// again at once (symbol by symbol, the page would go on for many minutes).
TEST_F(WebMapViewTest, TheMapIsClearAgainRightAfterALargeSymbolBatchIsDeleted)
{
    constexpr int kSymbols = 5000;
    auto* view = OpenMap();
    QString reply;
    for (int i = 0; i < kSymbols; ++i)
        ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("ADD|SYMBOL|S%1|label %1|%2|10|FF0000||%3|%4")
                                             .arg(i)
                                             .arg(i % 12)
                                             .arg(i % 360 - 180)
                                             .arg(i % 170 - 85),
                                         reply));
    const auto overlays = [&] { return PageState(view)["overlays"].toObject(); };
    ASSERT_TRUE(PumpUntil([&] {
        const QJsonObject state = PageState(view);
        return state["symbols"].toObject().size() == kSymbols && !state["overlays"].toObject()["pending"].toBool() &&
               state["overlays"].toObject()["symbolMarks"].toInt() > 0;
    }, 60000));
    const int draws = overlays()["draws"].toInt();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("DEL|SYMBOL|ALL"), reply));
    EXPECT_EQ(view->SentStatements().back(), "deleteAllSymbols()");
    const bool cleared = PumpUntil([&] {
        const QJsonObject state = PageState(view);
        const QJsonObject o = state["overlays"].toObject();
        return state["symbols"].toObject().isEmpty() && o["draws"].toInt() > draws && !o["pending"].toBool() &&
               o["symbolMarks"].toInt() == 0;
    }, 10000);
    const qint64 clearedMs = clock.elapsed();
    EXPECT_TRUE(cleared);
    RecordProperty("cleared_ms", static_cast<int>(clearedMs));
    std::printf("web map clear after %d symbols: %lld ms\n", kSymbols, static_cast<long long>(clearedMs));
}

// Remote debugging asked for in the browser's flags from the environment
// and after --webEngineArgs on the command line (the test program's start
// puts both there) is refused: the switches are gone and nothing listens on
// their ports.
TEST_F(WebMapViewTest, RemoteDebuggingFromTheEnvironmentIsRefused)
{
    const int port = qEnvironmentVariableIntValue("SKYVANE_TEST_DEBUG_PORT");
    const int argumentsPort = qEnvironmentVariableIntValue("SKYVANE_TEST_ARGUMENTS_DEBUG_PORT");
    ASSERT_GT(port, 0);
    ASSERT_GT(argumentsPort, 0);
    auto* view = OpenMap();
    ASSERT_NE(view->WebView(), nullptr);
    const QString flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
    EXPECT_FALSE(flags.contains(QStringLiteral("remote-debugging"), Qt::CaseInsensitive)) << flags.toStdString();
    EXPECT_TRUE(flags.contains(QStringLiteral("--disable-gpu-shader-disk-cache"))) << "other switches are kept";
    const QStringList arguments = QCoreApplication::arguments();
    EXPECT_TRUE(arguments.contains(QStringLiteral("--webEngineArgs")));
    EXPECT_FALSE(arguments.join(QLatin1Char(' ')).contains(QStringLiteral("remote-debugging")))
        << arguments.join(QLatin1Char(' ')).toStdString();
    for (const int refused : {port, argumentsPort}) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(refused));
        EXPECT_FALSE(probe.waitForConnected(3000)) << "something listens on the debugging port " << refused;
    }
}
