/*
 * Fills a list with the observers of the groups selected above it and hands observers to the
 * clipboard as text. ObserverListDialogBar resolves the selected group names through the registry
 * and writes the rows; ObserverListCtrl turns rows and ids back into sort keys, names and
 * clipboard text. Both hold the same registry pointer, and the lookups here test it for null
 * first. The column order set in InitColumns is shared by the sort keys, the usage column and the
 * row filling.
 */
#include "editors/ObserverListBar.h"

#include "ui/AppText.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "ui/AngleTexts.h"
#include "model/instances/ClipboardFormats.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverDatabase.h"
#include "model/observers/ObserverGroup.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/objects/ViewObjectMessages.h"

#include <QMenu>

#include <unordered_set>

// ---- ObserverListCtrl ------------------------------------------------------------------

ObserverListCtrl::ObserverListCtrl(ObserverRegistry* observers, QWidget* parent)
    : ListBarCtrl(parent), observers_(observers)
{
    setObjectName(QStringLiteral("1061"));
}

void ObserverListCtrl::InitColumns()
{
    InitColumnTitles({Text(IDS_LIST_COLUMN_NAME), Text(IDS_LIST_COLUMN_LONGITUDE), Text(IDS_LIST_COLUMN_LATITUDE),
                      Text(IDS_LIST_COLUMN_ELEVATION), Text(IDS_LIST_COLUMN_USAGE)});
}

bool ObserverListCtrl::NumericSortKey(int row, int column, double& key) const
{
    // Name by text; positions, elevation and usage by number.
    if (column < 1 || column > 4)
        return false;
    // The key is parsed back from the text shown in the cell, so the format of a cell and its
    // parsing must change together.
    key = ObserverColumnNumber(column, RowText(row, column).toStdString());
    return true;
}

bool ObserverListCtrl::PutSelectionOnDataSource(ClipboardData& data) const
{
    std::string text;
    // Ids 3 and 12 give "3,12,": the comma follows the last id too. With nothing selected the text
    // stays empty and the data is not touched.
    for (const ObjectId id : SelectedIds())
        text += std::to_string(static_cast<int32_t>(id)) + ',';
    return !text.empty() && PutObserverTextOnDataSource(data, text);
}

QString ObserverListCtrl::ContextName(ObjectId id) const
{
    if (!observers_)
        return {};
    // An unknown id gives an empty name, which RunContextCommand takes to mean that there is
    // nothing to copy.
    CSharedPtr<Observer> observer = observers_->Database().LookupRef(id);
    return observer ? QString::fromStdString(observer->GetName()) : QString();
}

void ObserverListCtrl::AddContextCommands(QMenu& menu, ObjectId)
{
    menu.addAction(ListBarMenuText(IDS_OBJMENU_COPY_SELECTED))->setData(command_id::kCopyObject);
}

bool ObserverListCtrl::RunContextCommand(int command)
{
    if (command != command_id::kCopyObject || ContextName(contextObject_).isEmpty())
        return false;
    ClipboardData data;
    // A single id goes out without a comma, as "12".
    return PutObserverTextOnDataSource(data, std::to_string(static_cast<int32_t>(contextObject_))) &&
           CopyDataToClipboard(data);
}

// ---- ObserverListDialogBar --------------------------------------------------------------

ObserverListDialogBar::ObserverListDialogBar(ObserverRegistry* observers, ProfileStore& profile, QWidget* parent)
    : ObjectListDialogBar(profile, kSection, "ObserverGroups.htm", 4, IDS_OBSERVER_LIST_TITLE, new ObserverListBox(),
                          new ObserverListCtrl(observers), parent),
      observers_(observers)
{
    setObjectName(QStringLiteral("ObserverListBar"));
    // A screen reader names the object list after the objects it lists.
    ObjectList()->setAccessibleName(AccessibleText(IDS_DEFAULT_OBSERVER_GROUP));
    ObjectList()->InitColumns();
    // Settings are read last, once the columns exist, and from this body because the base
    // constructor could not reach the overrides of this class.
    LoadSettings();
}

std::vector<std::string> ObserverListDialogBar::GroupNames() const
{
    return observers_ ? observers_->Groups().GetNames() : std::vector<std::string>();
}

bool ObserverListDialogBar::HasGroup(const std::string& name) const
{
    CSharedPtr<ObserverGroup> group;
    return observers_ && observers_->Groups().Lookup(name, group);
}

void ObserverListDialogBar::FillList()
{
    ObserverListCtrl* list = ObjectList();
    list->BeginFill();
    std::unordered_set<uint32_t> listed;
    for (const QString& text : Groups()->SelectedTexts()) {
        CSharedPtr<ObserverGroup> group;
        if (text.isEmpty() || !observers_ || !observers_->Groups().Lookup(GroupListBox::GroupName(text), group) ||
            !group)
            continue;
        group->ForEach([&](uint32_t id, Observer& observer) {
            // An observer in two selected groups gets one row: the second insert of its id reports
            // false, and the return skips just that observer.
            if (!listed.insert(id).second)
                return;
            // One user is left out of the usage figure: a user count of 3 shows as 2.
            list->FillRow(id, {QString::fromStdString(observer.GetName()),
                               QString::fromStdString(observer.FormatLongitude()),
                               QString::fromStdString(observer.FormatLatitude()),
                               QString::fromStdString(observer.FormatAltitude()),
                               QString::number(observer.GetUserCount() - 1)});
        });
    }
    list->EndFill();
    list->Sort();
}
