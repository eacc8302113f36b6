#pragma once
// The base of the views that draw objects on a picture of the Earth or the
// sky: the user overlays other programs place by text command (MapOverlays)
// and the symbol size offsets of the own page. Overlays live only in memory.

#include "ui/ControlIds.h"
#include "views/framework/ViewBase.h"
#include "views/graphics/MapOverlays.h"

#include <cstdint>

struct SymbolSizeOffsets {
    int32_t observerSymbolSize = 0;
    int32_t satelliteSymbolSize = 0;
    bool operator==(const SymbolSizeOffsets&) const = default;
};

// Half-size of a marker of base size on a drawing of width pixels: base + 2 x
// width / 800 in whole pixels, at least 1. The base is clamped first.
int ScaleSymbolSize(long long base, int width);

class ViewPropertyPage;
// Beside the page's font size and symbol size edits: a
// note of what the number gives in the view's window as it is now, the
// font in points, the markers in pixels across; 0 is named the default. The
// stored numbers stay what they are (additions to the sizes the window gives).
void AddSizeMeanings(ViewPropertyPage& page, ViewBase& view);

class ViewProjection : public ViewBase, protected OverlayHooks {
    Q_OBJECT
public:
    explicit ViewProjection(QWidget* parent = nullptr);

    // PRESET, ADD and DEL first; what they do not take goes to the base.
    bool ExecuteCommand(const QString& arguments, QString& reply) override;

    MapOverlays& Overlays() { return overlays_; }
    const MapOverlays& Overlays() const { return overlays_; }

    // Own page: the satellites' and the observers' edit.
    static constexpr int kSatelliteSymbolSizeEdit = control_id::kSatelliteSymbolSize;
    static constexpr int kObserverSymbolSizeEdit = control_id::kObserverSymbolSize;
    SymbolSizeOffsets EditedSymbolSizes() const;
    void SetEditedSymbolSizes(const SymbolSizeOffsets& sizes);
    // Worker commit (settings lock held by the caller).
    void CommitSymbolSizes() { committedSymbolSizes_ = editedSymbolSizes_; }
    const SymbolSizeOffsets& CommittedSymbolSizes() const { return committedSymbolSizes_; }

    virtual void RefreshSatelliteSymbolSizeControl() { SetSatelliteSymbolSizeControl(EditedSymbolSizes()); }
    virtual void SetSatelliteSymbolSizeControl(const SymbolSizeOffsets& sizes);
    virtual void RefreshObserverSymbolSizeControl() { SetObserverSymbolSizeControl(EditedSymbolSizes()); }
    virtual void SetObserverSymbolSizeControl(const SymbolSizeOffsets& sizes);
    // The two edits of the own page into the edited offsets (a non-number reads 0).
    void ReadSymbolSizeControls();

protected:
    // The keys every projection view saves after its own:
    // "SYMBOL_SIZE_SATELLITES", "SYMBOL_SIZE_OBSERVERS", then the time offset,
    // the font and the centre. The group lock is taken inside.
    void SaveProjectionProperties(pugi::xml_node& properties);
    void LoadProjectionProperties(const pugi::xml_node& properties);

    // The sub-solar point (degrees) at a Julian date, of the application's
    // Sun, for the day and night of the maps and the globe; false without a
    // Sun or a finite position. Asked on the worker.
    virtual bool SubSolarPoint(double julianDate, double& lonDeg, double& latDeg) const;

    // The pointer handling of the drawn views, called by their mouse and
    // leave events. A move shows the position under the pointer (OnHover);
    // with the left button down the first move drags the current object out
    // (StartObjectDrag), the later ones drag the view (OnDrag). Leaving
    // clears the status text and forgets the last position.
    void PointerMoved(const QPoint& point, bool leftButton);
    void PointerLeft();
    virtual void OnDrag(const QPoint& /*from*/, const QPoint& /*to*/) {}
    // Starts the copy drag of the current object; tests replace it to see
    // the drag without running a drag loop.
    virtual void StartObjectDrag(ObjectId /*id*/) {}
    // The last pointer position, (-1, -1) when unknown.
    QPoint lastCursorPosition_{-1, -1};

    SymbolSizeOffsets editedSymbolSizes_;

private:
    SymbolSizeOffsets committedSymbolSizes_;
    bool dragging_ = false;
    MapOverlays overlays_{this};
};
