#pragma once
// The workspace of the main frame: the MDI client with the view frames, the
// floating views, the borders setting, and the document that saves and
// restores all of it. The main frame owns one, puts Client() in its centre
// and implements WorkspaceHooks; view factories make their frames through
// Workspace::Current().
// User-interface thread.

#include "app/workspace/WorkspaceDocument.h"
#include "app/workspace/WorkspaceHooks.h"
#include "model/observers/HorizonMaskCollection.h"
#include "views/framework/worker/RetiredWorkers.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class CChildFrame;
class CChildFrameTopLevel;
class CMainClient;
class QMdiArea;
class QTimer;
class ViewBase;
class ViewFrame;

struct ViewPlacement;

// The frame placement a view element keeps: SHOW, LEFT, TOP, RIGHT, BOTTOM,
// MIN_X, MIN_Y, MAX_X, MAX_Y and TOPLEVEL.
struct FramePlacement {
    bool topLevel = false;
    int showCommand = -1; // -1: none; 1 normal, 2 minimised, 3 maximised
    QRect normal;
    QPoint minPosition;
    QPoint maxPosition;
};
FramePlacement ReadFramePlacement(const pugi::xml_node& element);
void WriteFramePlacement(const FramePlacement& placement, pugi::xml_node& element);

class Workspace {
public:
    Workspace(WorkspaceHooks& hooks, DocumentServices services);
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // The workspace of the running program (the last one made), or null.
    static Workspace* Current();

    WorkspaceHooks& Hooks() { return hooks_; }
    CMainClient* Client() const;
    QMdiArea* MdiArea() const;
    WorkspaceDocument& Document() { return *document_; }
    DocumentServices& Services() { return services_; }

    // A new MDI frame with the title, shown or not; the view comes with
    // ViewFrame::CreateViewWindow.
    CChildFrame* CreateChildFrame(const QString& title, bool visible);
    CChildFrameTopLevel* CreateTopLevelFrame(const QString& title);
    // What a view factory calls: a frame of the kind the placement asks for,
    // with the view in it and its worker started.
    ViewFrame* CreateViewFrame(ViewBase* view, bool topLevel, const QString& title = {});
    // The "Top-level" command: moves the view between an MDI frame and a
    // floating frame without stopping its worker.
    void ToggleTopLevel(ViewBase* view);

    // MDI views from the bottom of the stacking order to the top.
    std::vector<ViewBase*> MdiViewsInStackingOrder() const;
    // MDI views in the client's child order (creation order).
    std::vector<ViewBase*> MdiViews() const;
    const std::vector<ViewBase*>& FloatingViews() const { return floating_; }
    void AddTopLevelView(ViewBase* view);
    void RemoveTopLevelView(ViewBase* view);
    ViewBase* ActiveChildView() const;
    bool HasViews() const;
    // The current placement of a view's frame (for its document element); a
    // collapsed size is saved as the default size.
    FramePlacement PlacementOf(const ViewBase* view) const;
    // Where a new frame with its view in place opens without a saved
    // placement: cascaded from the frame of its kind made last, inside the
    // MDI client (an MDI frame) or the main window's screen (a floating one),
    // and at least the frame's minimum size.
    QRect DefaultFrameRect(const ViewFrame* frame) const;
    // Where a frame may lie: the MDI client's viewport in its own coordinates
    // (the main window's screen while the client is not laid out yet), or the
    // available part of the main window's screen for a floating frame.
    QRect FrameArea(const ViewFrame* frame) const;

    bool BordersOn() const { return borders_; }
    // Applies the setting to every MDI frame; new frames take it too.
    void SetBorders(bool on);

    // The masks of the views centred on an observer with a mask, by name.
    void GetHorizonMasksInUse(HorizonMasks::MaskMap& masks) const;

    // Shutdown: floating frames, then MDI frames, then the retired views
    // (below); a view whose worker still runs is awaited as it goes.
    void DestroyAllFrames();

    // A closed view whose worker or job is still running, taken out of its
    // frame: kept hidden, with nothing posted to it delivered, and deleted
    // once both have ended. The frame closes without waiting.
    void RetireView(ViewBase* view);
    // Closed views not deleted yet.
    std::size_t RetiredViews() const { return retired_.Pending(); }

    void SetModified();

    // While a document's views are made one by one, the event loop turning
    // in between; closing the workspace (DestroyAllFrames) stops the rest.
    bool OpeningViews() const { return opening_; }
    void BeginOpeningViews()
    {
        opening_ = true;
        stopOpening_ = false;
    }
    void EndOpeningViews() { opening_ = false; }
    bool OpeningStopped() const { return stopOpening_; }
    // The rest of the views are not made (at the next view).
    void StopOpening() { stopOpening_ = true; }

    // Every open view: the MDI views in creation order, then the floating ones.
    std::vector<ViewBase*> AllViews() const;
    // Closes every view not in `kept` at once, as closing the workspace does
    // (a view whose worker still runs is retired).
    void DestroyViewsExcept(const std::vector<ViewBase*>& kept);

private:
    WorkspaceHooks& hooks_;
    DocumentServices services_;
    // The main window may own the client once it is its central widget.
    QPointer<CMainClient> client_;
    std::unique_ptr<WorkspaceDocument> document_;
    std::vector<ViewBase*> floating_;
    bool borders_ = true;
    RetiredWorkers retired_;
    std::unique_ptr<QTimer> retireTimer_;
    bool opening_ = false;
    bool stopOpening_ = false;
};
