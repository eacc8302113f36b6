#pragma once
// The base of the plots (the altitude plot; the radar sky plot next): views
// that draw their whole picture with QPainter and print, save and record it.
// A plot supplies its background (FillBackground) and its layers
// (DrawLayers); this base draws a frame in the worker's Compute into the
// worker's own image and publishes it as a PictureFrame with its tooltip
// areas (the picture part paints it and keeps the client rectangle), and
// prints, saves and records through PictureOutput on the view's output jobs.
//
// Threads: the worker's frame and each output's picture draw at once, each
// from its own drawing context (layer state that outlives a drawing belongs
// to the screen worker alone). Compute runs without the group lock on the
// worker's snapshot; an output takes its own snapshot under the group lock
// first. The window paints the published frame it holds by its reference,
// so a frame being drawn never replaces what is being painted. Output
// threads are joined before the view goes.

#include "views/framework/ViewSettingsPair.h"
#include "views/framework/picture/DrawingContext.h"
#include "views/framework/picture/PictureViewPart.h"
#include "views/graphics/LabelLayouts.h"
#include "views/graphics/ViewGdiplusProjection.h"
#include "views/framework/output/PictureOutput.h"

#include <QImage>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// How a plot's painter draws: its own defaults; high speed (no
// antialiasing, no smooth pixmap transforms, text as the painter draws it);
// high quality (antialiased lines and text, smooth pixmap transforms).
enum class PlotQuality { Defaults, HighSpeed, HighQuality };
void ApplyPlotQuality(QPainter& painter, PlotQuality quality);

class ViewPlot : public ViewGdiplusProjection {
    Q_OBJECT
public:
    explicit ViewPlot(QWidget* parent = nullptr);
    // Stops the worker and waits for the output threads.
    ~ViewPlot() override;

    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }
    // While no recording of this view runs.
    void StartPrint() override;
    void StartSave() override;
    void StartRecord() override;

    // The document name of a print job ("Altitude", "Radar").
    virtual QString DocumentName() const = 0;

    // The frame the window shows, or null before the first.
    std::shared_ptr<const PictureFrame> CurrentFrame() const;
    // How many times the worker made its image anew (tests: only the first
    // frame and frames after a resize do).
    int ImageCreations() const { return imageCreations_.load(); }
    // Waits for the print, save and record threads started so far (tests).
    void WaitForOutputs();

protected:
    // The marker, the label and (for a window frame) the tooltip area of an
    // object at a point of the rectangle, in the instance's display style.
    void DrawMark(QPainter& painter, const QRect& rect, const DrawingContext& drawing, ObjectId id,
                  TrackableObjectInstance* instance, const std::string& name, const QPoint& at, int halfSize);
    // DrawMark of a window frame in two steps, so that the painting may run
    // on other threads: PlaceMark on the drawing's thread (the label found
    // and placed, the tooltip area registered), then PaintMark.
    struct PlacedMark {
        bool placed = false;
        QPoint at; // in the rectangle
        int halfSize = 1;
        int shape = 0;
        QColor color, background;
        bool opaque = false;
        bool marker = false;                        // reaches the image
        const LabelLayouts::Label* label = nullptr; // painted: reaches the image
        ViewGdiplusProjection::PlacedLabel box;
        // The pixels the marker and the label may paint.
        QRect markerReach, labelReach;
    };
    // label: the object's kept label in the font of UseLabelFont (null:
    // none in this frame).
    void PlaceMark(const QRect& rect, const DrawingContext& drawing, ObjectId id, TrackableObjectInstance* instance,
                   const TrackableObjectInstance::Attributes& attributes, const LabelLayouts::Label* label,
                   const QPoint& at, int halfSize, PlacedMark& mark);
    // Takes the labels of a window frame in the label font for the
    // painter's device and the rectangle (Labels().Use).
    void UseLabelFont(QPainter& painter, const QRect& rect);
    // Paints a placed mark: on the drawing's thread with font null; on
    // another thread in that thread's copy of the label font, within clip
    // (a label out of the font's own face is left out: InFontOwnFace).
    void PaintMark(QPainter& painter, const QRect& rect, const PlacedMark& mark, const QRect* clip,
                   const LabelLayouts::ThreadFont* font) const;
    // A marker of whole pixels in the exact colour, centred on (x, y) of the
    // painter: the antialiasing put back by hand, as a whole catalogue's
    // saved painter states cost more than its markers.
    static void DrawWholePixelMarker(QPainter& painter, const QPen& pen, int x, int y, int shape, int halfSize);
    // The object labels of the window frames.
    LabelLayouts& Labels() { return labels_; }
    // The layers over the background, on the drawing's thread (the worker
    // or an output's), perhaps while another drawing runs.
    virtual void DrawLayers(QPainter& painter, const QRect& rect, const DrawingContext& drawing) = 0;
    // The quality of a window frame and of an image or movie frame.
    virtual PlotQuality FrameQuality() const { return PlotQuality::HighSpeed; }
    virtual PlotQuality ImageQuality() const { return PlotQuality::Defaults; }
    // The immediate recording: the edited settings taken once (group lock
    // held), then made the committed ones before each frame.
    virtual void TakeRecordingSettings() = 0;
    virtual void CommitRecordingSettings() = 0;

    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void OnResult() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The arrows move the centre a degree (Left east, Right west, Up south,
    // Down north; the centre becomes a fixed position); other keys go on.
    void keyPressEvent(QKeyEvent* event) override;

    // The client rectangle as the drawing threads see it.
    QRect ClientRectangle() const;

private:
    // Commits the edited settings and draws a whole picture (background,
    // layers, and with legend the date legend) for an output.
    double DrawForOutput(QPainter& painter, const QRect& rect, DrawingContext::Target target,
                         const SaveImageOptions* legend, const double* julianDate);
    // One page: the window's aspect fitted into the printable area, drawn
    // on the printer itself at 300 dpi and above (one unit per dot, the
    // labels at the printing font size), below as pixels of the page's size.
    void PrintPage(QPainter& painter, const QSize& pageSize, int printQuality, const QRect& window);

    PictureViewPart picture_{*this};
    QImage workerImage_; // the worker's own
    LabelLayouts labels_; // the worker's object labels
    std::atomic<int> imageCreations_{0};

    std::atomic<bool> printing_{false};
    std::atomic<bool> saving_{false};
    OutputJobs outputJobs_{HandOver().Worker().JobIdleEvent()};
};

// A plot with its own settings record (Save and Load with the document
// keys): the edited copy (group lock) written by the page and the loaders,
// the committed copy (settings lock) read by the drawing, the commit, the
// immediate recording's snapshot, and the document keys followed by the
// projection views' shared ones.
template <class Settings>
class SettingsPlot : public ViewPlot {
public:
    using ViewPlot::ViewPlot;

    Settings EditedSettings() const { return settings_.Edited(); }
    void SetEditedSettings(const Settings& settings) { settings_.SetEdited(settings); }
    Settings CommittedSettings() const { return settings_.Committed(); }

protected:
    // The committed copy after each commit (settings lock held): a view
    // replaces what it cannot draw, or takes application settings along.
    virtual void AdjustCommitted(Settings& /*committed*/) {}

    void CommitEditedSettings() override
    {
        std::lock_guard lock(HandOver().SettingsLock());
        ViewPlot::CommitEditedSettings();
        settings_.Commit();
        AdjustCommitted(settings_.committed);
        CommitSymbolSizes();
    }
    void TakeRecordingSettings() override
    {
        recording_.settings = settings_.edited;
        recording_.sizes = editedSymbolSizes_;
        recording_.font = EditedFont();
        recording_.center = EditedCenter();
    }
    void CommitRecordingSettings() override
    {
        // Group lock held: the edited copies stand in for a moment so that
        // the base's commits take the recording's values.
        std::lock_guard lock(HandOver().SettingsLock());
        settings_.committed = recording_.settings;
        AdjustCommitted(settings_.committed);
        std::swap(editedSymbolSizes_, recording_.sizes);
        CommitSymbolSizes();
        std::swap(editedSymbolSizes_, recording_.sizes);
        std::swap(EditedFont(), recording_.font);
        CommitFont();
        std::swap(EditedFont(), recording_.font);
        CommittedCenter() = recording_.center;
    }
    void SaveProperties(pugi::xml_node& properties) override
    {
        {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            settings_.edited.Save(properties);
        }
        SaveProjectionProperties(properties);
    }
    void LoadProperties(const pugi::xml_node& properties) override
    {
        {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            settings_.edited.Load(properties);
        }
        LoadProjectionProperties(properties);
    }

    // The own page's fill and apply: the page's settings (WriteSettings /
    // ReadSettings, false naming a refused field), then the rows every plot
    // page shares: symbol sizes, centre, font and time offset.
    template <class Page>
    void FillOwnPage(Page& own)
    {
        own.WhileUpdating([this, &own] {
            own.WriteSettings(EditedSettings());
            RefreshSatelliteSymbolSizeControl();
            RefreshObserverSymbolSizeControl();
            RefreshCenterControls();
            RefreshFontControls();
            Time().RefreshTimeOffsetControls();
        });
    }
    template <class Page>
    bool ApplyOwnPage(Page& own)
    {
        Settings settings = EditedSettings();
        if (!own.ReadSettings(settings))
            return false;
        if (!ReadFontControls() || !Time().ReadTimeOffsetControls())
            return false;
        {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            settings_.edited = settings;
        }
        ReadSymbolSizeControls();
        ReadCenterControls();
        return true;
    }

    ViewSettingsPair<Settings> settings_{*this};

private:
    struct Recording {
        Settings settings;
        SymbolSizeOffsets sizes;
        FontSettings font;
        ViewCenter center;
    };
    Recording recording_;
};
