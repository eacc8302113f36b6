// The altitude plot in a real child frame with the engine's catalogue (the
// ISS-like set of the worker tests), its frames read as the published
// images: the grid rows, the markers against python3-sgp4, the tracks at the
// edges, the status text and tooltip, printing, saving and recording, and
// the refused ranges of the page and the document.

#include "map_layer_test_support.h"
#include "view_base_support.h"
#include "worker_test_support.h"

#include "model/astro/GeodeticPosition.h"
#include "model/core/Formatting.h"
#include "model/core/Notifications.h"
#include "model/instances/SatelliteInstance.h"
#include "tests/paths/TestPaths.h"
#include "ui/CenterForm.h"
#include "views/framework/objects/ViewTooltips.h"
#include "views/framework/output/ViewOutputCommands.h"
#include "views/framework/worker/ViewEvent.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/plots/AltitudeGeometry.h"
#include "output_test_support.h"
#include "views/graphics/plots/PlotViews.h"
#include "views/graphics/plots/ViewAltitude.h"
#include "views/graphics/plots/ViewAltitudePP.h"

#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QMouseEvent>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace viewtest;
using altitude_plot::RoundPixel;

namespace {

// Satellite 5 of the fixture must carry this same set, since OraclePoint passes these lines to
// python3-sgp4 and the marker is compared with the answer. The epoch field 08264.51782528 is day
// 264.51782528 of 2008, Julian date 2454730.0178, so kDate lies about 0.98 day after it.
const char* const kLine1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
// The fields of an element line sit in fixed columns, so the runs of spaces here are part of the
// data.
const char* const kLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
// A day after the set's epoch: the view's time is held here.
constexpr double kDate = 2454731.0;

// The altitude plot, recording what each drawing was asked for.
class AltitudeUnderTest final : public ViewAltitude {
public:
    // One record for a call of DrawLayers, taken before the base class paints. window tells the
    // worker's frames from prints, saved images and movie frames, and labelPoints stays a float so
    // that tests can compare it exactly with a font size cast to float.
    struct Drawn {
        bool window = false;
        double julianDate = 0;
        int deviceType = 0;
        float labelPoints = 0;
        QRect rect;
        QPainter::RenderHints hints;
    };
    // The worker and the outputs draw through this class.
    ~AltitudeUnderTest() override
    {
        // Release comes first: a thread still held in DrawLayers would otherwise keep Stop or
        // WaitForOutputs waiting for ever. All three steps belong in this destructor, because the
        // mutex, the records and the events are gone, and DrawLayers no longer resolves to this
        // class, once the base destructor starts.
        Release();
        HandOver().Worker().Stop();
        WaitForOutputs();
    }
    // Returns the group's own answer. The recalculation is requested whatever that answer is, and
    // after the group lock has been given back.
    bool Add(uint32_t number, Satellite* satellite, SatelliteInstance* style)
    {
        bool added = false;
        {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            added = GetSatelliteGroup().AddSatelliteWithStyle(number, satellite, style);
        }
        HandOver().Worker().RequestRecalc();
        return added;
    }
    // Degrees, east positive; the other two coordinates are set to 0. As in Add, the request for a
    // new frame follows once the lock is released.
    void SetCenterLongitude(double longitudeDeg)
    {
        {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            EditedCenter().SetFixedPosition(longitudeDeg, 0, 0);
        }
        HandOver().Worker().RequestRecalc();
    }
    // Returns copies made under the lock, so a test can walk the result while the worker goes on
    // adding records.
    std::vector<Drawn> WindowDrawings()
    {
        std::lock_guard lock(mutex_);
        std::vector<Drawn> windows;
        for (const Drawn& d : drawn_)
            if (d.window)
                windows.push_back(d);
        return windows;
    }
    // The other half of the records, in the order they were drawn: printed pages, saved images and
    // the frames of a movie.
    std::vector<Drawn> OutputDrawings()
    {
        std::lock_guard lock(mutex_);
        std::vector<Drawn> outputs;
        for (const Drawn& d : drawn_)
            if (!d.window)
                outputs.push_back(d);
        return outputs;
    }
    // The next window frame (or the next output) waits inside its layers
    // until Release; Entered is set once it waits.
    void HoldNext(bool window) { (window ? holdWindow_ : holdOutput_) = true; }
    // The event is a manual one and nothing here resets it, so after one Release a later HoldNext
    // on the same view no longer stops a drawing. A test that wants a second hold needs a new
    // view.
    void Release() { released_.Set(); }
    ViewEvent& Entered() { return entered_; }

protected:
    // Called from the worker's thread and from the output threads, possibly at once. The call is
    // recorded first, then held if a test asked for that, and only then painted, so a held drawing
    // already shows in the records.
    void DrawLayers(QPainter& painter, const QRect& rect, const DrawingContext& drawing) override
    {
        {
            // The lock ends with this block. Were it kept through the wait below, the other kind
            // of drawing and the two record readers would block as well, and no test could watch
            // one proceed while the other is held.
            std::lock_guard lock(mutex_);
            drawn_.push_back({drawing.frame != nullptr, drawing.julianDate, painter.device()->devType(),
                              GetLabelFontSize(painter, rect), rect, painter.renderHints()});
        }
        // The exchange reads and clears the flag in one step, so a single drawing takes the hold
        // and those after it pass. The flag is chosen by the kind of drawing, which leaves the
        // other kind running.
        if ((drawing.OnScreen() ? holdWindow_ : holdOutput_).exchange(false)) {
            entered_.Set();
            released_.Wait();
        }
        ViewAltitude::DrawLayers(painter, rect, drawing);
    }

private:
    // Guards drawn_ alone; the flags are atomic and the events are waited on outside it.
    std::mutex mutex_;
    std::vector<Drawn> drawn_;
    // Set by the test's thread and cleared by whichever drawing thread arrives first, hence
    // atomic.
    std::atomic<bool> holdWindow_{false}, holdOutput_{false};
    ViewEvent entered_{ViewEvent::Reset::Manual, false};
    ViewEvent released_{ViewEvent::Reset::Manual, false};
};

// Keeps the status texts in the order they came. It has no lock, so it may be called from the
// test's own thread only, which is where the simulated mouse moves are handled.
class StatusCapture final : public GraphicServices {
public:
    void SetStatusText(const QString& text) override { texts.push_back(text); }
    std::vector<QString> texts;
};

// Keeps the texts posted while it is attached.
class CapturedTexts final : public NotificationSink {
public:
    // Takes the lock because a notification may be posted by an output thread while the test
    // reads. Of the notification just the text is kept.
    void Post(Notification notification) override
    {
        std::lock_guard lock(mutex_);
        texts_.push_back(notification.text);
    }
    // Hands back a copy, so the caller can search it without holding the lock.
    std::vector<std::string> Texts() const
    {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    // Mutable so that the const Texts can still lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

// The dialogs answered as a user would: a PDF printer at a resolution, an
// image file, a movie.
class AnsweredDialogs final : public ViewExportDialogs {
public:
    // Returning true stands for an accepted dialog. The resolution set here is the one the print
    // test varies to get either a drawing on the printer or a picture of pixels.
    bool ChoosePrinter(ViewBase&, QPrinter& printer) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
        printer.setResolution(resolution);
        return true;
    }
    // The path, the encoder and the options are results handed back through the references. The
    // encoder is png whatever the path ends with.
    bool ChooseImage(ViewBase&, const QRect&, QString& path, QString& encoder, SaveImageOptions& options) override
    {
        path = imagePath;
        encoder = QStringLiteral("png");
        options = imageOptions;
        return true;
    }
    bool ChooseMovie(ViewBase&, const QRect&, QString& path, SaveMovieOptions& options) override
    {
        path = moviePath;
        options = movieOptions;
        return true;
    }
    // Read at the moment a command asks, so a test has to fill in the path before it calls the
    // print, save or record command.
    QString pdfPath, imagePath, moviePath;
    int resolution = 600;
    // The first two numbers are the width and height that the tests read back from the saved file
    // as 320 x 200.
    SaveImageOptions imageOptions{320, 200, 1, 0, 0xFFFFFF};
    SaveMovieOptions movieOptions;
};

// Counts what a recording hands its writer.
// A marker and its track in one colour nothing else uses; no label.
CSharedPtr<SatelliteInstance> Style(uint32_t color, bool track)
{
    CSharedPtr<SatelliteInstance> style(new SatelliteInstance());
    // A local copy is changed and handed back with SetAttributes, so attributes not named here
    // keep the values of a new instance.
    TrackableObjectInstance::Attributes attributes = style->GetAttributes();
    attributes.color = color;
    // With a label the coloured pixels would no longer belong to the marker and track alone, and
    // the centroid could move away from the marker.
    attributes.displayLabel = false;
    attributes.shape = 1;
    // Switches the forward line on or off; the track length below is set in both cases. One unit
    // forward is the single orbit the track test relies on.
    attributes.lineForward = track ? 1 : 0;
    attributes.lineBackward = 0;
    attributes.unitTracks = 1;
    attributes.numTracksForward = 1;
    style->SetAttributes(attributes);
    return style;
}

// The settings keep red in the lowest byte and blue in the third, the reverse of QRgb. For example
// 0x10F0E0 becomes red 224, green 240, blue 16. A colour compared with pixels has to go through
// here first.
QRgb Rgb(uint32_t colorRef)
{
    return qRgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

// The alpha byte is masked off on both sides, so images with and without an alpha channel compare
// alike. The point must lie inside the image.
bool Is(const QImage& image, int x, int y, QRgb color)
{
    return (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
}

// Counts exact matches. The area may reach past the image, since it is clipped first, and an area
// wholly outside gives 0.
int CountIn(const QImage& image, QRgb color, const QRect& area)
{
    int n = 0;
    const QRect clipped = area.intersected(image.rect());
    // QRect's bottom and right are the last row and column inside it, hence the comparison with
    // <=. For an empty rectangle bottom is top - 1 and the loop does not run.
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            n += Is(image, x, y, color);
    return n;
}

// Pixels of mostly that colour over the black background: the text is
// drawn antialiased, so its strokes are blends.
int CountTinted(const QImage& image, QRgb color, const QRect& area)
{
    int n = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // A wanted channel that is not 0 must reach 96, and one that is 0 may be at most 48.
            // For green, a stroke pixel of (0, 102, 0) counts and (0, 76, 0) does not. The
            // strength of the wanted channel plays no part, so this suits colours made of channels
            // at 0 or 255, as both grid colours are.
            const auto near = [](int got, int want) { return want ? got >= 96 : got <= 48; };
            n += near(qRed(p), qRed(color)) && near(qGreen(p), qGreen(color)) && near(qBlue(p), qBlue(color));
        }
    return n;
}

// python3-sgp4's sub-satellite point of the set at the date.
bool OraclePoint(double julianDate, double& lonDeg, double& latDeg, double& altitudeKm, std::string& why)
{
    QProcess process;
    const QString script =
        QString::fromUtf8(SKYVANE_SOURCE_DIR) + QStringLiteral("/tests/views/graphics/plots/views/sgp4_subpoint.py");
    // The arguments go as a list with no shell between, so the spaces inside the element lines
    // arrive as they are. Nine decimals of a day keep the date to under a tenth of a millisecond.
    process.start(QStringLiteral("/usr/bin/python3"),
                  {script, QString::fromLatin1(kLine1), QString::fromLatin1(kLine2),
                   QString::number(julianDate, 'f', 9)});
    // waitForFinished is also false when the interpreter could not be started or ran past 30
    // seconds. In these cases the three results are left untouched and why holds whatever the
    // script wrote as its error.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        why = process.readAllStandardError().toStdString();
        return false;
    }
    const QStringList parts = QString::fromUtf8(process.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    // Anything but three numbers counts as no answer; here why stays as the caller passed it.
    if (parts.size() != 3)
        return false;
    lonDeg = parts[0].toDouble();
    latDeg = parts[1].toDouble();
    altitudeKm = parts[2].toDouble();
    return true;
}

// Most tests follow one path: Place opens the plot at a fixed time, Add, SetRange or
// SetCenterLongitude change it, Settle waits for a frame drawn with the changes, and the pixels of
// that frame are counted by colour.
class AltitudeViewTest : public ViewFixture {
protected:
    // The services are global pointers to members of this fixture, so TearDown has to take them
    // back before the fixture goes.
    void SetUp() override
    {
        ViewFixture::SetUp();
        SetGraphicServices(&graphics_);
        SetViewExportDialogs(&dialogs_);
        ASSERT_TRUE(folder_.isValid());
    }
    void TearDown() override
    {
        // The base goes first, while the services are still installed, because views closed by it
        // may still reach for them. The movie writer factory and the refusal sink are installed by
        // some tests only, but are cleared after each one so that nothing carries over to the
        // next.
        ViewFixture::TearDown();
        SetViewExportDialogs(nullptr);
        SetGraphicServices(nullptr);
        SetPictureMovieWriterFactory(nullptr);
        ViewPropertyPage::SetRefusalSink(nullptr);
    }

    // A plot held at kDate, in a child frame, pumped until its first frame;
    // the view's height made even so that its middle row is exact.
    AltitudeUnderTest* Place(int width = 900, int height = 560)
    {
        // The frame becomes the view's parent and owner. Tests that close a view early delete the
        // parent widget, never the view itself.
        auto* view = new AltitudeUnderTest();
        // Paused before the view gets its frame, so that even the first drawing is computed for
        // kDate.
        view->Time().SetPaused(true, kDate);
        workspace_->CreateViewFrame(view, false, QStringLiteral("Altitude"));
        view->parentWidget()->resize(width, height);
        Drain();
        // It is the frame that gets resized, so the height of the view inside is known only after
        // the events have run. If it comes out as 533, one more pixel on the frame makes it 534,
        // and height / 2 is then the exact middle.
        if (view->height() % 2)
            view->parentWidget()->resize(width, height + 1);
        Drain();
        // Comparing the sizes passes over frames drawn before the last resize. A timeout marks the
        // test failed but still returns the view.
        EXPECT_TRUE(PumpUntil([&] {
            auto f = view->CurrentFrame();
            return f && !f->image.isNull() && f->image.size() == view->size();
        }));
        return view;
    }
    // Needed after a change and before reading pixels, since CurrentFrame may still be the picture
    // drawn before the change.
    static std::shared_ptr<const PictureFrame> Settle(ViewPlot* view) { return SettleFrames(view); }
    // Starts from the view's present settings, so fields not listed here keep their values. The
    // grid colours are set on every call because the pixel counts look for exactly these two; the
    // longitude and latitude grid is off unless asked for.
    static void SetRange(ViewAltitude* view, double minimum, double maximum, bool lonLatGrid = false,
                         bool longitudeAxis = true)
    {
        AltitudeSettings settings = view->EditedSettings();
        settings.minimumAltitudeKm = minimum;
        settings.maximumAltitudeKm = maximum;
        settings.showLonLatGrid = lonLatGrid;
        settings.longitudeAxis = longitudeAxis;
        settings.altitudeGridColor = kAltitudeGrid;
        settings.lonLatGridColor = kLonLatGrid;
        view->SetEditedSettings(settings);
    }

    static constexpr uint32_t kAltitudeGrid = 0x00FF00; // green
    static constexpr uint32_t kLonLatGrid = 0xFF00FF;   // magenta
    static constexpr uint32_t kMarker = 0x10F0E0;       // teal

    StatusCapture graphics_;
    AnsweredDialogs dialogs_;
    // Files written by the output tests go here and are removed together with the fixture.
    QTemporaryDir folder_;
};

} // namespace

// ---- Grid ------------------------------------------------------------------------------------------

// Each range of the table draws its lines on the rows y(v) across the whole
// width, each labelled just above the line at the left.
TEST_F(AltitudeViewTest, GridRowsOfTheTable)
{
    AltitudeUnderTest* view = Place();
    // The last range starts above 0, which shows that rows are measured from the minimum and not
    // from altitude 0.
    const double ranges[][2] = {{0, 40000}, {0, 1000}, {0, 2500}, {0, 8000}, {100, 1000}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(std::to_string(range[0]) + ".." + std::to_string(range[1]));
        SetRange(view, range[0], range[1]);
        const auto frame = Settle(view);
        const QImage& image = frame->image;
        const int w = image.width(), h = image.height();
        std::vector<int> want;
        // The expected rows come from the plot's own geometry functions, so this checks that the
        // drawing follows them, not that the functions themselves are right.
        for (double v : altitude_plot::GridAltitudes(range[0], range[1])) {
            const int y = RoundPixel(altitude_plot::AltitudeToY(v, range[0], range[1], h));
            // A value that rounds to row h lies just below the last row of the image, so no line
            // is expected for it.
            if (y >= 0 && y < h)
                want.push_back(y);
        }
        // The scan below finds rows from the top down, so the expected ones have to be in
        // ascending order for the comparison.
        std::sort(want.begin(), want.end());
        std::vector<int> rows;
        // A row is a grid line when at most one of its pixels has another colour. Comparing whole
        // lists means that a surplus line fails the test just as a missing one does.
        for (int y = 0; y < h; ++y)
            if (CountIn(image, Rgb(kAltitudeGrid), QRect(0, y, w, 1)) >= w - 1)
                rows.push_back(y);
        EXPECT_EQ(rows, want);
        for (int y : want) {
            // Lines in the top 16 rows have no room for the band searched above them. For row 100
            // the band is rows 84 to 99, in the leftmost 60 columns.
            if (y >= 16) {
                EXPECT_GT(CountTinted(image, Rgb(kAltitudeGrid), QRect(0, y - 16, 60, 16)), 0) << "label over row " << y;
            }
        }
    }
}

// With the centre at 10 E the meridian 0 is the grid column W / 36 left of
// the middle; the labels of 180 cut by the edges show at both edges.
TEST_F(AltitudeViewTest, MeridiansAndEdgeLabels)
{
    AltitudeUnderTest* view = Place(900, 560);
    SetRange(view, 0, 40000, true);
    view->SetCenterLongitude(10);
    auto frame = Settle(view);
    const int w = frame->image.width(), h = frame->image.height();
    const int meridian0 = RoundPixel(altitude_plot::LongitudeToX(0, 10, w));
    // Ten degrees of 360 is W / 36. In an image 900 pixels wide the middle is 450 and the meridian
    // stands at 425.
    EXPECT_EQ(meridian0, RoundPixel(w / 2.0 - w / 36.0));
    // A tenth of the column may have another colour, which leaves room for altitude lines crossing
    // it.
    EXPECT_GE(CountIn(frame->image, Rgb(kLonLatGrid), QRect(meridian0, 0, 1, h)), h * 9 / 10);

    // Two strips in the bottom 16 rows, columns 3 to 10 and w - 11 to w - 4. The outermost three
    // columns are left out, so the line of the 180 meridian on the edge itself cannot pass for a
    // label.
    const QRect left(3, h - 16, 8, 16), right(w - 11, h - 16, 8, 16);
    view->SetCenterLongitude(0);
    frame = Settle(view);
    EXPECT_GT(CountTinted(frame->image, Rgb(kLonLatGrid), left), 0);
    EXPECT_GT(CountTinted(frame->image, Rgb(kLonLatGrid), right), 0);
    // No label near either edge: nothing drawn there.
    view->SetCenterLongitude(22.5);
    // The edges now stand at 22.5 + 180 = 202.5, that is 157.5 W. The strips must be free of the
    // colour altogether, so neither a label nor a meridian may fall in them.
    frame = Settle(view);
    EXPECT_EQ(CountTinted(frame->image, Rgb(kLonLatGrid), left), 0);
    EXPECT_EQ(CountTinted(frame->image, Rgb(kLonLatGrid), right), 0);
}

// ---- Positions ---------------------------------------------------------------------------------------

// The marker's centroid within a pixel of the sub-satellite point computed
// by python3-sgp4, on both axes; centred on the satellite's own longitude it
// sits in the middle, centred opposite it sits on the edge.
TEST_F(AltitudeViewTest, MarkerOnTheOraclePositionInBothAxes)
{
    double lon = 0, lat = 0, altitude = 0;
    std::string why;
    // Without the interpreter or its module there is nothing to compare with, so the test is
    // skipped and does not fail.
    if (!OraclePoint(kDate, lon, lat, altitude, why))
        GTEST_SKIP() << "python3-sgp4 oracle not available: " << why;
    AltitudeUnderTest* view = Place();
    // Drawn without a track, because the centroid is taken over all pixels of this colour.
    const CSharedPtr<SatelliteInstance> style = Style(kMarker, false);
    ASSERT_TRUE(view->Add(5, Find(5), style.Get()));
    for (bool longitudeAxis : {true, false}) {
        SCOPED_TRACE(longitudeAxis ? "longitude" : "latitude");
        SetRange(view, 0, 1000, false, longitudeAxis);
        view->SetCenterLongitude(10);
        const auto frame = Settle(view);
        // The expected point holds for kDate alone, so a frame of another time would make the
        // comparison below meaningless.
        ASSERT_DOUBLE_EQ(frame->julianDate, kDate);
        const int w = frame->image.width(), h = frame->image.height();
        // The centre longitude enters the longitude axis only. One pixel of tolerance in an image
        // 900 wide is 0.4 degrees of longitude.
        const double x = longitudeAxis ? altitude_plot::LongitudeToX(lon, 10, w) : altitude_plot::LatitudeToX(lat, w);
        const double y = altitude_plot::AltitudeToY(altitude, 0, 1000, h);
        double cx = 0, cy = 0;
        ASSERT_TRUE(Centroid(frame->image, Rgb(kMarker), cx, cy));
        EXPECT_NEAR(cx, x, 1.0);
        EXPECT_NEAR(cy, y, 1.0);
        ASSERT_EQ(frame->tooltips.size(), 1u);
    }
    SetRange(view, 0, 1000);
    view->SetCenterLongitude(lon);
    auto frame = Settle(view);
    double cx = 0, cy = 0;
    ASSERT_TRUE(Centroid(frame->image, Rgb(kMarker), cx, cy));
    EXPECT_NEAR(cx, frame->image.width() / 2.0, 1.0);
    // The sum may pass 180, so this also puts a longitude outside the usual range through the
    // view.
    view->SetCenterLongitude(lon + 180);
    frame = Settle(view);
    const int w = frame->image.width(), h = frame->image.height();
    ASSERT_TRUE(Centroid(frame->image, Rgb(kMarker), cx, cy));
    // x = 0 and x = W are the same longitude; rounding picks either.
    EXPECT_TRUE(cx < 8.0 || cx > w - 8.0) << cx;
    // Rules out a second part of the marker away from the edges: columns 20 to w - 21 must not
    // hold a single pixel of it.
    EXPECT_EQ(CountIn(frame->image, Rgb(kMarker), QRect(20, 0, w - 40, h)), 0);
}

// ---- Tracks -----------------------------------------------------------------------------------------

// One orbit forward runs past an edge and comes back at the other; above
// the maximum the satellite keeps its track but has no marker or tooltip.
TEST_F(AltitudeViewTest, TrackAtBothEdgesAndNoMarkerAboveTheMaximum)
{
    AltitudeUnderTest* view = Place();
    const CSharedPtr<SatelliteInstance> style = Style(kMarker, true);
    ASSERT_TRUE(view->Add(5, Find(5), style.Get()));
    SetRange(view, 0, 1000);
    auto frame = Settle(view);
    const int w = frame->image.width(), h = frame->image.height();
    // The orbit has to touch the two outermost columns on both sides; a track that stopped short
    // of an edge or jumped over it would leave one strip empty.
    EXPECT_GT(CountIn(frame->image, Rgb(kMarker), QRect(0, 0, 2, h)), 0);
    EXPECT_GT(CountIn(frame->image, Rgb(kMarker), QRect(w - 2, 0, 2, h)), 0);
    EXPECT_EQ(frame->tooltips.size(), 1u);

    // At 15.72 revolutions a day the satellite flies about 350 km up, so the whole orbit lies
    // above a maximum of 200 km and the image must hold no pixel of its colour.
    SetRange(view, 0, 200);
    frame = Settle(view);
    EXPECT_TRUE(frame->tooltips.empty());
    EXPECT_EQ(CountIn(frame->image, Rgb(kMarker), frame->image.rect()), 0);
    CSharedPtr<SatelliteInstance> instance;
    {
        // The lock covers the lookup; the shared pointer keeps the instance alive after it is
        // released.
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        instance = view->GetSatelliteGroup().Lookup(MakeSatelliteId(5));
    }
    ASSERT_TRUE(instance);
    // The track is still computed although nothing of it falls inside the plot.
    EXPECT_GT(instance->GetTrack(true).GetCount(), 0u);
    // The position is stored all the same: the tooltip reads it.
    EXPECT_TRUE(view->FormatSatelliteTooltip(MakeSatelliteId(5)).endsWith(QStringLiteral(" km")));
}

// ---- Status and tooltip ----------------------------------------------------------------------------------

TEST_F(AltitudeViewTest, StatusInTheMiddleAndTooltipWithTheStoredPosition)
{
    AltitudeUnderTest* view = Place();
    view->SetCenterLongitude(10);
    const CSharedPtr<SatelliteInstance> style = Style(kMarker, false);
    ASSERT_TRUE(view->Add(5, Find(5), style.Get()));
    SetRange(view, 0, 1000);
    auto frame = Settle(view);
    SetRange(view, 0, 40000);
    frame = Settle(view);
    // With an odd height, height / 2 is cut to a whole row half a pixel off the middle, and the
    // status text would no longer read exactly 20000 km.
    ASSERT_EQ(view->height() % 2, 0);
    std::string longitude;
    FormatLongitude(10.0, longitude, 1, true);
    const QString want = QStringLiteral("Altitude: 20000 km Longitude: ") + QString::fromStdString(longitude);
    // Emptied so that the text read below can only come from this mouse move.
    graphics_.texts.clear();
    QTest::mouseMove(view, QPoint(view->width() / 2, view->height() / 2));
    Drain();
    ASSERT_FALSE(graphics_.texts.empty());
    EXPECT_EQ(graphics_.texts.back(), want);

    // On the latitude axis the middle column is the equator, whatever the centre longitude; it is
    // still 10 here.
    SetRange(view, 0, 40000, false, false);
    Settle(view);
    std::string latitude;
    FormatLatitude(0.0, latitude, 1, true);
    EXPECT_EQ(view->StatusTextAt(QPoint(view->width() / 2, view->height() / 2)),
              QStringLiteral("Altitude: 20000 km Latitude: ") + QString::fromStdString(latitude));
    EXPECT_TRUE(view->StatusTextAt(QPoint(-1, 3)).isEmpty());

    GeodeticPosition position;
    // The expected text is built from the satellite itself at kDate, independently of the position
    // the view has stored.
    ASSERT_TRUE(Find(5)->GetGeodeticPosition(kDate, position));
    std::string lonText, latText;
    FormatLongitude(position.GetLongitudeDeg(), lonText, 2, true);
    FormatLatitude(position.GetLatitudeDeg(), latText, 2, true);
    EXPECT_EQ(view->FormatSatelliteTooltip(MakeSatelliteId(5)),
              QString::asprintf("SAT 5\n%s\n%s\n%1.1f km", lonText.c_str(), latText.c_str(),
                                position.GetAltitudeKm()));
    // Satellite 6 was never added to this view, so it has no text.
    EXPECT_TRUE(view->FormatSatelliteTooltip(MakeSatelliteId(6)).isEmpty());

    // The same text through the real hover path over the marker's tool.
    frame = view->CurrentFrame();
    ASSERT_EQ(frame->tooltips.size(), 1u);
    EXPECT_EQ(HoverForToolTip(*view, frame->tooltips[0].rect.center()),
              ViewToolTipText(view->FormatSatelliteTooltip(MakeSatelliteId(5))));
}

// ---- Output ------------------------------------------------------------------------------------------

// At 600 dots per inch the picture goes to the printer with the printing
// font size; at 150 it is drawn as pixels at the size scaled to the page.
TEST_F(AltitudeViewTest, PrintQualitiesAndTheirFontRule)
{
    AltitudeUnderTest* view = Place();
    for (int resolution : {600, 150}) {
        SCOPED_TRACE(resolution);
        dialogs_.resolution = resolution;
        dialogs_.pdfPath = folder_.filePath(QStringLiteral("plot%1.pdf").arg(resolution));
        // The second pass uses the same view, so the count starts from the drawings the first one
        // left.
        const size_t before = view->OutputDrawings().size();
        view->Output().PrintView();
        // Printing may still be running when PrintView returns; the records and the file are
        // complete only after this wait.
        view->WaitForOutputs();
        EXPECT_EQ(view->Output().PrintQuality(), resolution);
        const auto drawings = view->OutputDrawings();
        ASSERT_EQ(drawings.size(), before + 1);
        const auto& drawn = drawings.back();
        if (resolution >= 300) {
            EXPECT_EQ(drawn.deviceType, int(QInternal::Printer));
            // The records hold floats, so the expected sizes are cast the same way and can be
            // compared exactly.
            EXPECT_EQ(drawn.labelPoints, float(view->GetMinFontSize()));
        } else {
            EXPECT_EQ(drawn.deviceType, int(QInternal::Image));
            EXPECT_EQ(drawn.labelPoints, float(view->GetScaledFontSize(drawn.rect)));
        }
        // The page keeps the window's aspect.
        EXPECT_NEAR(double(drawn.rect.width()) / drawn.rect.height(), double(view->width()) / view->height(), 0.01);
        EXPECT_GT(QFile(dialogs_.pdfPath).size(), 0);
    }
}

// The worker's frame and an output draw at once: a save runs to its end
// while the worker waits inside its layers, and the worker publishes a
// frame while a save waits inside its own.
TEST_F(AltitudeViewTest, AnOutputAndTheWorkerDrawAtOnce)
{
    // Each pass opens its own view, because a view that has been released once can no longer be
    // held.
    for (bool holdWindow : {true, false}) {
        SCOPED_TRACE(holdWindow ? "worker held" : "save held");
        AltitudeUnderTest* view = Place();
        const CSharedPtr<SatelliteInstance> style = Style(kMarker, true);
        ASSERT_TRUE(view->Add(5, Find(5), style.Get()));
        Settle(view);
        // Frames are told apart by pointer below: the same pointer means that nothing new has been
        // published.
        const auto before = view->CurrentFrame();
        dialogs_.imagePath = folder_.filePath(holdWindow ? QStringLiteral("beside-the-worker.png")
                                                         : QStringLiteral("held-save.png"));
        // Set only after Settle, so the drawing that gets held is the one started below and not a
        // frame still on its way.
        view->HoldNext(holdWindow);
        if (holdWindow) {
            view->HandOver().Worker().RequestRecalc();
            // Waits until the drawing is really inside its layers. Without this the save could
            // finish before the worker had begun, and the test would prove nothing.
            ASSERT_TRUE(view->Entered().Wait(std::chrono::seconds(20)));
            view->Output().SaveViewToFile();
            // The event shows the end of the save while the worker is still held, with the message
            // loop kept running meanwhile.
            EXPECT_TRUE(PumpUntil([&] { return view->HandOver().Worker().JobIdleEvent().IsSet(); }));
            EXPECT_EQ(QImageReader(dialogs_.imagePath).size(), QSize(320, 200));
            EXPECT_EQ(view->CurrentFrame(), before) << "the worker is still held";
        } else {
            view->Output().SaveViewToFile();
            ASSERT_TRUE(view->Entered().Wait(std::chrono::seconds(20)));
            view->HandOver().Worker().RequestRecalc();
            EXPECT_TRUE(PumpUntil([&] { return view->CurrentFrame() != before; }));
            EXPECT_FALSE(QFile::exists(dialogs_.imagePath)) << "the save is still held";
        }
        // Must come before WaitForOutputs, which in the second pass waits for the very save that
        // is being held.
        view->Release();
        view->WaitForOutputs();
        EXPECT_TRUE(PumpUntil([&] { return view->CurrentFrame() != before; }));
        EXPECT_TRUE(QFile::exists(dialogs_.imagePath));
        // Deleting the frame runs the view's destructor, which ends its threads before the next
        // pass starts.
        delete view->parentWidget();
        Drain();
    }
}

TEST_F(AltitudeViewTest, ImmediateRecordingOfOneMinuteAtOneSecond)
{
    auto log = std::make_shared<outputtest::MovieLog>();
    // The fake factory has to be in place before the command runs; otherwise a real movie file
    // would be written.
    outputtest::InstallFakeMovieWriters(*log);
    AltitudeUnderTest* view = Place();
    dialogs_.moviePath = folder_.filePath(QStringLiteral("plot.avi"));
    // A reference, so the values set here are what ChooseMovie hands back.
    SaveMovieOptions& movie = dialogs_.movieOptions;
    movie.width = 64;
    movie.height = 48;
    movie.immediate = 1;
    // One minute at 1000 ms a frame is 60 frames, and at an acceleration of 1 each frame moves the
    // view's time by one second.
    movie.durationMinutes = 1;
    movie.framePeriodMs = 1000;
    movie.acceleration = 1;
    ASSERT_TRUE(view->Output().CanRecord());
    view->Output().RecordViewToAvi();
    view->WaitForOutputs();
    EXPECT_TRUE(view->Output().CanRecord());
    // Each frame's bytes are checked by the writer: 64 x 48 x 4.
    EXPECT_EQ(log->writers, 1);
    EXPECT_EQ(log->Frames(), 60u);
    EXPECT_TRUE(log->closed);
    EXPECT_EQ(log->width, 64);
    EXPECT_EQ(log->height, 48);
    const auto drawings = view->OutputDrawings();
    ASSERT_EQ(drawings.size(), 60u);
    // Frame i belongs to kDate plus i seconds. A double near 2454731 steps by about 4.7e-10 day,
    // or 40 microseconds, so the tolerance of 1e-4 seconds is just above the rounding.
    for (size_t i = 0; i < drawings.size(); ++i)
        EXPECT_NEAR((drawings[i].julianDate - kDate) * 86400.0, double(i), 1e-4) << "frame " << i;
    // The recording steps through a time of its own: the view's clock still stands at kDate.
    EXPECT_DOUBLE_EQ(view->Time().ViewJulianDate(), kDate);
}

// A real-time recording of negative duration runs until the view closes.
TEST_F(AltitudeViewTest, RealTimeRecordingRunsUntilTheViewCloses)
{
    auto log = std::make_shared<outputtest::MovieLog>();
    outputtest::InstallFakeMovieWriters(*log);
    AltitudeUnderTest* view = Place();
    dialogs_.moviePath = folder_.filePath(QStringLiteral("live.avi"));
    dialogs_.movieOptions.width = 32;
    dialogs_.movieOptions.height = 24;
    dialogs_.movieOptions.immediate = 0;
    // With no end set, closing the view is the one thing in this test that finishes the recording.
    dialogs_.movieOptions.durationMinutes = -1;
    dialogs_.movieOptions.framePeriodMs = 20;
    view->Output().RecordViewToAvi();
    // While a recording runs the view does not take another.
    EXPECT_FALSE(view->Output().CanRecord());
    // Three frames show that the recording is under way before the view is closed.
    ASSERT_TRUE(PumpUntil([&] {
        return log->Frames() >= 3;
    }));
    {
        // The writer fills the log from another thread. The lock is given back before the view is
        // deleted, since a writer needing it to close would otherwise keep the destructor waiting.
        std::lock_guard lock(log->lock);
        EXPECT_FALSE(log->closed);
    }
    delete view->parentWidget();
    Drain();
    std::lock_guard lock(log->lock);
    EXPECT_TRUE(log->closed);
}

// The arrows move the centre by a degree; a drag without a current object
// pans by the pointer's share of 360 degrees.
TEST_F(AltitudeViewTest, ArrowsAndDragsPanTheCentre)
{
    AltitudeUnderTest* view = Place();
    view->SetCenterLongitude(0);
    // Reads the edited centre under the worker's lock, so the key and drag results can be checked
    // without waiting for a frame.
    const auto center = [&] {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        return view->EditedCenter().GetFixedPosition().GetLongitudeDeg();
    };
    QTest::keyClick(view, Qt::Key_Left);
    // The left arrow moves the centre east, so the picture shifts right. One step left and two
    // right then give 0 + 1 - 2 = -1.
    EXPECT_NEAR(center(), 1.0, 1e-9);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_NEAR(center(), -1.0, 1e-9);
    const int w = view->width();
    QTest::mouseMove(view, QPoint(w / 2, 50));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(w / 2, 50), view->mapToGlobal(QPointF(w / 2, 50)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    // In a move event the changed button is none; the held left button appears in the button
    // state, which is what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(w / 2 + w / 4, 50), view->mapToGlobal(QPointF(w / 2 + w / 4, 50)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    // Dragging to the right moves the centre west. For a width of 900 the pointer goes 225 pixels,
    // which is 90 degrees, from -1 to -91. w / 4 is a whole-number division in both places, so
    // other widths agree too.
    EXPECT_NEAR(center(), -1.0 - (w / 4) * 360.0 / w, 1e-6);
}

// The quality table: window frames at high speed (no antialiasing, no
// smooth pixmap transforms), images with the painter's defaults.
TEST_F(AltitudeViewTest, FrameAndImageQualities)
{
    AltitudeUnderTest* view = Place();
    Settle(view);
    const auto windows = view->WindowDrawings();
    ASSERT_FALSE(windows.empty());
    for (const auto& drawn : windows) {
        EXPECT_FALSE(drawn.hints.testFlag(QPainter::Antialiasing));
        EXPECT_FALSE(drawn.hints.testFlag(QPainter::SmoothPixmapTransform));
    }
    dialogs_.imagePath = folder_.filePath(QStringLiteral("quality.png"));
    view->Output().SaveViewToFile();
    view->WaitForOutputs();
    const auto outputs = view->OutputDrawings();
    ASSERT_EQ(outputs.size(), 1u);
    // The defaults are asked of a fresh painter on an image, so the test follows whatever Qt sets
    // and names no hints itself.
    QImage probe(4, 4, QImage::Format_ARGB32);
    QPainter defaults(&probe);
    EXPECT_EQ(outputs[0].hints, defaults.renderHints());

    ApplyPlotQuality(defaults, PlotQuality::HighQuality);
    EXPECT_TRUE(defaults.renderHints().testFlag(QPainter::Antialiasing));
    EXPECT_TRUE(defaults.renderHints().testFlag(QPainter::SmoothPixmapTransform));
    EXPECT_TRUE(defaults.renderHints().testFlag(QPainter::TextAntialiasing));
}

// The writer refuses the format, and the test expects three things of the recording: no frames, a
// message naming the file, and no file left on disk.
TEST_F(AltitudeViewTest, RefusedMovieFormatIsReportedAndTheFileGoes)
{
    auto log = std::make_shared<outputtest::MovieLog>();
    log->failFormat = true;
    outputtest::InstallFakeMovieWriters(*log);
    // The sink is shared by the whole program, so the former one is remembered and put back once
    // the outputs have finished posting.
    const auto previous = AttachedNotificationSink();
    const auto captured = std::make_shared<CapturedTexts>();
    AttachNotificationSink(captured);
    AltitudeUnderTest* view = Place();
    dialogs_.moviePath = folder_.filePath(QStringLiteral("refused.avi"));
    // The fake writer need not create a file, so an empty one is put there first. Its absence at
    // the end then shows that it was removed.
    QFile stub(dialogs_.moviePath);
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.close();
    dialogs_.movieOptions.width = 32;
    dialogs_.movieOptions.height = 32;
    dialogs_.movieOptions.immediate = 1;
    dialogs_.movieOptions.durationMinutes = 1;
    dialogs_.movieOptions.framePeriodMs = 1000;
    view->Output().RecordViewToAvi();
    view->WaitForOutputs();
    AttachNotificationSink(previous);
    EXPECT_EQ(log->Frames(), 0u);
    EXPECT_FALSE(QFile::exists(dialogs_.moviePath));
    const auto texts = captured->Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Failed to set the AVI format for '" + dialogs_.moviePath.toStdString() + "'."),
              texts.end());
}

// One save into an existing folder and one into a missing folder; the second must name the path
// with an error code and leave no file.
TEST_F(AltitudeViewTest, SavedImageAndAnUnwritableFolder)
{
    const auto previous = AttachedNotificationSink();
    const auto captured = std::make_shared<CapturedTexts>();
    AttachNotificationSink(captured);
    AltitudeUnderTest* view = Place();
    dialogs_.imagePath = folder_.filePath(QStringLiteral("plot.png"));
    view->Output().SaveViewToFile();
    view->WaitForOutputs();
    QImageReader reader(dialogs_.imagePath);
    // The size is read back through the reader, so the file must really be an image of the chosen
    // 320 x 200 and not just exist.
    EXPECT_EQ(reader.size(), QSize(320, 200));

    dialogs_.imagePath = folder_.filePath(QStringLiteral("missing/folder/plot.png"));
    view->Output().SaveViewToFile();
    view->WaitForOutputs();
    AttachNotificationSink(previous);
    // Only the fixed start of the message is compared, because the code after the bracket depends
    // on the system. The check for [0] below makes sure that a real error code was reported.
    const std::string prefix = "Failed to save image '" + dialogs_.imagePath.toStdString() + "' [";
    const auto texts = captured->Texts();
    const auto found = std::find_if(texts.begin(), texts.end(),
                                    [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    ASSERT_NE(found, texts.end());
    EXPECT_EQ(found->find("[0]"), std::string::npos) << *found;
    EXPECT_FALSE(QFile::exists(dialogs_.imagePath));
}

// Nothing of a frame is painted before the first; a resize makes the
// worker's image anew at the next frame, and only then.
TEST_F(AltitudeViewTest, PaintBeforeTheFirstFrameAndResizing)
{
    {
        // This view has no frame and no worker picture; grab paints it without showing it, and
        // every pixel must be the plain window colour.
        ViewAltitude unplaced;
        unplaced.resize(120, 90);
        EXPECT_EQ(unplaced.CurrentFrame(), nullptr);
        const QImage painted = unplaced.grab().toImage();
        const QRgb window = unplaced.palette().window().color().rgb();
        // Counts against the size of the grabbed picture and not 120 x 90, as a screen scale would
        // enlarge it.
        EXPECT_EQ(CountIn(painted, window, painted.rect()), painted.width() * painted.height());
    }
    AltitudeUnderTest* view = Place();
    Settle(view);
    const int made = view->ImageCreations();
    Settle(view);
    // A second frame at the same size has to reuse the image already made.
    EXPECT_EQ(view->ImageCreations(), made);
    QWidget* frame = view->parentWidget();
    frame->resize(frame->width() + 40, frame->height() + 30);
    Drain();
    ASSERT_TRUE(PumpUntil([&] {
        auto f = view->CurrentFrame();
        return f && f->image.size() == view->size();
    }));
    // Width and height change in one resize, so exactly one new image is expected.
    EXPECT_EQ(view->ImageCreations(), made + 1);
}

// ---- Bad input ----------------------------------------------------------------------------------------

TEST_F(AltitudeViewTest, PageRefusesUnusableRangesNamingTheField)
{
    // An empty sink takes the refusals, so no message waits for an answer; the text is still kept
    // by the page and read through LastRefusal.
    ViewPropertyPage::SetRefusalSink([](QWidget*, const QString&) {});
    AltitudeUnderTest* view = Place();
    auto* page = static_cast<ViewAltitudePP*>(view->GetOwnPage());
    ASSERT_NE(page, nullptr);
    struct Case {
        const char* minimum;
        const char* maximum;
        const char* field; // null: accepted
    };
    // An equal or reversed pair is blamed on the minimum, a value that is not finite on its own
    // field. The abc row must stay last: the check after the loop reads the minimum it leaves
    // behind, and 0 to 300 is a usable range.
    const Case cases[] = {
        {"500", "500", "Altitude minimum"}, {"600", "500", "Altitude minimum"}, {"nan", "1000", "Altitude minimum"},
        {"0", "inf", "Altitude maximum"},   {"100", "2000", nullptr},          {"abc", "300", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.minimum) + ".." + c.maximum);
        // Filled anew from the view in each pass, so the texts of a refused pass do not stay in
        // the page.
        view->InitPropertyPage(*page);
        const AltitudeSettings before = view->EditedSettings();
        page->Control<QLineEdit>(ViewAltitudePP::kMinimumId)->setText(QString::fromLatin1(c.minimum));
        page->Control<QLineEdit>(ViewAltitudePP::kMaximumId)->setText(QString::fromLatin1(c.maximum));
        const bool applied = view->ApplyPropertyPage(*page);
        if (c.field) {
            EXPECT_FALSE(applied);
            EXPECT_TRUE(page->LastRefusal().startsWith(QString::fromLatin1(c.field) + QStringLiteral(": ")))
                << page->LastRefusal().toStdString();
            // A refusal leaves the settings as a whole unchanged, including the field that was in
            // order.
            EXPECT_EQ(view->EditedSettings(), before);
        } else {
            EXPECT_TRUE(applied);
            EXPECT_EQ(view->EditedSettings().maximumAltitudeKm, QString::fromLatin1(c.maximum).toDouble());
        }
    }
    // "abc" reads as 0, as C reads it.
    EXPECT_EQ(view->EditedSettings().minimumAltitudeKm, 0.0);
}

// The centre has no latitude row; the page opens on West and 0 and, once
// filled, shows the hemisphere the position texts give (0 is East, -0.4 0
// West: the fault was a centre on 0 kept at West while the texts said E); the
// symbol sizes read 0 from the start.
TEST_F(AltitudeViewTest, PageCentreRowsAndSymbolSizes)
{
    AltitudeUnderTest* view = Place();
    auto* page = static_cast<ViewAltitudePP*>(view->GetOwnPage());
    // Looked up before Initialize, so the West and 0 checked next are the state the page is built
    // with.
    const CenterControls controls = FindCenterControls(*page);
    ASSERT_TRUE(controls.latitude && controls.west && controls.east && controls.longitude);
    EXPECT_TRUE(controls.west->isChecked());
    EXPECT_EQ(controls.longitude->text(), QStringLiteral("0"));
    page->Initialize();
    // isHidden tells whether a control was hidden itself; isVisible would be false for all of them
    // on a page that is not shown.
    EXPECT_TRUE(controls.latitude->isHidden());
    EXPECT_TRUE(controls.north->isHidden());
    EXPECT_FALSE(controls.longitude->isHidden());
    struct Case {
        double longitudeDeg;
        bool east;
        const char* shown;
    };
    // The second 0 follows a western value on purpose: it shows that the page goes back from West
    // to East. The field shows no sign, so -12 reads 12 with West checked, and -0.4 reads 0 but
    // keeps West.
    for (const Case& c : {Case{0.0, true, "0"}, Case{-12.0, false, "12"}, Case{-0.4, false, "0"},
                          Case{0.0, true, "0"}, Case{12.0, true, "12"}}) {
        SCOPED_TRACE(c.longitudeDeg);
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            view->EditedCenter().SetFixedPosition(c.longitudeDeg, 0.0, 0.0);
        }
        view->InitPropertyPage(*page);
        EXPECT_EQ(controls.east->isChecked(), c.east);
        EXPECT_EQ(controls.west->isChecked(), !c.east);
        EXPECT_EQ(controls.longitude->text(), QString::fromLatin1(c.shown));
    }
    EXPECT_EQ(page->Control<QLineEdit>(ViewAltitudePP::kSatelliteSizeId)->text(), QStringLiteral("0"));
    EXPECT_EQ(page->Control<QLineEdit>(ViewAltitudePP::kObserverSizeId)->text(), QStringLiteral("0"));
}

// Both limits fall back together: for nan and 1000 the usable 1000 is dropped as well, and the
// range becomes 0 to 40000.
TEST_F(AltitudeViewTest, DocumentWithAnUnusableRangeOpensWithTheDefaults)
{
    const char* const ranges[][2] = {{"500", "500"}, {"600", "500"}, {"nan", "1000"}, {"low", "high"}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(std::string(range[0]) + ".." + range[1]);
        pugi::xml_document document;
        pugi::xml_node element = document.append_child("ViewAltitude");
        pugi::xml_node properties = element.append_child("Properties");
        properties.append_attribute("ALTITUDE_MIN_KM") = range[0];
        properties.append_attribute("ALTITUDE_MAX_KM") = range[1];
        // Stands on the same node as the bad range and is still read, so just the range is
        // replaced and not the other settings.
        properties.append_attribute("LONGITUDE") = "0";
        ViewAltitude view(&element);
        EXPECT_EQ(view.EditedSettings().minimumAltitudeKm, 0.0);
        EXPECT_EQ(view.EditedSettings().maximumAltitudeKm, 40000.0);
        EXPECT_FALSE(view.EditedSettings().longitudeAxis);
    }
}

// The document round trip and the factory's name.
TEST_F(AltitudeViewTest, SavedElementReadsBackAndTheViewIsRegistered)
{
    // The range differs from the defaults of 0 and 40000, so limits lost in saving or reading
    // would show up in the comparison.
    AltitudeSettings settings;
    settings.minimumAltitudeKm = 200;
    settings.maximumAltitudeKm = 36000;
    settings.showLonLatGrid = false;
    settings.backgroundColor = 0x202020;
    pugi::xml_document document;
    {
        // This view is gone before the second one is built, so the settings can reach that one
        // through the document only.
        ViewAltitude view;
        view.SetEditedSettings(settings);
        view.SaveToXml(document);
    }
    const pugi::xml_node element = document.child("ViewAltitude");
    ASSERT_TRUE(element);
    ViewAltitude read(&element);
    EXPECT_EQ(read.EditedSettings(), settings);
    EXPECT_EQ(read.GetViewClassName(), QStringLiteral("ViewAltitude"));
    EXPECT_EQ(read.GetTitlePrefix(), QStringLiteral("Altitude"));
    EXPECT_EQ(read.HelpTopic(), QStringLiteral("ViewsAltitude.htm"));

    std::vector<std::string> names;
    // The registered name has to equal the element name written by SaveToXml, as it is what links
    // a saved element to its view class.
    for (const ViewRegistration& view : PlotViewRegistrations())
        names.push_back(view.elementName);
    EXPECT_NE(std::find(names.begin(), names.end(), "ViewAltitude"), names.end());
}
