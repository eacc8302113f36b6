/*
 * Fills a fixed two-column tree with one satellite's properties and offers its number to the
 * clipboard. SetupRows stores each row's kind as its id, and ShowSatellite later uses that id to
 * find the value, so the rows must exist before values can appear. Refresh and PutOnDataSource
 * both work from shownNumber_, where 0 stands for no satellite.
 */
#include "editors/satellites/SatelliteInfoListCtrl.h"

#include "editors/satellites/SatelliteInfoRows.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Numbers.h"
#include "model/instances/ClipboardFormats.h"
#include "model/objects/SatelliteCatalog.h"
#include "ui/AppText.h"

#include <QHeaderView>
#include <QKeyEvent>

SatelliteInfoListCtrl::SatelliteInfoListCtrl(const SatelliteCatalog* catalog, QWidget* parent)
    : ObjectListCtrl(parent), catalog_(catalog)
{
    setObjectName(QStringLiteral("SatelliteInfoList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setSectionsClickable(false);
}

void SatelliteInfoListCtrl::SetupColumns()
{
    InitColumnTitles({Text(IDS_SATINFO_COLUMN_PROPERTY), Text(IDS_SATINFO_COLUMN_VALUE)});
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
}

void SatelliteInfoListCtrl::SetupRows()
{
    std::vector<ObjectListRow> rows;
    for (const SatelliteInfoRow& row : SatelliteInfoRows())
        rows.push_back(ObjectListRow{{Text(row.nameId), QString()}, static_cast<ObjectId>(row.kind)});
    SetRows(std::move(rows));
}

void SatelliteInfoListCtrl::ShowSatellite(Satellite* satellite)
{
    shownNumber_ = satellite ? satellite->GetId() : 0;
    // Without a satellite this still returns one empty string per row, so the loop below also
    // wipes the old texts.
    const std::vector<std::string> values = SatelliteInfoValues(satellite, CurrentJulianDate());
    // The values go by each row's kind, whatever order the rows are in.
    const auto rows = SatelliteInfoRows();
    for (int index = 0; index < RowCount(); ++index) {
        const auto kind = static_cast<int>(IdOfRow(index));
        QString value;
        // values runs parallel to rows, not to kinds: kind 4 is the third entry, so its text is
        // values[2]. A row whose kind matches nothing gets an empty cell.
        for (size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].kind == kind) {
                value = QString::fromStdString(values[r]);
                break;
            }
        }
        SetRowText(index, 1, value);
    }
    viewport()->update();
}

void SatelliteInfoListCtrl::Refresh()
{
    if (shownNumber_ == 0)
        return;
    // A deleted satellite that a group still holds stays in the catalogue
    // until the groups let it go: it is shown no longer.
    Satellite* satellite = nullptr;
    // ShowSatellite(nullptr) also resets shownNumber_ to 0, so after a failed lookup later
    // refreshes return early until another satellite is shown.
    if (catalog_ && catalog_->Lookup(shownNumber_, satellite) && satellite && !satellite->IsDeleted())
        ShowSatellite(satellite);
    else
        ShowSatellite(nullptr);
}

bool SatelliteInfoListCtrl::PutOnDataSource(ClipboardData& data) const
{
    if (shownNumber_ == 0)
        return false;
    return PutTextOnDataSource(data, ClipboardFormat::Satellite, StrFormat("%d", static_cast<int>(shownNumber_)));
}

std::vector<std::vector<QString>> SatelliteInfoListCtrl::RowTexts() const
{
    std::vector<std::vector<QString>> rows;
    rows.reserve(static_cast<size_t>(RowCount()));
    for (int index = 0; index < RowCount(); ++index) {
        std::vector<QString> cells;
        for (int column = 0; column < ColumnCount(); ++column)
            cells.push_back(RowText(index, column));
        rows.push_back(std::move(cells));
    }
    return rows;
}

bool SatelliteInfoListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+C copies the shown satellite whether or not a row is selected.
    if (watched == this && event->type() == QEvent::ShortcutOverride && shownNumber_ != 0) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_C && key->modifiers().testFlag(Qt::ControlModifier)) {
            event->accept();
            return true;
        }
    }
    return ObjectListCtrl::eventFilter(watched, event);
}

// Calls QTreeView directly, bypassing ObjectListCtrl in between.
void SatelliteInfoListCtrl::mouseMoveEvent(QMouseEvent* event) { QTreeView::mouseMoveEvent(event); }
