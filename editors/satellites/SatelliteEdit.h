#pragma once
// The satellite editor "Satellites": a modeless dialog that the main window
// makes hidden and shows by its command; Done, Esc and the close box hide it.
// The satellite groups and their members stand in a tree (the root group
// "Satellites" on top, the other groups below it); groups are made, renamed,
// deleted and copied, members removed, satellites copied, dragged out, pasted
// and dropped onto groups. Below the tree: the selected satellite's
// properties, the text search and the advanced search (a page to come).
// Closing after changes writes the groups, then the catalogue; so does the
// editor's destruction at exit. User-interface thread.

#include "editors/GroupTreeEditor.h"

#include <QTreeWidget>

#include <cstdint>
#include <string>
#include <unordered_map>

class ClipboardData;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class Satellite;
class SatelliteEdit;
class SatelliteEditSearch;
class SatelliteEditSearchAdvanced;
class SatelliteGroup;
class SatelliteInfoListCtrl;

// The tree: group labels are edited here, and the edit's outcome goes to the
// editor, which decides on the label.
using SatelliteEditTree = EditorTree;

// "Properties": the selected satellite in the information list.
class SatelliteEditEdit final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDialogId = 146;
    SatelliteEditEdit(const SatelliteCatalog* catalog, QWidget* parent = nullptr);
    // Enabled with a satellite; null empties the values and disables the list.
    void ShowSatellite(Satellite* satellite);
    SatelliteInfoListCtrl* List() const { return list_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SatelliteInfoListCtrl* list_;
};

class SatelliteEdit final : public GroupTreeEditor {
    Q_OBJECT
public:
    static constexpr int kDialogId = 145;
    // Item data of the tree's items: the catalogue number, 0 for groups.
    static constexpr int kNumberRole = Qt::UserRole;

    explicit SatelliteEdit(EditorHooks hooks, QWidget* parent = nullptr);
    // Writes pending changes (the program's exit with the editor open).
    ~SatelliteEdit() override;

    // Forwarded commands 32801, 32798, 32795, 32912.
    bool OnToolCommand(int commandId) override;
    bool IsToolCommandEnabled(int commandId) const override;

    // New element sets: the tree, the properties and the search pages again.
    void OnGPDataChanged();
    void BuildTree() override;
    void RefreshTree();

    // Drops and pastes of satellites (SATELLITE, SATELLITE_INSTANCE): a group
    // item takes what it lacks.
    Qt::DropAction QueryDrop(const ClipboardData& data, const QPoint& point) override;
    bool DropOnItem(const ClipboardData& data, QTreeWidgetItem* item) override;
    // The item's SATELLITE text on the data; false when nothing was put.
    bool PutItemOnDataSource(QTreeWidgetItem* item, ClipboardData& data) override;

    // The selected satellite's catalogue page (Shift: a new window).
    void OpenSelectedNssdcPage(bool newWindow);

    // The item's children: groups (numbers the catalogue lacks) first in
    // label order, then satellites by name (ordinal) and number.
    void SortChildren(QTreeWidgetItem* item) override;
    // <0, 0, >0.
    int CompareTreeItems(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const;

    SatelliteEditEdit* PropertiesPage() const { return properties_; }
    SatelliteEditSearch* SearchPage() const { return search_; }
    SatelliteEditSearchAdvanced* AdvancedSearchPage() const { return advanced_; }

    // Done: writes the changes and hides.
    void accept() override;

protected:
    bool PreTranslatePageKey(QObject* watched, QKeyEvent* event) override;
    void ShowSelectionOnPage() override;
    void RefreshListBar(int kind) override;
    bool CommitObjectEdit(QTreeWidgetItem& item) override;
    bool GroupNameTaken(const std::string& name) const override;
    bool RenameGroup(const std::string& oldName, const std::string& newName) override;
    bool CreateGroup(const std::string& name) override;
    void RemoveGroup(const std::string& name) override;
    std::optional<ObjectUse> UseOf(uint32_t object) const override;
    bool RemoveFromGroup(const QTreeWidgetItem& groupItem, uint32_t object) override;
    void OnDeleted(uint32_t object) override;
    bool SaveFiles() override;
    bool HandleDoubleClick(QObject* watched, const QMouseEvent& mouse) override;
    QString HelpTopicOf(int tabTextId) const override;
    int TabTop(int a, int t) const override;
    bool OffersDropData(const QMimeData* mime) const override;

private:
    void BuildMenus();
    static uint32_t NumberOf(const QTreeWidgetItem& item);
    Satellite* CatalogSatellite(uint32_t number) const;
    SatelliteGroup* GroupOfItem(const QTreeWidgetItem& item) const;
    QTreeWidgetItem* InsertSatelliteItem(QTreeWidgetItem* parent, uint32_t number, Satellite& satellite);
    void OnSelectionChanged();

    // The catalogue's entries taken once under its lock, for the look-ups of
    // a whole tree (nothing changes the catalogue meanwhile: one thread).
    class CatalogSnapshot {
    public:
        explicit CatalogSnapshot(SatelliteEdit& editor);
        ~CatalogSnapshot();

    private:
        SatelliteEdit& editor_;
        std::unordered_map<uint32_t, Satellite*> entries_;
    };

    std::unordered_map<uint32_t, Satellite*>* snapshot_ = nullptr;
    SatelliteEditEdit* properties_ = nullptr;
    SatelliteEditSearch* search_ = nullptr;
    SatelliteEditSearchAdvanced* advanced_ = nullptr;
};
