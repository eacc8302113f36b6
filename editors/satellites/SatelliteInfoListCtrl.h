#pragma once
// The property/value list of one satellite (the information dialog's list):
// 33 fixed rows, each carrying its kind, whose values follow the shown
// satellite. The list keeps only the catalogue number and looks it up again
// on Refresh. Ctrl+C puts that number on the clipboard as SATELLITE text.
// User-interface thread.

#include "ui/ObjectListCtrl.h"

#include <cstdint>
#include <string>
#include <vector>

class Satellite;
class SatelliteCatalog;

class SatelliteInfoListCtrl : public ObjectListCtrl {
    Q_OBJECT
public:
    // catalog: where Refresh looks the number up (null: Refresh clears).
    explicit SatelliteInfoListCtrl(const SatelliteCatalog* catalog, QWidget* parent = nullptr);

    // The two titles in equal widths, full-row selection.
    void SetupColumns();
    // The 33 rows with their names and kinds, values empty.
    void SetupRows();
    // Fills the values from the satellite (null: empties them and forgets the number).
    void ShowSatellite(Satellite* satellite);
    // Shows the catalogue's satellite of the kept number again, or empties the
    // values when it is gone; nothing without a number.
    void Refresh();
    // The kept number as SATELLITE text; false when no satellite is shown.
    bool PutOnDataSource(ClipboardData& data) const;
    bool PutSelectionOnDataSource(ClipboardData& data) const override { return PutOnDataSource(data); }

    uint32_t ShownNumber() const { return shownNumber_; }
    // Each row's cells in row order (what saving and printing take).
    std::vector<std::vector<QString>> RowTexts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The rows are fixed: no dragging out of the list.
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    const SatelliteCatalog* catalog_;
    uint32_t shownNumber_ = 0;
};
