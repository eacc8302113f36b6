#pragma once
// The satellite editor's "Search" page: every catalogue satellite with a name
// and an international designator, one row each ("Name", "Catalog number",
// "NSSDC Id"), and a pattern that selects the rows whose name, number or
// designator it matches. After a search the matches stand first until a
// column is clicked. Found rows are dragged onto a group of the editor's tree
// (the drag and copy of SatelliteListCtrl). The pattern is a regular
// expression (QRegularExpression) compiled as typed and matched ignoring case.
// User-interface thread.

#include "editors/SatelliteListBar.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

class QEvent;
class QLineEdit;
class QPushButton;
class Satellite;

// One listed satellite as the search keeps it.
struct SatelliteSearchRow {
    std::string name;
    std::string designator;
    bool matched = false; // the row matched the last search
};

// The result list: the satellite list with three equal columns and the
// search's order (matches first, then the sort column).
class SatelliteSearchList final : public SatelliteListCtrl {
    Q_OBJECT
public:
    SatelliteSearchList(SatelliteListSources sources, ObjectListLaunchers launchers, QWidget* parent = nullptr);

    // "Name", "Catalog number", "NSSDC Id", a third of the width each.
    void InitSearchColumns();
    // Opens the catalogue page of the row at the viewport point; false
    // without a row there.
    bool OpenPageAt(const QPoint& viewportPoint);
    const ObjectListLaunchers& Launchers() const { return launchers_; }
    void SetLaunchers(ObjectListLaunchers launchers);

    bool MatchesFirst() const { return matchesFirst_; }
    void SetMatchesFirst(bool on) { matchesFirst_ = on; }

protected:
    // Double clicks are the editor's (it opens the clicked row's page).
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ObjectListLaunchers launchers_;
    bool matchesFirst_ = false;
};

class SatelliteEditSearch : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDialogId = 147;

    // Fills the list from the catalogue at once.
    SatelliteEditSearch(SatelliteListSources sources, ObjectListLaunchers launchers, QWidget* parent = nullptr);

    // Every listed catalogue satellite again, sorted.
    void FillList();
    // Adds the satellites the list lacks, drops the rows of satellites that
    // left the catalogue or were deleted, and sorts when it added one.
    void RefreshList();
    // New element sets: a visible page refreshes at once, a hidden one when
    // it is next shown.
    void OnGPDataChanged();
    // Selects the rows the pattern matches and orders the matches first,
    // under the wait cursor. An empty pattern or one that does not compile
    // changes no row; the rows are still ordered by the last outcome.
    virtual void Search();
    // The column's header click: drops matches-first, toggles or sets the
    // sort column, sorts.
    void OnColumnClick(int column);
    // The list's comparison of two rows' item data: <0, 0, >0.
    int CompareRows(ObjectId a, ObjectId b) const;

    // Runs before the editor's own handling of the page's input: Enter in
    // the pattern field searches. True when the event was consumed.
    bool PreTranslateMessage(QObject* watched, QEvent* event);

    SatelliteSearchList* List() const { return list_; }
    QLineEdit* PatternField() const { return pattern_; }
    QPushButton* SearchButton() const { return search_; }
    const std::unordered_map<uint32_t, SatelliteSearchRow>& Rows() const { return rows_; }
    bool IsRefreshPending() const { return refreshPending_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Places the page's controls (once initialised).
    virtual void LayOut();
    // Orders the rows by CompareRows; the selection stays with its rows.
    void SortRows();
    // Selects exactly the rows the predicate takes (row, item data).
    void SelectRows(const std::function<bool(int row, ObjectId id)>& chosen);
    // Matches first, sorted, the first row in view.
    void ShowMatchesFirst();
    std::unordered_map<uint32_t, SatelliteSearchRow>& MutableRows() { return rows_; }
    const SatelliteListSources& Sources() const { return sources_; }
    bool IsInitialised() const { return initialised_; }

private:
    // Appends the satellite's row during a fill; nothing without a name or
    // designator.
    void AddRow(uint32_t number, Satellite& satellite);

    SatelliteListSources sources_;
    SatelliteSearchList* list_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    QPushButton* search_ = nullptr;
    std::unordered_map<uint32_t, SatelliteSearchRow> rows_;
    bool initialised_ = false;
    bool refreshPending_ = false;
};
