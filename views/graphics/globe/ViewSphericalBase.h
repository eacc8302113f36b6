#pragma once
// The globe without its drawing interface: the settings (an edited copy the
// page, keys and wheel write, a committed copy the drawing reads), panning
// with the arrows and the mouse, zooming the field of view with Shift and
// the arrows or the wheel, dragging the current object out, and the read-out
// of the surface point under the pointer.
//
// Threads: keys, wheel, mouse and page run on the user-interface thread and
// write the edited settings under the group lock; the worker commits them.
// The read-out never waits for a frame: it picks with the matrices and the
// centre altitude published with the last frame.

#include "views/framework/ViewSettingsPair.h"
#include "views/framework/picture/PictureFrame.h"
#include "views/graphics/ViewProjection.h"
#include "views/graphics/globe/GlobeMath.h"
#include "views/graphics/globe/GlobeSettings.h"

#include <QImage>
#include <QRect>

#include <memory>
#include <string>
#include <vector>

// One finished globe frame: the picture (its objects' tool points one-pixel
// areas) with the matrices it was drawn with and the centre altitude.
class GlobeFrame final : public PictureFrame {
public:
    globe::FrameMatrices matrices;  // invalid (zeros) when nothing was drawn
    double centerAltitudeM = 0;
    // No OpenGL context could be made: the globe stays empty (the reason).
    bool noContext = false;
    std::string noContextReason;

protected:
    std::shared_ptr<PictureFrame> Copy() const override { return std::make_shared<GlobeFrame>(*this); }
};

class ViewSphericalBase : public ViewProjection {
    Q_OBJECT
public:
    explicit ViewSphericalBase(QWidget* parent = nullptr);
    ~ViewSphericalBase() override;

    GlobeSettings EditedGlobeSettings() const;
    void SetEditedGlobeSettings(const GlobeSettings& settings);
    GlobeSettings CommittedGlobeSettings() const;

    QString GetTitlePrefix() const override;
    void SaveToXml(pugi::xml_node& parent) override;

    // The frame the window shows, or null before the first.
    std::shared_ptr<const GlobeFrame> CurrentFrame() const;
    // The read-out's text for a client point ("- -" off the globe or before
    // the first frame).
    QString SurfaceText(const QPoint& point) const;

    // Own-page edit 1085 shows the edited angle.
    virtual void RefreshZoomControl();
    // Edited to committed settings (settings lock).
    virtual void CommitViewSettings();
    // A client point (y down) at a window depth in the last frame's picture
    // -> geodetic position; the window depth of the point at an altitude on
    // the camera's line of sight.
    virtual bool ScreenToGlobe(double x, double y, double depth, double& lonRad, double& latRad,
                               double& altitudeM) const = 0;
    virtual double GlobeToScreen(double altitudeKm) const = 0;

    ViewPropertyPage* GetOwnPage() override;
    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;

protected:
    void CommitEditedSettings() override;
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;
    void OnHover(const QPoint& point) override;

    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // PointerMoved and PointerLeft; a drag pans the centre half a degree a
    // pixel.
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void OnDrag(const QPoint& from, const QPoint& to) override;
    void StartObjectDrag(ObjectId id) override;

    // A new globe opens with the whole Earth in view: until the user picks
    // an angle (keys, wheel, page), each new window size sets the opening
    // angle that fits the Earth seen from the centre's altitude.
    void FitWholeEarthUntilZoomed() { fitsWholeEarth_ = true; }
    void FitWholeEarth(int width, int height);

    ViewSettingsPair<GlobeSettings> globeSettings_{*this};

    // A new angle from the keys or the wheel: stored, shown, drawn, and
    // from then on not fitted to the window.
    void ChangeViewAngle(int angle);

private:
    std::unique_ptr<class ViewSphericalPP> page_;
    bool fitsWholeEarth_ = false;
};
