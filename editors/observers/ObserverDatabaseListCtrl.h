#pragma once
// The city search's result list: one row per found city in seven columns of
// a seventh of the width each ("Name", "Country", "State", "County",
// "Longitude (d:m:s)", "Latitude (d:m:s)", "Altitude (km)"), sorted by any
// column, and a drag and copy source of the selected cities as
// OBSERVER_DATABASE (name, position and elevation travel; the rest does not).
// The list keeps the cities, each row naming its own by index; they go with
// the list or with DeleteAllRows.
// Ctrl+C and the drag are the object-list base's. User-interface thread.

#include "model/instances/ClipboardFormats.h"
#include "ui/ObjectListCtrl.h"

#include <vector>

class ObserverDatabaseListCtrl final : public ObjectListCtrl {
    Q_OBJECT
public:
    explicit ObserverDatabaseListCtrl(QWidget* parent = nullptr);

    // The seven columns, left-aligned and equally wide (again on resize).
    void SetupColumns();

    // Appends a row per city, in the given order (a search's rows stay in
    // document order until a column is clicked).
    void AddEntries(std::vector<ObserverDatabaseEntry>&& entries);
    void DeleteAllRows();
    // The city of a row (null for none).
    const ObserverDatabaseEntry* EntryOfRow(int row) const;

    // Orders the rows by CompareEntries under the sort state (SetSortColumn);
    // the selection and the current row stay with their cities.
    void Sort();
    // <0, 0, >0 for the list's sort column: names ignoring case; country,
    // state or county ignoring case, then the names; longitude, latitude or
    // elevation by value, then the names. Negated when descending.
    static int CompareEntries(const ObserverDatabaseEntry& a, const ObserverDatabaseEntry& b,
                              const ObserverDatabaseListCtrl& list);

    // The selected cities in list order as OBSERVER_DATABASE; false (nothing
    // put) without a selection or with the format unregistered.
    bool PutSelectionOnDataSource(ClipboardData& data) const override;
    // The selected cities in list order.
    std::vector<ObserverDatabaseEntry> SelectedEntries() const;

    // A row's texts: name, country, region, division, longitude and latitude
    // in whole seconds with their hemisphere letter, elevation in km ("%3.2f").
    static QStringList RowTexts(const ObserverDatabaseEntry& entry);

protected:
    // A Ctrl+C the base did not take (nothing selected) goes on to the
    // parent; the item view's own copy of the current cell's text would put
    // something on the clipboard after all.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The cities, in the order they came; a row's id is its city's index.
    std::vector<ObserverDatabaseEntry> entries_;
};
