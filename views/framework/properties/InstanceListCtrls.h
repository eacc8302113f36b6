#pragma once
// The lists of a view's satellites page and observers page: one row per
// object of the view (satellites, then solar-system bodies; or observers)
// with the object's ObjectId as the row's data. They sort by column clicks,
// copy the selected objects with their display attributes in this view
// (Ctrl+C and drags carry the engine's instance records), remove the
// selection from the view and open the view's list context menu on a
// right-click. User-interface thread.

#include "views/framework/ViewBase.h"
#include "model/core/ObjectId.h"
#include "ui/ObjectListCtrl.h"

#include <QPointer>

#include <vector>

// The view's object lists on the shared object-list base: what they add is
// the owning view (removal, its list context menu).
class InstanceListCtrl : public ObjectListCtrl {
    Q_OBJECT
public:
    // The owning view (may be null: the list then shows and does nothing).
    explicit InstanceListCtrl(ViewBase* view, QWidget* parent = nullptr);

    ViewBase* View() const { return view_; }
    void SetView(ViewBase* view) { view_ = view; }

    // Deletes the first row with that id.
    void RemoveItem(ObjectId id);
    // Removes the selected objects from the view, one at a time, until none
    // is left selected.
    void RemoveSelectedFromView(ViewBase& view);
    void SelectAllRows();

protected:
    // The row of id becomes the only selected one and is scrolled into view.
    void SelectOnly(ObjectId id);
    // Whether the row's object still exists (for the context menu).
    virtual bool ObjectExists(ObjectId id) const = 0;

    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<ViewBase> view_;
};

class SatelliteInstanceListCtrl : public InstanceListCtrl {
    Q_OBJECT
public:
    explicit SatelliteInstanceListCtrl(ViewBase* view, QWidget* parent = nullptr);

    // "Name" and "Catalog number", full-row selection.
    void InitColumns();
    // Every satellite still in the catalogue, then every body; sorted.
    void Fill(ViewBase& view);
    // The only selected row, scrolled into view; no row: selection cleared.
    void SelectObject(ObjectId id);
    // SATELLITE_INSTANCE and SPICE_BODY_INSTANCE, both offered.
    bool PutSelectionOnDataSource(ClipboardData& data) const override;

protected:
    bool NumericSortKey(int row, int column, double& key) const override;
    bool ObjectExists(ObjectId id) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class ObserverInstanceListCtrl : public InstanceListCtrl {
    Q_OBJECT
public:
    explicit ObserverInstanceListCtrl(ViewBase* view, QWidget* parent = nullptr);

    // "Name", "Longitude:", "Latitude:", "Elevation (meters):".
    void InitColumns();
    void Fill(ViewBase& view);
    // By observer index.
    void SelectObserver(uint32_t observerIndex);
    // OBSERVER_INSTANCE.
    bool PutSelectionOnDataSource(ClipboardData& data) const override;

protected:
    bool NumericSortKey(int row, int column, double& key) const override;
    bool ObjectExists(ObjectId id) const override;
};
