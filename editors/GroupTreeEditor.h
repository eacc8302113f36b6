#pragma once
// The base of the satellite and observer editors: a modeless dialog with a
// menu bar, a right-click popup, the group tree above a tab control, and
// "&Done". It keeps the menus' commands and their enabling, finds the root
// and selected items, lays the controls out, paints the header, and passes
// every input event of the dialog and its descendants to the editor first
// (once, although Qt offers an ignored event to each parent again). The
// flow both editors share lives here too: edit mode and its end (apply,
// discard, cancel), new groups and their labels, deletes from the tree, the
// keys, the close-time writes; the editor supplies its group map, objects,
// page and posts through the hooks below. User-interface thread.

#include "editors/EditorHooks.h"
#include "editors/EditorTree.h"
#include "ui/ToolDialogs.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ClipboardData;
class QKeyEvent;
class QMenu;
class QMimeData;
class QMenuBar;
class QMouseEvent;
class QPushButton;
class QTabWidget;

class GroupTreeEditor : public QDialog, public ToolCommandTarget, public EditorTreeOwner {
    Q_OBJECT
public:
    ~GroupTreeEditor() override;

    // The enabled state of the commands in both menus.
    void UpdateCommandStates();
    QTreeWidgetItem* RootItem() const;
    QTreeWidgetItem* SelectedItem() const;
    // Selects the tree's item at the global point and shows the popup there.
    virtual void ShowContextMenu(const QPoint& globalPoint);

    EditorTree* Tree() const { return tree_; }
    QTabWidget* Tabs() const { return tabs_; }
    QMenuBar* MenuBar() const { return menuBar_; }
    QMenu* PopupMenu() const { return popup_; }
    QAction* MenuAction(int commandId) const;
    QAction* PopupAction(int commandId) const;
    QPushButton* DoneButton() const { return done_; }
    EditorHooks& Hooks() { return hooks_; }
    // The help topic of the current tab (empty without one).
    QString CurrentHelpTopic() const;

    // The commands and the edit flow.
    void NewGroup();
    // An object item enters edit mode; a group item (not the root) opens its
    // label editor.
    void BeginEditSelected();
    // Acts only with the keyboard focus on the tree (in a text field Delete
    // deletes a character); true when the key was taken. Refused while the
    // page holds unapplied edits.
    bool DeleteSelected();
    // Enter while editing: false when the page refused its values or the
    // tree a group's name (the edit stays open).
    bool CommitEdit();
    void ApplyEdit();
    void DiscardEdit();
    void CancelEdit();
    // The label edit's two ends, from the tree.
    bool OnBeginLabelEdit(QTreeWidgetItem* item) override;
    bool OnEndLabelEdit(QTreeWidgetItem* item, const QString* text) override;
    // The item's children: groups first in label order, then objects by name.
    virtual void SortChildren(QTreeWidgetItem* item) = 0;
    bool IsEditing() const { return editing_; }
    bool IsModified() const { return modified_; }
    // Esc when not editing and the close box: an edit is cancelled, changes
    // are written, the dialog hides.
    void reject() override;

    // Copy, drag and paste of the tree's items, drops on the dialog. Points
    // are in the dialog's coordinates.
    // The item's text on the data under the editor's format; false when
    // nothing was put.
    virtual bool PutItemOnDataSource(QTreeWidgetItem* item, ClipboardData& data) = 0;
    // The effect a drop at the point would have; read again on every move.
    virtual Qt::DropAction QueryDrop(const ClipboardData& data, const QPoint& point) = 0;
    virtual bool DropOnItem(const ClipboardData& data, QTreeWidgetItem* item) = 0;
    // DropOnItem for the tree's item at the point; false without one.
    bool DropAt(const ClipboardData& data, const QPoint& point);
    // The selected item on the clipboard; false when nothing was copied.
    bool CopySelectedToClipboard();
    // Ctrl+V in the tree: the clipboard's data dropped on the selected item.
    void PasteOnSelected();
    void OnBeginDrag(QTreeWidgetItem* item) override;

protected:
    // The editor's own message texts.
    struct EditorTexts {
        int rootNotDeleted; // logged for Delete on the root
        int objectInUse;    // "%s": an object views use, in one group
        int objectInUseTimes; // "%s" "%d": the same with the number of uses
    };
    // rootName: the label of the root item; commands: those of the menus.
    GroupTreeEditor(EditorHooks hooks, QWidget* parent, std::string rootName, std::vector<int> commands,
                    EditorTexts texts);

    // Called at the end of the derived constructor: starts the input filter,
    // builds the tree and lays the dialog out.
    void FinishConstruction();
    // Called first in the derived destructor: no more input or selection
    // signals reach the editor.
    void StopInput();
    // Deletes the tree while the derived editor's members still exist (its
    // label edit calls back into the editor).
    void DeleteTree();

    // A menu item sending the command to OnToolCommand.
    QAction* AddCommand(QMenu* menu, int command, const QString& text);
    // A tab whose item data is its text's id.
    void AddTab(QWidget* page, int textId);
    // The first free name of base, "base (2)", "base (3)", ...
    static QString FreeGroupName(const QString& base, const std::function<bool(const std::string&)>& taken);
    // Shows the warning once the event being handled is done (never inside
    // a delegate's commit, a selection change, a drag or a paint), then
    // calls then.
    void ShowWarningLater(const QString& text, std::function<void()> then = {});
    // The warning of a refused label, then the label editor open on the
    // item again.
    void RefuseLabel(QTreeWidgetItem* item, const QString& text);
    // Sends a key to the open label editor without the filter taking it.
    void ForwardToLabelEditor(int key);
    // Ends an open label edit at once and sorts the root's children by the
    // name given; false when the name was refused (the label editor opens
    // again after the warning).
    bool CommitLabelEdit();
    // Done: the label edit ends first, in front of the editor; false while
    // the name typed is refused, and the editor stays shown.
    bool EndLabelEditForDone();
    // The end of a group label's edit: a cancelled edit or an empty name is
    // Ignored (an empty name could not be written to the groups' file); a
    // name in use is Refused with the warning and the label editor opens
    // again; otherwise rename(old, new) decides, and a renamed item shows
    // the trimmed name (Accepted).
    enum class LabelEnd { Ignored, Refused, Accepted };
    LabelEnd EndGroupLabelEdit(QTreeWidgetItem* item, const QString* text,
                               const std::function<bool(const std::string& name)>& taken,
                               const std::function<bool(const std::string& oldName, const std::string& newName)>& rename);
    // A group item (object 0) under the root, with the group picture.
    QTreeWidgetItem* InsertGroupItem(const QString& name);
    // Empties the tree and puts the root item in it.
    QTreeWidgetItem* StartTree();
    // Where a group's members go: the root for the root's own group (its
    // name compared exactly, as the group map compares), else a new group
    // item.
    QTreeWidgetItem* TreeItemForGroup(const std::string& name, QTreeWidgetItem* root);
    // An item whose order SortItems decides.
    static QTreeWidgetItem* NewItem(QTreeWidgetItem* parent, const QString& label, uint32_t object);
    static QTreeWidgetItem* NewTopItem(QTreeWidget* tree, const QString& label);
    // The object's number or id of an item (Qt::UserRole), 0 for groups.
    static uint32_t ObjectOf(const QTreeWidgetItem& item) { return item.data(0, Qt::UserRole).toUInt(); }
    // Sorts the item's children: groups (items whose object nameOf does not
    // know) first in label order, then objects by name (ordinal) and number.
    // Children already in order stay as they are.
    static void SortItems(QTreeWidgetItem* item, const std::function<bool(uint32_t object, std::string& name)>& nameOf);
    // The tree's item shown at the global point, or null.
    QTreeWidgetItem* TreeItemAtGlobal(const QPoint& globalPoint) const;
    // The tree's item shown at the point of the dialog, or null.
    QTreeWidgetItem* TreeItemAt(const QPoint& point) const;
    // Whether the dragged data holds a format the editor takes.
    virtual bool OffersDropData(const QMimeData* mime) const = 0;
    // A drag left or ended (what was read for it may go).
    virtual void OnDragFinished() {}
    bool IsForwarding() const { return forwarding_; }

    static bool IsGroupItem(const QTreeWidgetItem& item) { return ObjectOf(item) == 0; }
    // Begins and ends the edit of an object: the flag, then the page
    // (OnObjectEditBegun and the selection shown, OnObjectEditLeft).
    void EnterObjectEdit();
    void LeaveObjectEdit();
    // True, after asking for the edits to be accepted or cancelled, while
    // the page holds unapplied edits.
    bool RefusedWhilePending();
    // Writes the editor's files when modified; a failed write keeps the flag.
    void SaveIfModified();

    virtual void BuildTree() = 0;
    // Keys the editor handles itself, ahead of any shortcut: Enter and Esc
    // while editing; on the tree Delete, Ctrl+C and Ctrl+V.
    virtual bool TakesKey(QObject* watched, const QKeyEvent& event) const;
    // The page's own keys first (PreTranslatePageKey), then the editor's and F1.
    virtual bool HandleKey(QObject* watched, QKeyEvent* event);
    virtual bool PreTranslatePageKey(QObject*, QKeyEvent*) { return false; }

    // What an editor supplies to the shared flow.
    virtual void ShowSelectionOnPage() = 0;
    virtual void RefreshListBar(int kind) = 0;
    // The page's side of an object's edit beginning and ending.
    virtual void OnObjectEditBegun() {}
    virtual void OnObjectEditLeft() {}
    // Whether the page holds edits not yet applied.
    virtual bool HasPendingEdits() const { return false; }
    // The object's part of CommitEdit; false keeps the edit open.
    virtual bool CommitObjectEdit(QTreeWidgetItem& item) = 0;
    // The editor's group map.
    virtual bool GroupNameTaken(const std::string& name) const = 0;
    // False when the old group is gone.
    virtual bool RenameGroup(const std::string& oldName, const std::string& newName) = 0;
    virtual bool CreateGroup(const std::string& name) = 0;
    virtual void RemoveGroup(const std::string& name) = 0;
    // An object of the tree: its users (references), the groups holding it,
    // its name; nothing when it is gone.
    struct ObjectUse {
        int references = 0;
        int groups = 0;
        std::string name;
    };
    virtual std::optional<ObjectUse> UseOf(uint32_t object) const = 0;
    virtual bool RemoveFromGroup(const QTreeWidgetItem& groupItem, uint32_t object) = 0;
    // After a delete from the tree: object 0 for a group.
    virtual void OnDeleted(uint32_t) {}
    // The files in their order; false when one failed (it is logged).
    virtual bool SaveFiles() = 0;
    virtual bool HandleDoubleClick(QObject*, const QMouseEvent&) { return false; }
    virtual QString HelpTopicOf(int tabTextId) const = 0;
    // The tabs' top edge for the button row's top a and the tree's top t.
    virtual int TabTop(int a, int t) const = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    EditorHooks hooks_;
    bool editing_ = false;
    bool modified_ = false;
    EditorTree* tree_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPushButton* done_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QMenu* popup_ = nullptr;

private:
    void LayoutControls();
    bool IsOwnEvent(QObject* watched) const;

    std::string rootName_;
    std::vector<int> commands_;
    EditorTexts texts_;
    bool initialised_ = false;
    bool forwarding_ = false;
    // The item whose name was refused, until its warning shows.
    QPersistentModelIndex refusedLabel_;
    EditorEventChain chain_;
};
