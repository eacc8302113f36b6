#pragma once
// What the satellite and observer list bars share: the bar with its group
// list above its object list (split at a fixed fraction of its height on
// every size change), the remembered state in the bar's profile section
// (read when the bar is made, written when it is destroyed), the reload that
// brings that state back, and the object list's rows found by their ids (a
// hash look-up) so a usage message updates one row without a scan. User-interface thread.

#include "editors/GroupListBox.h"
#include "editors/ListBarState.h"
#include "ui/DialogBar.h"
#include "ui/ObjectListCtrl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ProfileStore;
class QMenu;

// What the bars open for an object; the application gives them its own.
struct ObjectListLaunchers {
    std::function<void(ObjectId id)> showInformation;
    std::function<void(ObjectId id)> showNssdcPage;
};

// The object list of a bar: rows made in one go, found by id, the usage
// column, the context object of the last right-click.
class ListBarCtrl : public ObjectListCtrl {
    Q_OBJECT
public:
    explicit ListBarCtrl(QWidget* parent = nullptr);

    // A refill: the rows given between BeginFill and EndFill make up the
    // list in that order, put in at once by EndFill (the selection goes).
    void BeginFill();
    void FillRow(ObjectId id, const QStringList& texts);
    void EndFill();
    // The usage column of the id's row gets count - 1; nothing without a row.
    void SetUsage(ObjectId id, int referenceCount);

    // SELECTED: the data of the selected rows as "%x,".
    std::string SelectionText() const;
    // Selects every row whose data a part of the text names, in one
    // selection change (neighbouring rows as one range).
    void RestoreSelection(const std::string& text);
    int TopIndex() const;
    // The number of whole rows the list shows.
    int CountPerPage() const;
    // Scrolls just far enough to show the row (clamped to the last row).
    void EnsureVisible(int row);

    ObjectId ContextObject() const { return contextObject_; }
    // The menu of the row's object (its name greyed on top, a separator),
    // or null when the object does not exist; the id becomes the context
    // object. The caller owns the menu.
    std::unique_ptr<QMenu> MakeContextMenu(ObjectId id);
    // A command of the menu on the context object; false when not run.
    virtual bool RunContextCommand(int command) = 0;

protected:
    // The name shown on top of the menu; empty when the object is gone.
    virtual QString ContextName(ObjectId id) const = 0;
    virtual void AddContextCommands(QMenu& menu, ObjectId id) = 0;
    // The column of the usage count.
    virtual int UsageColumn() const = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    ObjectId contextObject_ = kNoObjectId;

private:
    // During a fill: the new rows in order.
    std::vector<ObjectListRow> filling_;
};

// A context-menu entry's text: "&Copy (Ctrl^C)" shows its key after a tab.
QString ListBarMenuText(int textId);

class ObjectListDialogBar : public CSkyvaneDialogBar {
    Q_OBJECT
public:
    ~ObjectListDialogBar() override;

    // Refills and restores the remembered state: the groups (the root
    // selected), the remembered groups, the group list's top row, the sort,
    // the selected rows and the scroll position.
    void Reload();
    // The pseudo-group (if any) and every group, the root selected; then
    // the objects.
    void FillGroups();
    // The objects of the selected groups, then sorted.
    virtual void FillList() = 0;
    // After the editors changed groups or objects: 0 drops the items of
    // vanished groups (not the pseudo-group) and refills the objects, 1 adds
    // new groups, 2 does both and refills, 3-5 refill; other kinds nothing.
    void Refresh(int kind);

    GroupListBox* Groups() const { return groups_; }
    ListBarCtrl* List() const { return list_; }
    const ListBarState& Remembered() const { return state_; }
    const std::string& Section() const { return section_; }
    // The state as it would be written now: the lists' own once they were
    // reloaded, else what was read.
    ListBarState CurrentState() const;
    void SaveSettings();

protected:
    // The bar reads its section at once; the lists are made by the caller
    // (they belong to the bar's contents from CreateBar on).
    ObjectListDialogBar(ProfileStore& profile, std::string section, const char* helpTopic, int splitDivisor,
                        int titleId, GroupListBox* groups, ListBarCtrl* list, QWidget* parent);

    void LoadSettings();
    // The group names of the engine's map, and whether one is there.
    virtual std::vector<std::string> GroupNames() const = 0;
    virtual bool HasGroup(const std::string& name) const = 0;
    // The unindented item that is no group (empty: none).
    virtual QString PseudoGroupText() const { return {}; }
    bool CreateBar(QMainWindow* frame, int barId, int style) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Fills the objects once for a selection change the user made.
    void OnGroupSelectionChanged();
    // Programmatic selection changes fill the objects themselves.
    bool selecting_ = false;

private:
    void LayOut();
    void DropVanishedGroups();
    void AddNewGroups();

    ProfileStore& profile_;
    std::string section_;
    const char* helpTopic_;
    int splitDivisor_;
    QWidget* contents_ = nullptr;
    GroupListBox* groups_;
    ListBarCtrl* list_;
    ListBarState state_;
    bool saved_ = false;
    bool reloaded_ = false;
};
