#pragma once
// What the frames, the object tabs and the document use of a view beyond
// ViewBase. A view offers these by deriving from ViewShell as well; the
// workspace finds them with ShellOf and does without them otherwise (no
// drop, no object menus, no centre mask, no tool-tip text).
// User-interface thread.

#include "model/core/ObjectId.h"
#include "model/core/SmartPtr.h"

#include <QPoint>
#include <QString>

class ClipboardData;
class HorizonMask;
class ViewBase;

class ViewShell {
public:
    virtual ~ViewShell() = default;

    // The drop target's handling of a data object; Paste calls it with the
    // copy action at (0, 0). True when the view took something.
    virtual bool DropData(const ClipboardData& data, const QPoint& point) { return false; }
    // Removes the object from the view's groups; the caller holds the
    // instance-group lock.
    virtual void RemoveObject(ObjectId id, bool flag) {}
    virtual void ShowObjectContextMenu(ObjectId id, const QPoint& viewPoint) {}
    virtual void ShowViewContextMenu(const QPoint& viewPoint) {}
    // True with the mask when the view is centred on an observer with one.
    virtual bool GetCenterObserverHorizonMask(CSharedPtr<HorizonMask>& mask) const { return false; }
    // Frame commands reach the view first; true when it handled the command.
    virtual bool OnFrameCommand(int commandId) { return false; }
    // The text of the tool whose id is the object id.
    virtual QString ToolTipText(ObjectId id) const { return {}; }
    // The basic information and the NSSDC page of an object.
    virtual void ShowObjectInformation(ObjectId id) {}
    virtual void ShowObjectNssdcPage(ObjectId id) {}
};

ViewShell* ShellOf(ViewBase* view);
