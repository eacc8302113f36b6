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

#include <QPoint>
#include <QPointer>
#include <QTreeWidget>

#include <vector>

class ClipboardData;

class InstanceListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    // The owning view (may be null: the list then shows and does nothing).
    explicit InstanceListCtrl(ViewBase* view, QWidget* parent = nullptr);

    ViewBase* View() const { return view_; }
    void SetView(ViewBase* view) { view_ = view; }

    // The current column toggles the order; another column becomes the sort
    // column, ascending. Returns the descending flag.
    bool SetSortColumn(int column);
    int SortColumn() const { return sortColumn_; }
    bool IsDescending() const { return descending_; }
    void Sort();

    // Deletes the first row with that id.
    void RemoveItem(ObjectId id);
    // Removes the selected objects from the view, one at a time, until none
    // is left selected.
    void RemoveSelectedFromView(ViewBase& view);
    void SelectAllRows();
    int GetSelectedCount() const;
    // The ids of the selected rows in row order.
    std::vector<ObjectId> SelectedIds() const;
    ObjectId IdOfRow(int row) const;
    int RowOf(ObjectId id) const;

    // The selection's records on the data; false when nothing was put.
    virtual bool PutSelectionOnDataSource(ClipboardData& data) const = 0;
    // On a new data source, set as the clipboard; true when something was put.
    bool CopySelectedToClipboard();

protected:
    // The row of id becomes the only selected one and is scrolled into view.
    void SelectOnly(ObjectId id);
    // Equal-width columns (the client width less the scroll bar, less 3).
    void InitColumnTitles(const QStringList& titles);
    void AddRow(const QStringList& texts, ObjectId id);
    // <0, 0, >0 for the two rows in the sort column, ascending.
    virtual int Compare(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column) const;
    // Whether the row's object still exists (for the context menu).
    virtual bool ObjectExists(ObjectId id) const = 0;

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitColumns();

    QPointer<ViewBase> view_;
    bool descending_ = false;
    int sortColumn_ = -1;
    QPoint pressPoint_;
    bool pressed_ = false;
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
    int Compare(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column) const override;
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
    int Compare(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column) const override;
    bool ObjectExists(ObjectId id) const override;
};
