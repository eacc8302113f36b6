#pragma once
// The OpenGL globe. Its worker owns a compatibility-profile context current
// on an off-screen surface and draws each frame with the fixed pipeline into
// a framebuffer of the client size: the WGS-84 ellipsoid skinned with the
// Earth images (day and night halves cut by a plane facing the Sun), the
// terminator, boundaries and grid, the satellites with footprints, markers
// and tracks, the bodies, the observers and the user overlays. The pixels
// are read back, the labels are drawn over them with QPainter, and the
// image is published with the matrices it was drawn with; the window only
// paints the newest image and picks with those matrices.
//
// Threads: every GL call is on the worker (the context, its lists, skins and
// textures are made, used and deleted there). The window never waits.

#include "views/framework/output/PictureOutput.h"
#include "views/framework/picture/DrawingContext.h"
#include "views/framework/picture/PictureViewPart.h"
#include "views/graphics/globe/ViewSphericalBase.h"

#include <pugixml.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QOffscreenSurface;
class QPainter;
struct SaveImageOptions;
struct SaveMovieOptions;

class ViewSphericalOpenGL : public ViewSphericalBase {
    Q_OBJECT
public:
    explicit ViewSphericalOpenGL(const pugi::xml_node* element = nullptr);
    ~ViewSphericalOpenGL() override;

    QString GetViewClassName() const override { return QStringLiteral("ViewSpherical"); }
    static bool CreateView(const pugi::xml_node* element);
    void StartWorkerThread() override;

    bool ScreenToGlobe(double x, double y, double depth, double& lonRad, double& latRad,
                       double& altitudeM) const override;
    double GlobeToScreen(double altitudeKm) const override;

    // Tests and benchmarks: frames drawn, skin and label-font builds, the
    // label font's pixel size of the last frame.
    int FramesDrawn() const { return framesDrawn_.load(); }
    int SkinBuilds() const { return skinBuilds_.load(); }
    int FontBuilds() const { return fontBuilds_.load(); }
    int LabelFontPointSize() const { return labelFontPoints_.load(); }
    // Benchmarks: one frame drawn on the calling thread (the user-interface
    // thread of a view whose worker never started), which then owns the
    // context until ReleaseHere.
    std::shared_ptr<const GlobeFrame> DrawFrameHere(const ViewObjectSnapshot& snapshot);
    void ReleaseHere() { ReleaseGL(); }

    // Printing, image saving and movie recording (GlobeOutput.cpp): each on
    // a thread of its own with a context of its own.
    bool ReadyToOutput(ViewOutputKind kind) const override
    {
        return kind != ViewOutputKind::Print || !printing_.load();
    }
    void StartPrint() override;
    void StartSave() override;
    void StartRecord() override;
    // The print picture for a page of pageSize device pixels and a view of
    // clientSize, drawn on painter at (0, 0) through a context on surface
    // (made by CreateGLSurface), on the calling thread.
    void PrintPage(QPainter& painter, const QSize& pageSize, const QSize& clientSize, QOffscreenSurface* surface);
    // Tests: the off-screen frames drawn so far.
    int ExportFramesDrawn() const { return exportFramesDrawn_.load(); }

protected:
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void OnResult() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The land mask of the fills (white land, black sea), the application's
    // copy as the maps use it; null without it. Asked on the worker.
    virtual QImage LandMaskImage() const;
    // Ends the print, save and record threads; derived views that draw
    // through their own overrides call it before they go.
    void StopOutputJobs();

private:
    struct GLState;
    struct Scene;
    // Worker: the context and the static lists, made at the worker's start.
    void InitGL();
    // The scene's settings, sizes, date and centre from the committed copies.
    void TakeCommittedScene(Scene& scene);
    void SetSceneCenter(Scene& scene, const GeodeticPosition& center);
    // Draws the scene with the current state into its framebuffer, reads it
    // back and draws the labels; null when the framebuffer cannot be made.
    std::shared_ptr<GlobeFrame> DrawSceneFrame(Scene& scene, const ViewObjectSnapshot& snapshot);
    // Off-screen passes (GlobeOutput.cpp).
    struct ExportState;
    struct ExportPass;
    ExportState TakeExportState();
    QImage RenderExport(ExportPass& pass, const ExportState& state, DrawingContext::Target target, const QSize& size,
                        int labelPoints, const SaveImageOptions* stamp);
    void DrawDateStamp(QPainter& painter, const QRect& rect, double julianDate, const SaveImageOptions& options,
                       int labelPoints) const;
    void SaveImage(QOffscreenSurface* surface, const QString& path, const QByteArray& format,
                   const SaveImageOptions& options);
    void RecordMovie(QOffscreenSurface* surface, const QString& path, const SaveMovieOptions& options);
    QOffscreenSurface* TakeOutputSurface();
    void ReturnOutputSurface(QOffscreenSurface* surface);
    void InitGLState(GLState& state);
    void ReleaseGL();
    // A current context's static lists and state; its lists and skins
    // deleted (made current for it).
    void InitContextState(GLState& state);
    static void ReleaseContextState(GLState& state);
    void RenderScene(Scene& scene);
    void BuildSkins(Scene& scene);
    void BuildEarthTexture(const QImage& image, unsigned& texture, const Scene& scene);
    void DrawSphere(const Scene& scene, uint32_t color, int alpha);
    void DrawTerminator(Scene& scene, double sunLonDeg, double sunLatDeg);
    void DrawBoundaries(Scene& scene);
    void DrawGrid(Scene& scene);
    void DrawSatellites(Scene& scene);
    void DrawSPICEBodies(Scene& scene);
    void DrawObservers(Scene& scene);
    void DrawUserSymbols(Scene& scene);
    void DrawUserLines(Scene& scene);
    void DrawUserTexts(Scene& scene);
    void DrawObjectMarker(Scene& scene, int shape, int size, double lonDeg, double latDeg, double altitudeKm,
                          uint32_t color, bool label, const std::string& text, bool background,
                          uint32_t backgroundColor, ObjectId tooltip, const CSharedPtr<CSmartPtr>& instance);
    void DrawLabels(QPainter& painter, const Scene& scene);

    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<GLState> gl_;  // worker only
    PictureViewPart picture_{*this};
    bool contextWarned_ = false;
    std::atomic<bool> fontDirty_{true};
    std::atomic<int> framesDrawn_{0}, skinBuilds_{0}, fontBuilds_{0}, labelFontPoints_{0};

    // Surfaces for the output threads: made and deleted on the user-interface
    // thread, each used by one thread at a time.
    std::mutex surfaceLock_;
    std::vector<std::unique_ptr<QOffscreenSurface>> outputSurfaces_;
    std::vector<QOffscreenSurface*> freeSurfaces_;
    std::atomic<bool> printing_{false};
    std::atomic<int> exportFramesDrawn_{0};
    OutputJobs outputJobs_{HandOver().Worker().JobIdleEvent()};
};
