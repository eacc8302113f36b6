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

#include "editors/EditorHooks.h"
#include "ui/ToolDialogs.h"

#include <QDialog>
#include <QPointer>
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
class SatelliteEditTree final : public QTreeWidget {
    Q_OBJECT
public:
    explicit SatelliteEditTree(SatelliteEdit& editor, QWidget* parent = nullptr);
    // The open label editor, or null.
    QWidget* LabelEditor() const { return labelEditor_; }
    bool IsLabelEditorOpen() const { return labelEditor_ != nullptr; }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void commitData(QWidget* editor) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    SatelliteEdit& editor_;
    QPointer<QWidget> labelEditor_;
    QTreeWidgetItem* editedItem_ = nullptr;
};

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

class SatelliteEdit final : public QDialog, public ToolCommandTarget {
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

    // The commands.
    void NewGroup();
    void BeginEditSelected();
    // Acts only with the keyboard focus on the tree; true when it did.
    bool DeleteSelected();
    void CopySelectedToClipboard();

    // New element sets: the tree, the properties and the search pages again.
    void OnGPDataChanged();
    void BuildTree();
    void RefreshTree();

    // Enter and Esc while editing.
    void CommitEdit();
    void ApplyEdit();
    void DiscardEdit();
    void CancelEdit();

    // Drops and pastes. The point is in the dialog's coordinates.
    Qt::DropAction QueryDrop(const ClipboardData& data, const QPoint& point) const;
    bool DropAt(const ClipboardData& data, const QPoint& point);
    bool DropOnItem(const ClipboardData& data, QTreeWidgetItem* item);
    // The item's SATELLITE text on the data; false when nothing was put.
    bool PutItemOnDataSource(QTreeWidgetItem* item, ClipboardData& data);

    // The selected satellite's catalogue page (Shift: a new window).
    void OpenSelectedNssdcPage(bool newWindow);
    // Selects the tree's item at the global point and shows the popup there.
    void ShowContextMenu(const QPoint& globalPoint);
    // The enabled state of the four commands in both menus.
    void UpdateCommandStates();

    // The item's children: groups (numbers the catalogue lacks) first in
    // label order, then satellites by name (ordinal) and number.
    void SortChildren(QTreeWidgetItem* item);
    // <0, 0, >0.
    int CompareTreeItems(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const;

    // The label edit's two ends, from the tree.
    bool OnBeginLabelEdit(QTreeWidgetItem* item);
    // text null: the edit was cancelled. False when the label is refused.
    bool OnEndLabelEdit(QTreeWidgetItem* item, const QString* text);
    void OnBeginDrag(QTreeWidgetItem* item);

    bool IsEditing() const { return editing_; }
    bool IsModified() const { return modified_; }
    SatelliteEditTree* Tree() const { return tree_; }
    QTreeWidgetItem* RootItem() const;
    QTabWidget* Tabs() const { return tabs_; }
    SatelliteEditEdit* PropertiesPage() const { return properties_; }
    SatelliteEditSearch* SearchPage() const { return search_; }
    SatelliteEditSearchAdvanced* AdvancedSearchPage() const { return advanced_; }
    QMenuBar* MenuBar() const { return menuBar_; }
    QMenu* PopupMenu() const { return popup_; }
    QAction* MenuAction(int commandId) const;
    QAction* PopupAction(int commandId) const;
    QPushButton* DoneButton() const { return done_; }
    EditorHooks& Hooks() { return hooks_; }
    // The help topic of the current tab (empty without one).
    QString CurrentHelpTopic() const;

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenus();
    void LayoutControls();
    QTreeWidgetItem* SelectedItem() const;
    // The tree's item shown at the point of the dialog, or null.
    QTreeWidgetItem* TreeItemAt(const QPoint& point) const;
    static uint32_t NumberOf(const QTreeWidgetItem& item);
    static bool IsGroupItem(const QTreeWidgetItem& item) { return NumberOf(item) == 0; }
    Satellite* CatalogSatellite(uint32_t number) const;
    SatelliteGroup* GroupOfItem(const QTreeWidgetItem& item) const;
    QTreeWidgetItem* InsertGroupItem(const QString& name);
    QTreeWidgetItem* InsertSatelliteItem(QTreeWidgetItem* parent, uint32_t number, Satellite& satellite);
    void ShowSelectionOnPage();
    void OnSelectionChanged();
    void RefreshSatelliteBar(int kind);
    // Writes the groups, then the catalogue, when modified; a failure is
    // logged naming the file and keeps the flag.
    void SaveIfModified();
    bool HandleKey(QObject* watched, QKeyEvent* event);
    // Keys the editor handles itself, ahead of any shortcut.
    bool TakesKey(QObject* watched, const QKeyEvent& event) const;
    bool IsOwnEvent(QObject* watched) const;
    std::string RootName() const;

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

    EditorHooks hooks_;
    std::unordered_map<uint32_t, Satellite*>* snapshot_ = nullptr;
    SatelliteEditTree* tree_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    SatelliteEditEdit* properties_ = nullptr;
    SatelliteEditSearch* search_ = nullptr;
    SatelliteEditSearchAdvanced* advanced_ = nullptr;
    QPushButton* done_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QMenu* popup_ = nullptr;
    bool modified_ = false;
    bool editing_ = false;
    bool initialised_ = false;
    // While the editor hands a key to the label editor itself.
    bool forwarding_ = false;
    // The last input event the filter saw (it passes each widget of the chain).
    const QEvent* lastEvent_ = nullptr;
    int lastEventType_ = 0;
    QPointer<QWidget> lastWatched_;
};
