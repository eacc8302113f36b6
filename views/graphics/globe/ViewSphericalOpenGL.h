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

#include "views/graphics/globe/ViewSphericalBase.h"

#include <pugixml.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class QOffscreenSurface;
class QPainter;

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

protected:
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void OnResult() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The sub-solar point (degrees) at a Julian date; false without a Sun.
    virtual bool SubSolarPoint(double julianDate, double& lonDeg, double& latDeg) const;
    // The land mask of the fills (white land, black sea), the application's
    // copy as the maps use it; null without it. Asked on the worker.
    virtual QImage LandMaskImage() const;

private:
    struct GLState;
    struct Scene;
    // Worker: the context and the static lists, made at the worker's start.
    void InitGL();
    void InitGLState();
    void ReleaseGL();
    void RenderScene(Scene& scene);
    void BuildSkins(Scene& scene);
    void BuildEarthTexture(const QImage& image, unsigned& texture, const Scene& scene);
    void DrawSphere(uint32_t color, int alpha);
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
    mutable std::mutex rectLock_;
    QRect clientRect_;
    bool contextWarned_ = false;
    std::atomic<bool> fontDirty_{true};
    // The tooltip points the frame holds, so unchanged ones are not posted again.
    std::map<ObjectId, QPoint> tooltipPoints_;
    std::atomic<int> framesDrawn_{0}, skinBuilds_{0}, fontBuilds_{0}, labelFontPoints_{0};
};
