#pragma once
// What a view does with the objects it shows, apart from holding them:
// drops on the view and on its own page's centre fields, the clipboard, the
// object and view context menus with their commands, the object keys, tool
// tips, the current and context objects, and the satellites and observers
// pages as this framework makes them. The view's hooks (what it accepts, its
// pages, the information and context-menu operations) decide; this part
// carries them out. User-interface thread only.

#include "model/core/ObjectId.h"
#include "views/framework/ViewPart.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>

class ClipboardData;
class PrivateMessageEvent;
class QKeyEvent;
struct ToolPointSet;
class ViewBase;
class ViewDropTarget;
class ViewObserversPP;
class ViewPropertyPage;
class ViewSatellitesPP;

class ViewObjectHandler : public ViewPart {
public:
    explicit ViewObjectHandler(ViewBase& view) : ViewPart(view) {}

    // ---- Drops (ViewDrops.cpp, ViewCenterDrops.cpp) ----------------------------
    // Whether one more satellite (body) fits now: the view takes them
    // (Capabilities) and holds fewer satellites and bodies than its limit.
    bool AcceptsSatellites() const;
    bool AcceptsBodies() const;
    // Whether a single dropped satellite (observer) the view already shows
    // moves its tab: the view shows them as tabs and shows more than one.
    bool MovesDroppedSatelliteTab() const;
    bool MovesDroppedObserverTab() const;
    // The drop slots: each adds what the data holds under the group lock;
    // true when something was added (the page, the modified mark and the
    // worker follow).
    bool OnDropSatellites(const ClipboardData& data, const QPoint& point);
    bool OnDropSPICEBodies(const ClipboardData& data, const QPoint& point);
    bool OnDropObservers(const ClipboardData& data, const QPoint& point);
    // Drops on the own page's centre fields: observer data on the observer
    // field 1049 makes that observer or city the centre (true); satellite or
    // body data on the object field 1050 centres on the object in views that
    // centre on objects and observers (kinds 15), on the position 0, 0 in
    // views of kinds 14, and answers false either way.
    bool OnDropCenterObserver(const ClipboardData& data, int controlId);
    bool OnDropCenterObject(const ClipboardData& data, int controlId);
    // Makes the centre fields of the page drop targets of this view (once).
    void AttachCenterDropTargets(ViewPropertyPage& page);
    // The view's own drop target (registered on the view).
    ViewDropTarget& DropTarget();

    // ---- Clipboard (ViewClipboard.cpp) -----------------------------------------
    // One object of the view (or a catalogue satellite as its number), all
    // satellites and bodies, all observers; Paste (the view's DropData).
    bool PutObjectOnDataSource(ClipboardData& data, ObjectId id);
    bool CopyObjectToClipboard(ObjectId id);
    bool CopySatellitesToClipboard();
    bool CopyObserversToClipboard();
    bool PasteFromClipboard();

    // ---- Menus and keys (ViewObjectMenus.cpp) ----------------------------------
    // Object operations of the menus and keys.
    void CenterOnObject(ObjectId id);
    bool EditObject(ObjectId id);
    void ShowInstanceListContextMenu(ObjectId id, const QPoint& point);
    // Menu 210 of the near-collisions view.
    void ShowNearCollisionContextMenu(ObjectId id, const QPoint& point);
    // The object whose context menu opened last; the menus set it.
    ObjectId ContextObjectId() const { return contextObjectId_; }
    void SetContextObjectId(ObjectId id) { contextObjectId_ = id; }
    // The object under the mouse (the frame's current-object messages).
    ObjectId CurrentObjectId() const { return currentObjectId_; }
    void SetCurrentObjectId(ObjectId id) { currentObjectId_ = id; }
    // Object commands of the menus; false when not one of them.
    bool OnObjectCommand(int commandId);
    bool UpdateObjectCommand(int commandId, bool& enabled, bool& checked) const;
    // The object keys after the time keys; true when consumed.
    bool HandleObjectKey(QKeyEvent* event);
    // Object messages (current object, hover); false when not one of them.
    bool OnObjectMessage(PrivateMessageEvent& message);

    // ---- Tool tips (ViewTooltips.cpp): the frame keeps a 10 by 10 tool round each point.
    void SetSatelliteToolTipAt(int x, int y, uint32_t index);
    void SetSPICEBodyToolTipAt(int x, int y, uint32_t index);
    void SetObserverToolTipAt(int x, int y, uint32_t index);
    void RemoveSatelliteToolTip(uint32_t index);
    void RemoveSPICEBodyToolTip(uint32_t index);
    void RemoveObserverToolTip(uint32_t index);
    void DeleteToolTip(ObjectId id);
    // The whole set of point tools of a drawn frame in one message; it
    // replaces the set posted before (ToolPointSet, ViewTooltips.h).
    void SetToolTipPoints(std::shared_ptr<const ToolPointSet> points);
    // The text of a tool; empty (and the tool removed) when its object is gone.
    QString ToolTipTextOf(ObjectId id);

    // ---- Pages -----------------------------------------------------------------
    // The satellites and observers pages (the view's GetSatellitesPage and
    // GetObserversPage) when they are those of this framework, else null.
    ViewSatellitesPP* SatellitesPage();
    ViewObserversPP* ObserversPage();
    // The satellites or observers page drops the row of a removed object.
    void RemovePageRow(ObjectId id);

private:
    // Satellites and bodies together stay below the view's objectLimit.
    bool BelowObjectLimit() const;

    ObjectId currentObjectId_ = kNoObjectId;
    ObjectId contextObjectId_ = kNoObjectId;
    ViewDropTarget* dropTarget_ = nullptr;
};
