// Context menus, object commands, keys, the mouse and the current object of a
// view.

#include "views/framework/objects/ViewObjectMenus.h"

#include "ui/ClipboardMime.h"
#include "ui/AppText.h"
#include "model/core/StringIds.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/ObserverDatabase.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/ViewBase.h"
#include "views/framework/objects/ViewDrops.h"
#include "views/framework/objects/ViewObjectMessages.h"
#include "views/framework/properties/ViewObserversPP.h"
#include "views/framework/properties/ViewSatellitesPP.h"
#include "views/framework/ViewServices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QToolTip>

#include <map>

namespace {

// One set of launchers serves the whole program. It is built on the first call, so it exists no
// matter which source file asks first. The reference is writable so that SetViewObjectLaunchers
// can replace the set. A launcher may be empty, so each use in this file tests it before calling.
ViewObjectLaunchers& Launchers()
{
    static ViewObjectLaunchers launchers;
    return launchers;
}

// One item of a menu built in code: a command, a separator (0) or a popup
// (negative: its items follow until the matching end, -1).
struct MenuItem {
    // A value above 0 is a real command and is the only kind TrackContextMenu sends on; 0 and the
    // negative values only shape the menu.
    int command;
    // Left 0 for separators and popup ends, where BuildMenu does not read it.
    int textId;
};
constexpr int kSeparator = 0;
constexpr int kPopupEnd = -1;
constexpr int kPopup = -2;
// Works like kPopup, but BuildMenu greys the whole popup when the view has no time control.
constexpr int kTimePopup = -3;

// Used when ObjectTitle reports an observer of the view. The object commands carry no id; they act
// on the context object set before the menu opens.
constexpr MenuItem kObserverMenu[] = {
    {command_id::kCenterObject, IDS_OBJMENU_CENTER},   {command_id::kCopyObject, IDS_OBJMENU_COPY_CTRL_C},
    {command_id::kEditObject, IDS_OBJMENU_EDIT_E},     {kSeparator, 0},
    {command_id::kDeleteObject, IDS_OBJMENU_DELETE_KEY},
};
// Serves SPICE bodies as well as satellites, since ShowObjectContextMenu takes it for each named
// object that is not an observer.
constexpr MenuItem kSatelliteMenu[] = {
    {command_id::kCenterObject, IDS_OBJMENU_CENTER},
    {command_id::kCopyObject, IDS_OBJMENU_COPY_CTRL_C},
    {command_id::kEditObject, IDS_OBJMENU_EDIT_E},
    {command_id::kBasicInformation, IDS_OBJMENU_BASIC_INFORMATION},
    {command_id::kNssdcInformation, IDS_OBJMENU_NSSDC_INFORMATION},
    {kSeparator, 0},
    {command_id::kDeleteObject, IDS_OBJMENU_DELETE_KEY},
};
// Also shown for an object that can no longer be named. The entries from kTimePopup to kPopupEnd
// form one submenu.
constexpr MenuItem kViewMenu[] = {
    {command_id::kCopySatellites, IDS_OBJMENU_COPY_SATELLITES},
    {command_id::kCopyObservers, IDS_OBJMENU_COPY_OBSERVERS},
    {command_id::kPaste, IDS_OBJMENU_PASTE},
    {kSeparator, 0},
    {command_id::kEditView, IDS_OBJMENU_EDIT_VIEW},
    {command_id::kEditViewSatellites, IDS_OBJMENU_EDIT_SATELLITES},
    {command_id::kEditViewObservers, IDS_OBJMENU_EDIT_OBSERVERS},
    {kSeparator, 0},
    {command_id::kPrintView, IDS_OBJMENU_PRINT},
    {command_id::kSaveView, IDS_OBJMENU_SAVE},
    {command_id::kRecordView, IDS_OBJMENU_RECORD},
    {kSeparator, 0},
    {command_id::kCloseView, IDS_VIEW_MENU_CLOSE},
    {kSeparator, 0},
    {command_id::kTopLevel, IDS_VIEW_MENU_TOP_LEVEL},
    {kTimePopup, IDS_VIEW_MENU_TIME},
    {command_id::kTimePause, IDS_VIEW_MENU_PAUSE},
    {command_id::kTimeZero, IDS_VIEW_MENU_ZERO},
    {kSeparator, 0},
    {command_id::kTimeAddSecond, IDS_VIEW_MENU_ADD_SECOND},
    {command_id::kTimeAddMinute, IDS_VIEW_MENU_ADD_MINUTE},
    {command_id::kTimeAddHour, IDS_VIEW_MENU_ADD_HOUR},
    {command_id::kTimeAddDay, IDS_VIEW_MENU_ADD_DAY},
    {kSeparator, 0},
    {command_id::kTimeSubtractSecond, IDS_VIEW_MENU_SUBTRACT_SECOND},
    {command_id::kTimeSubtractMinute, IDS_VIEW_MENU_SUBTRACT_MINUTE},
    {command_id::kTimeSubtractHour, IDS_VIEW_MENU_SUBTRACT_HOUR},
    {command_id::kTimeSubtractDay, IDS_VIEW_MENU_SUBTRACT_DAY},
    {kSeparator, 0},
    {command_id::kTimeNormalSpeed, IDS_VIEW_MENU_NORMAL_SPEED},
    {command_id::kTimeAccelerate, IDS_VIEW_ACCELERATE_FORWARD},
    {command_id::kTimeDecelerate, IDS_VIEW_ACCELERATE_REVERSE},
    {kPopupEnd, 0},
};
// Three reaches in one menu: the items on top act on the context object, the first popup on the
// rows selected in the page, and the second on all satellites and bodies the view holds.
constexpr MenuItem kSatellitesPageMenu[] = {
    {command_id::kCopyObject, IDS_OBJMENU_COPY},
    {command_id::kBasicInformation, IDS_OBJMENU_BASIC_INFORMATION},
    {command_id::kNssdcInformation, IDS_OBJMENU_NSSDC_INFORMATION},
    {command_id::kDeleteObject, IDS_OBJMENU_DELETE},
    {kSeparator, 0},
    {kPopup, IDS_OBJMENU_SELECTED},
    {command_id::kCopySelectedSatellites, IDS_OBJMENU_COPY_SELECTED},
    {command_id::kDeleteSelectedSatellites, IDS_OBJMENU_DELETE_KEY},
    {kPopupEnd, 0},
    {kPopup, IDS_OBJMENU_ALL},
    {command_id::kCopySatellites, IDS_OBJMENU_COPY},
    {command_id::kDeleteAllSatellites, IDS_OBJMENU_DELETE},
    {kPopupEnd, 0},
};
// The page menu for observers, built like that of the satellites page. It has no information
// items, as those lead to satellite data.
constexpr MenuItem kObserversPageMenu[] = {
    {command_id::kCenterObject, IDS_OBJMENU_CENTER_PLAIN},
    {command_id::kCopyObject, IDS_OBJMENU_COPY},
    {kSeparator, 0},
    {command_id::kDeleteObject, IDS_OBJMENU_DELETE},
    {kSeparator, 0},
    {kPopup, IDS_OBJMENU_SELECTED},
    {command_id::kCopySelectedObservers, IDS_OBJMENU_COPY_SELECTED},
    {command_id::kDeleteSelectedObservers, IDS_OBJMENU_DELETE_KEY},
    {kPopupEnd, 0},
    {kPopup, IDS_OBJMENU_ALL},
    {command_id::kCopyObservers, IDS_OBJMENU_COPY},
    {command_id::kDeleteAllObservers, IDS_OBJMENU_DELETE},
    {kPopupEnd, 0},
};
// Copies with kCopyNumber instead of kCopyObject: the number comes from the id alone, so the
// satellite need not be in the view.
constexpr MenuItem kNearCollisionMenu[] = {
    {command_id::kCopyNumber, IDS_OBJMENU_COPY_CTRL_C},
    {command_id::kBasicInformation, IDS_OBJMENU_BASIC_INFORMATION},
    {command_id::kNssdcInformation, IDS_OBJMENU_NSSDC_INFORMATION},
};

// "&Copy (Ctrl^C)": the text after the tab-less caret is the key's name.
QString MenuText(int textId)
{
    // For "&Copy (Ctrl^C)" the bracket is at 6: the part before it trims to "&Copy", the part
    // after it loses its last bracket and becomes "Ctrl+C". The result is "&Copy", a tab and
    // "Ctrl+C", which Qt draws in the shortcut column without binding the key.
    QString text = Text(textId);
    const int open = text.lastIndexOf(QLatin1Char('('));
    // A text without brackets (open is -1), or one that starts with its bracket, stays as it is,
    // so no item ends up with a key and no name.
    if (open > 0 && text.endsWith(QLatin1Char(')')))
        text = text.left(open).trimmed() + QLatin1Char('\t') + text.mid(open + 1).chopped(1).replace(QLatin1Char('^'), QLatin1Char('+'));
    return text;
}

// Walks the table once with a pointer to the menu being filled. Popups are added to the root and
// an end returns to the root, so the tables can nest one level only; a popup inside a popup would
// land beside it.
template <size_t N>
void BuildMenu(QMenu& root, const MenuItem (&items)[N], const ViewBase& view)
{
    QMenu* menu = &root;
    for (const MenuItem& item : items) {
        if (item.command == kSeparator) {
            menu->addSeparator();
        } else if (item.command == kPopup || item.command == kTimePopup) {
            menu = root.addMenu(Text(item.textId));
            if (item.command == kTimePopup)
                menu->setEnabled(view.Capabilities().timeControl);
        } else if (item.command == kPopupEnd) {
            menu = &root;
        } else {
            QAction* action = menu->addAction(MenuText(item.textId));
            // The command travels in the action's data. TrackContextMenu reads it back from there,
            // so an action without data can never start a command.
            action->setData(item.command);
            if (const QIcon icon = ViewCommandIcon(item.command, view.Time().IsPaused()); !icon.isNull())
                action->setIcon(icon);
            bool enabled = true;
            bool checked = false;
            // When the view does not know the command, the action keeps its defaults: enabled and
            // without a tick.
            if (view.UpdateCommand(item.command, enabled, checked)) {
                action->setEnabled(enabled);
                // Made checkable only when ticked, so that the other items stay plain actions.
                if (checked) {
                    action->setCheckable(true);
                    action->setChecked(true);
                }
            }
            // The view words these two items itself, and its text replaces the one from MenuText.
            // An empty answer keeps the table's text.
            if (item.command == command_id::kTimeAccelerate || item.command == command_id::kTimeDecelerate)
                if (QString text = view.CommandText(item.command); !text.isEmpty()) {
                    // "Accelerate forward\t(SHIFT+A)": the key without its brackets, as the others.
                    const int tab = text.indexOf(QLatin1Char('\t'));
                    // In "Accelerate forward", tab, "(SHIFT+A)" the tab is at 18: left(19) keeps
                    // it, mid(20) starts behind the bracket, and chopping one character removes
                    // the closing one, leaving "SHIFT+A" in the shortcut column.
                    if (tab >= 0 && text.mid(tab + 1).startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')))
                        text = text.left(tab + 1) + text.mid(tab + 2).chopped(1);
                    action->setText(text);
                }
        }
    }
}

// Loads the menu, puts the title on top (greyed, with a separator) and runs
// it; the chosen command goes to the view.
template <size_t N>
void TrackContextMenu(ViewBase& view, const MenuItem (&items)[N], const QString& title, const QPoint& point)
{
    // A tip still open would otherwise lie over the menu.
    QToolTip::hideText();
    QMenu menu(&view);
    if (!title.isEmpty()) {
        QAction* titleItem = menu.addAction(title);
        // The fixed name lets other code tell the title from the commands, whatever its text is.
        titleItem->setObjectName(QLatin1String(kContextMenuTitleName));
        titleItem->setEnabled(false);
        menu.addSeparator();
    }
    // Runs after the title, because BuildMenu appends to what the menu already holds.
    BuildMenu(menu, items, view);
    const QPoint global = view.mapToGlobal(point);
    QPointer<ViewBase> guard(&view);
    // An installed trackMenu takes the place of the modal menu and answers with the chosen action,
    // or null for none. The items are built and their states set either way.
    QAction* chosen = Launchers().trackMenu ? Launchers().trackMenu(menu, global) : menu.exec(global);
    // The enabled test matters with an installed trackMenu, which could hand back a greyed action
    // such as the title.
    if (!guard || !chosen || !chosen->isEnabled())
        return;
    bool ok = false;
    const int command = chosen->data().toInt(&ok);
    // An action without data converts to 0 with ok false, so both tests keep anything that is not
    // a command away from the view.
    if (ok && command > 0)
        view.OnCommand(command);
}

QString NameOf(const std::string& name)
{
    return QString::fromStdString(name);
}

bool ShiftHeld()
{
    // Asks for the keys held right now. A command chosen from a menu brings no key or mouse event
    // whose modifiers could be read.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

// A satellite of the catalogue that is not deleted, or null.
Satellite* CatalogSatellite(ObjectId id)
{
    SatelliteCatalog* catalog = CurrentViewServices().Satellites();
    Satellite* satellite = nullptr;
    // The order counts: the id must be a satellite's before its index means a catalogue number,
    // and the catalogue must exist before it is searched. The pointer is tested again after a
    // successful lookup.
    if (!IsSatelliteId(id) || !catalog || !catalog->Lookup(GetIdIndex(id), satellite) || !satellite ||
        satellite->IsDeleted())
        return nullptr;
    return satellite;
}

// The name of an object of the view (empty when the view lacks it); with
// fromCatalog, a satellite the view does not show is named by the catalogue.
// observer: the object is an observer of the view.
QString ObjectTitle(ViewBase& view, ObjectId id, bool fromCatalog, bool& observer)
{
    // Cleared first, so each path that does not find an observer leaves it false.
    observer = false;
    // Held while instances and names are read, and released on return. The name is copied into the
    // result, so callers open their menus without holding up the worker.
    std::lock_guard lock(view.HandOver().Worker().GroupLock());
    if (IsSatelliteId(id)) {
        // The catalogue is asked only when the view has no such instance. An instance whose
        // satellite cannot be resolved gives an empty title, even with fromCatalog.
        if (CSharedPtr<SatelliteInstance> instance = view.GetSatelliteGroup().Lookup(id)) {
            if (Satellite* satellite = instance->GetSatellite(&view.GetSatelliteGroup()))
                return NameOf(satellite->GetName());
        } else if (fromCatalog) {
            if (Satellite* satellite = CatalogSatellite(id))
                return NameOf(satellite->GetName());
        }
    } else if (IsSPICEBodyId(id)) {
        if (CSharedPtr<SPICEBodyInstance> instance = view.GetSPICEBodyGroup().Lookup(id))
            if (SPICEBody* body = instance->GetBody(&view.GetSPICEBodyGroup()))
                return NameOf(body->GetName());
    } else if (IsObserverId(id)) {
        CSharedPtr<ObserverInstance> instance;
        if (view.GetObserverGroup().Lookup(instance, id) && instance)
            if (Observer* o = instance->GetObserver(&view.GetObserverGroup())) {
                // Set only together with a resolved observer, so callers may pick the observer
                // menu from it once the title is not empty.
                observer = true;
                return NameOf(o->GetName());
            }
    }
    return {};
}

// The satellites page for the satellites' commands, the observers page for
// the observers'.
ViewInstancesPP* ListPage(ViewBase& view, bool observers)
{
    // Null when the view's page is not one of this framework, so callers must test the result.
    if (observers)
        return view.Objects().ObserversPage();
    return view.Objects().SatellitesPage();
}

} // namespace

// Gives a null icon for a command without a picture, which BuildMenu takes as a sign to set none.
QIcon ViewCommandIcon(int commandId, bool paused)
{
    // The desktop's media icons through the style (Qt's own artwork when
    // the desktop has none).
    QStyle::StandardPixmap pixmap;
    switch (commandId) {
    // Shows what the command would do next: play while time is paused, pause while it runs.
    case command_id::kTimePause: pixmap = paused ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause; break;
    case command_id::kTimeAddSecond: pixmap = QStyle::SP_MediaSkipForward; break;
    case command_id::kTimeSubtractSecond: pixmap = QStyle::SP_MediaSkipBackward; break;
    case command_id::kTimeNormalSpeed: pixmap = QStyle::SP_MediaPlay; break;
    case command_id::kTimeAccelerate: pixmap = QStyle::SP_MediaSeekForward; break;
    case command_id::kTimeDecelerate: pixmap = QStyle::SP_MediaSeekBackward; break;
    default: return {};
    }
    // One icon per picture for the program's life; the menus size it.
    static std::map<int, QIcon> icons;
    // Keyed by picture, not by command. Pause while paused and normal speed both use SP_MediaPlay
    // and share one entry, while pause while running has its own.
    auto it = icons.find(pixmap);
    if (it == icons.end()) {
        const QStyle* style = QApplication::style();
        it = icons.emplace(pixmap, style ? style->standardIcon(pixmap) : QIcon()).first;
    }
    return it->second;
}

// Replaces the whole set, not single entries. One left empty falls back: menus run through
// QMenu::exec, and the information and page calls do nothing.
void SetViewObjectLaunchers(ViewObjectLaunchers launchers)
{
    Launchers() = std::move(launchers);
}

const ViewObjectLaunchers& GetViewObjectLaunchers()
{
    return Launchers();
}

// ---- Object operations ---------------------------------------------------------------

void ViewObjectHandler::CenterOnObject(ObjectId objectId)
{
    // Drops the sub-index, so that the id names the object as a whole before it becomes the
    // centre.
    const ObjectId id = ClearIdSubIndex(objectId);
    // A set of bits: a view may allow trackable objects, observers, both or neither as its centre.
    const int32_t kinds = view_.CenterKinds();
    if (IsTrackableId(id) && (kinds & ViewCenter::kTrackableObject)) {
        // The lock covers only the change of the centre and is released before the controls are
        // updated and the recalculation is requested.
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        view_.EditedCenter().SetObject(id);
    } else if (IsObserverId(id) && (kinds & ViewCenter::kDatabaseObserver)) {
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        view_.EditedCenter().SetObserver(id);
    } else {
        // The view cannot centre on this kind of object; nothing changed, so no recalculation is
        // asked for.
        return;
    }
    view_.UpdateCenterControls();
    view_.HandOver().Worker().RequestRecalc();
}

bool ViewObjectHandler::EditObject(ObjectId objectId)
{
    const ObjectId id = ClearIdSubIndex(objectId);
    if (IsTrackableId(id)) {
        // Sheet page 1 is for satellites and bodies, 2 for observers and 0 for the view itself, as
        // the edit commands below also use them.
        view_.Sheet().ShowProperties(true, 1, true);
        // A view with a page of another type still opens its sheet and reports success; only the
        // selection is left out.
        if (ViewSatellitesPP* page = SatellitesPage())
            page->SelectObject(id);
        return true;
    }
    if (IsObserverId(id)) {
        view_.Sheet().ShowProperties(true, 2, true);
        // An observer is selected by its index alone. The satellites page gets the full id, since
        // a trackable object may be a satellite or a body.
        if (ViewObserversPP* page = ObserversPage())
            page->SelectObserver(GetIdIndex(id));
        return true;
    }
    return false;
}

void ViewBase::ShowObjectInformation(ObjectId id)
{
    // Does nothing until a launcher is installed, so views also work without one.
    if (Launchers().showInformation)
        Launchers().showInformation(ClearIdSubIndex(id));
}

void ViewBase::ShowObjectNssdcPage(ObjectId id, bool newWindow)
{
    if (Launchers().showNssdcPage)
        Launchers().showNssdcPage(ClearIdSubIndex(id), newWindow);
}

// ---- Context menus ----------------------------------------------------------------------

void ViewBase::ShowViewContextMenu(const QPoint& point)
{
    // A view without a name is titled with its prefix; when that is empty too, the menu opens
    // without a title.
    TrackContextMenu(*this, kViewMenu, name_.isEmpty() ? GetTitlePrefix() : name_, point);
}

void ViewBase::ShowObjectContextMenu(ObjectId objectId, const QPoint& point)
{
    const ObjectId id = ClearIdSubIndex(objectId);
    // Must be set before the menu is built: UpdateObjectCommand reads it to enable the items, and
    // OnObjectCommand reads it again for the chosen one.
    objects_.SetContextObjectId(id);
    bool observer = false;
    // With the catalogue allowed, a satellite the view does not show still gets its object menu;
    // UpdateObjectCommand then disables edit and delete for it.
    const QString title = ObjectTitle(*this, id, true, observer);
    if (title.isEmpty())
        ShowViewContextMenu(point);
    else if (observer)
        TrackContextMenu(*this, kObserverMenu, title, point);
    else
        TrackContextMenu(*this, kSatelliteMenu, title, point);
}

void ViewObjectHandler::ShowInstanceListContextMenu(ObjectId objectId, const QPoint& point)
{
    const ObjectId id = ClearIdSubIndex(objectId);
    contextObjectId_ = id;
    bool observer = false;
    // Here the catalogue is not asked: a row whose object has left the view gives an empty title
    // and opens no menu.
    const QString title = ObjectTitle(view_, id, false, observer);
    if (title.isEmpty())
        return;
    if (observer)
        TrackContextMenu(view_, kObserversPageMenu, title, point);
    else
        TrackContextMenu(view_, kSatellitesPageMenu, title, point);
}

void ViewObjectHandler::ShowNearCollisionContextMenu(ObjectId objectId, const QPoint& point)
{
    const ObjectId id = ClearIdSubIndex(objectId);
    contextObjectId_ = id;
    QString title;
    // Only the catalogue is asked, as the satellite may not be in the view. If it is not found
    // there, the menu still opens, without a title.
    if (Satellite* satellite = CatalogSatellite(id))
        title = NameOf(satellite->GetName());
    TrackContextMenu(view_, kNearCollisionMenu, title, point);
}

// ---- Commands ------------------------------------------------------------------------------

bool ViewObjectHandler::OnObjectCommand(int commandId)
{
    // True from this method means that the command belongs here, not that it worked: the results
    // of the copy, paste and edit calls are dropped.
    const ObjectId id = contextObjectId_;
    switch (commandId) {
    case command_id::kCenterObject: CenterOnObject(id); return true;
    case command_id::kCopyObject: CopyObjectToClipboard(id); return true;
    case command_id::kCopyNumber:
        // Puts the number on the clipboard as decimal text, so index 25544 gives "25544". Other
        // kinds of object leave the clipboard as it was, but the command still counts as handled.
        if (IsSatelliteId(id)) {
            ClipboardData data;
            if (PutSatelliteTextOnDataSource(data, std::to_string(GetIdIndex(id))))
                if (QClipboard* clipboard = QGuiApplication::clipboard())
                    clipboard->setMimeData(ToMimeData(data).release());
        }
        return true;
    case command_id::kEditObject: EditObject(id); return true;
    case command_id::kDeleteObject: view_.RemoveObject(id, false); return true;
    case command_id::kBasicInformation: view_.ShowObjectInformation(id); return true;
    case command_id::kNssdcInformation: view_.ShowObjectNssdcPage(id, ShiftHeld()); return true;
    case command_id::kCopySatellites: CopySatellitesToClipboard(); return true;
    case command_id::kCopyObservers: CopyObserversToClipboard(); return true;
    case command_id::kPaste: PasteFromClipboard(); return true;
    case command_id::kEditView: view_.Sheet().ShowProperties(true, 0, true); return true;
    case command_id::kEditViewSatellites:
        view_.Sheet().ShowProperties(true, 1, true);
        if (ViewSatellitesPP* page = SatellitesPage())
            page->SelectAll();
        return true;
    case command_id::kEditViewObservers:
        view_.Sheet().ShowProperties(true, 2, true);
        if (ViewObserversPP* page = ObserversPage())
            page->SelectAll();
        return true;
    case command_id::kPrintView:
        // Asked again when the command runs: the menu's answer dates from when it was built and
        // may no longer hold. The same goes for saving and recording.
        if (view_.Output().CanPrint())
            view_.Output().PrintView();
        return true;
    case command_id::kSaveView:
        if (view_.Output().CanSave())
            view_.Output().SaveViewToFile();
        return true;
    case command_id::kRecordView:
        if (view_.Output().CanRecord())
            view_.Output().RecordViewToAvi();
        return true;
    case command_id::kCopySelectedSatellites:
    case command_id::kCopySelectedObservers:
        // The satellite and observer commands share one branch; the comparison picks the page.
        if (ViewInstancesPP* page = ListPage(view_, commandId == command_id::kCopySelectedObservers))
            page->CopySelected();
        return true;
    case command_id::kDeleteSelectedSatellites:
    case command_id::kDeleteSelectedObservers:
        if (ViewInstancesPP* page = ListPage(view_, commandId == command_id::kDeleteSelectedObservers))
            page->DeleteSelected();
        return true;
    case command_id::kDeleteAllSatellites: {
        // One hold of the lock spans both loops, so that another thread waiting for it does not
        // find the satellites gone and the bodies still there.
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        for (const uint32_t number : view_.GetSatelliteGroup().GetKeys())
            view_.RemoveObject(MakeSatelliteId(number), false);
        for (const uint32_t key : view_.GetSPICEBodyGroup().GetKeys())
            view_.RemoveObject(MakeSPICEBodyId(key), false);
        return true;
    }
    case command_id::kDeleteAllObservers: {
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        for (const uint32_t observer : view_.GetObserverGroup().GetKeys())
            view_.RemoveObject(MakeObserverId(observer), false);
        return true;
    }
    default: return false;
    }
}

bool ViewObjectHandler::UpdateObjectCommand(int commandId, bool& enabled, bool& checked) const
{
    // view_ is a reference, so this const method still reaches the view unrestricted; the group
    // lookups and ListPage work on a non-const view.
    auto* self = &view_;
    const ObjectId id = contextObjectId_;
    // No object command shows a tick. For a command that is not handled here, enabled keeps the
    // caller's value.
    checked = false;
    // How many objects of a kind the view holds.
    const auto holds = [self](bool observers) {
        // Answers only whether there is at least one. Satellites and bodies count together: 0
        // satellites and 2 bodies give true for holds(false).
        std::lock_guard lock(self->HandOver().Worker().GroupLock());
        if (observers)
            return self->GetObserverGroup().GetCount() > 0;
        return self->GetSatelliteGroup().GetCount() + self->GetSPICEBodyGroup().GetCount() > 0;
    };
    switch (commandId) {
    case command_id::kCenterObject:
        // The same tests as in CenterOnObject. They must change together, or an enabled item would
        // do nothing.
        enabled = (IsTrackableId(id) && (view_.CenterKinds() & ViewCenter::kTrackableObject)) ||
                  (IsObserverId(id) && (view_.CenterKinds() & ViewCenter::kDatabaseObserver));
        return true;
    case command_id::kCopyObject:
    case command_id::kCopyNumber:
    case command_id::kBasicInformation:
    case command_id::kEditView: enabled = true; return true;
    case command_id::kEditObject:
    case command_id::kDeleteObject:
        // A satellite only while the view shows it; other kinds always.
        if (IsSatelliteId(id)) {
            std::lock_guard lock(view_.HandOver().Worker().GroupLock());
            enabled = static_cast<bool>(self->GetSatelliteGroup().Lookup(id));
        } else {
            enabled = true;
        }
        return true;
    case command_id::kNssdcInformation: {
        const Satellite* satellite = CatalogSatellite(id);
        // Greyed only for a user-defined satellite of the catalogue. When the lookup finds
        // nothing, as for a SPICE body, the item stays enabled.
        enabled = !(satellite && satellite->IsUserDefined());
        return true;
    }
    case command_id::kCopySatellites:
    // The capability comes first, so a view without the page does not take the group lock here.
    case command_id::kDeleteAllSatellites: enabled = view_.Capabilities().satellitesPage && holds(false); return true;
    case command_id::kCopyObservers:
    case command_id::kDeleteAllObservers: enabled = view_.Capabilities().observersPage && holds(true); return true;
    case command_id::kCopySelectedSatellites:
    case command_id::kDeleteSelectedSatellites:
    case command_id::kCopySelectedObservers:
    case command_id::kDeleteSelectedObservers: {
        const bool observers =
            commandId == command_id::kCopySelectedObservers || commandId == command_id::kDeleteSelectedObservers;
        const ViewInstancesPP* page = ListPage(*self, observers);
        // A page that is missing or not of this framework counts as nothing selected.
        enabled = page && page->GetSelectedCount() > 0;
        return true;
    }
    case command_id::kPaste: {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        // Without a clipboard the data is made from null. Reading it here means that the state is
        // that of the moment the menu is built.
        const ClipboardData data = FromMimeData(clipboard ? clipboard->mimeData() : nullptr);
        // One matching kind is enough: data with observers enables Paste in a view that takes
        // observers but no satellites.
        enabled = (view_.Capabilities().acceptsSatellites && HoldsSatelliteData(data)) ||
                  (view_.Capabilities().observersPage && HoldsObserverData(data)) || (view_.Capabilities().spiceBodies && HoldsSPICEBodyData(data));
        return true;
    }
    case command_id::kPrintView: enabled = view_.Output().CanPrint(); return true;
    case command_id::kSaveView: enabled = view_.Output().CanSave(); return true;
    case command_id::kRecordView: enabled = view_.Output().CanRecord(); return true;
    case command_id::kEditViewSatellites: enabled = view_.Capabilities().satellitesPage; return true;
    case command_id::kEditViewObservers: enabled = view_.Capabilities().observersPage; return true;
    default: return false;
    }
}

// ---- Keys, mouse and the current object ---------------------------------------------------

bool ViewObjectHandler::HandleObjectKey(QKeyEvent* event)
{
    // The keys act on the object under the mouse, not on the context object of the menus. Without
    // one, the object keys return false and stay free for other use.
    const ObjectId current = currentObjectId_;
    const bool has = current != kNoObjectId;
    switch (event->key()) {
    case Qt::Key_Delete:
        if (!has)
            return false;
        view_.RemoveObject(current, false);
        return true;
    case Qt::Key_B:
        if (!has)
            return false;
        view_.ShowObjectInformation(current);
        QToolTip::hideText();
        return true;
    case Qt::Key_C:
        // Ctrl+C is left alone even with a current object, so that it can still mean copy; only C
        // without Ctrl centres.
        if (!has || event->modifiers().testFlag(Qt::ControlModifier))
            return false;
        CenterOnObject(current);
        return true;
    case Qt::Key_E:
        // Without a current object the time keys opened the own page.
        if (!has)
            return false;
        // The key is consumed either way, but the tip goes only when a page was opened.
        if (EditObject(current))
            QToolTip::hideText();
        return true;
    case Qt::Key_I:
        if (!has)
            return false;
        view_.ShowObjectNssdcPage(current, event->modifiers().testFlag(Qt::ShiftModifier));
        return true;
    // Needs no current object, since it recalculates the whole view.
    case Qt::Key_F5: view_.HandOver().Worker().RequestRecalc(); return true;
    default: return false;
    }
}

void ViewBase::mousePressEvent(QMouseEvent* event)
{
    // The other buttons go on to QWidget, whose default handling passes the press to the parent.
    if (event->button() == Qt::RightButton) {
        // Stays in the view's own coordinates; TrackContextMenu maps it to the screen.
        const QPoint point = event->position().toPoint();
        if (objects_.CurrentObjectId() != kNoObjectId) {
            ShowObjectContextMenu(objects_.CurrentObjectId(), point);
            objects_.SetCurrentObjectId(kNoObjectId);
        } else {
            ShowViewContextMenu(point);
        }
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ViewBase::mouseDoubleClickEvent(QMouseEvent* event)
{
    const ObjectId current = objects_.CurrentObjectId();
    // Observers are left out, as they have no such page. A trackable object that is not a
    // satellite is looked up among the bodies.
    if (event->button() == Qt::LeftButton && IsTrackableId(current)) {
        bool shown = false;
        {
            // The inner block frees the lock before the launcher runs, so opening the page does
            // not block the worker.
            std::lock_guard lock(HandOver().Worker().GroupLock());
            shown = IsSatelliteId(current) ? static_cast<bool>(GetSatelliteGroup().Lookup(current))
                                           : static_cast<bool>(GetSPICEBodyGroup().Lookup(current));
        }
        // The current id may outlive its object, so the page opens only if the view still holds
        // it.
        if (shown) {
            QToolTip::hideText();
            ShowObjectNssdcPage(current, event->modifiers().testFlag(Qt::ShiftModifier));
        }
    }
    QWidget::mouseDoubleClickEvent(event);
}

bool ViewObjectHandler::OnObjectMessage(PrivateMessageEvent& message)
{
    switch (message.Message()) {
    case UWM_CLEAR_CURRENT_OBJECT:
    case UWM_RESET_CURRENT_OBJECT: currentObjectId_ = kNoObjectId; return true;
    // The frame sends the id in the message's first parameter; it stays current until another
    // message, or a right click on the object, resets it.
    case UWM_SET_CURRENT_OBJECT: currentObjectId_ = static_cast<ObjectId>(message.GetWParam()); return true;
    case UWM_HOVER_UPDATE: {
        // No hover work while the window is being moved or sized, or while the keyboard is
        // elsewhere. The message still counts as handled.
        if (view_.IsInSizeMove() || !view_.hasFocus())
            return true;
        // Takes the mouse position of this moment, since the mouse may have moved after the
        // message was posted.
        const QPoint global = QCursor::pos();
        // Another window or a child widget may cover the view at this point; hovering then belongs
        // to that one.
        if (QApplication::widgetAt(global) == &view_)
            view_.OnHover(view_.mapFromGlobal(global));
        return true;
    }
    default: return false;
    }
}
