#pragma once
// What the application needs of its main frame, and where start-up gets one.
// The main window's own code implements this interface and installs its
// factory; until then a plain window stands in (PlaceholderMainFrame).
//
// Start-up creates the frame object first (reports can reach it from then
// on), then its window with LoadFrame. User-interface thread, except Target,
// whose posts may come from any thread.

#include "ui/PrivateMessages.h"

#include <QString>

#include <functional>
#include <memory>

class CSkyvaneApp;
class QMainWindow;

class MainFrame {
public:
    virtual ~MainFrame() = default;

    // Where log lines (UWM_LOG_MESSAGE), status texts (UWM_SET_STATUS_TEXT),
    // usage counts and the splash's UWM_REPAINT_FRAME are posted.
    virtual MessageTargetPtr Target() const = 0;
    // Creates the window with its tool dialogs, listener and bars; false
    // when it cannot be created.
    virtual bool LoadFrame() = 0;
    // The window, or null before LoadFrame or after it failed.
    virtual QMainWindow* Window() const = 0;
    // Called once, when the window's close went through (the orderly part
    // of shutdown is done): the program ends then, whatever other windows
    // (floating bars or views) are still around. A frame whose close never
    // ends the program (a stand-in) never calls it.
    virtual void SetEndHandler(std::function<void()> /*ended*/) {}
    // Told when a close of the window is asked for (Asked, before any
    // question), when its save question is on screen (QuestionShown, from
    // the question's own event loop), when one is answered by staying open
    // (Kept: Cancel), and when its Yes could not save the document
    // (SaveFailed: the window stays open, the change still pending); Saved
    // follows every Save or Save As of the user's that wrote the document. A
    // close that goes through ends with the end handler.
    enum class CloseStage { Asked, QuestionShown, Kept, SaveFailed, Saved };
    virtual void SetCloseWatcher(std::function<void(CloseStage)> /*watcher*/) {}
    // True when the workspace holds changes the close would ask about (the
    // document modified, a view open); path: the file they belong to, empty
    // for a workspace never saved.
    virtual bool HasUnsavedChanges(QString& /*path*/) const { return false; }

    // Posts to the view of every MDI child frame, then to every floating view.
    virtual void PostToAllViews(uint32_t message, WParam wParam, LParam lParam) = 0;
    // True when an open view carries the view id.
    virtual bool IsViewIdInUse(int viewId) const = 0;
    // End of start-up: refills the list bars and starts the view clock.
    virtual void RefreshBarsAndStartClock() = 0;
    virtual void SetClockInterval(int ms) = 0;
    // Opens a document into the workspace; false when it could not be read.
    virtual bool OpenDocument(const QString& path) = 0;
    // True while a document's views are being made, the event loop turning
    // in between (another opening is refused then).
    virtual bool OpeningDocument() const { return false; }
    // Runs a remote text command on the view named topic (case-insensitive;
    // MDI views before floating ones). False with message 61510 in reply when
    // no view has the name.
    virtual bool ExecuteViewCommand(const QString& topic, const QString& arguments, QString& reply) = 0;
    // The same for a caller that can take the reply later: done gets it once
    // the view answered, which for a pass search is after this returned (a
    // refusal when the view closed first). This default answers at once.
    virtual void ExecuteViewCommandLater(const QString& topic, const QString& arguments,
                                         std::function<void(bool ok, const QString& reply)> done)
    {
        QString reply;
        const bool ok = ExecuteViewCommand(topic, arguments, reply);
        done(ok, reply);
    }
};

using MainFrameFactory = std::function<std::unique_ptr<MainFrame>(CSkyvaneApp& app)>;

// Installs the factory start-up uses (null: the placeholder's).
void SetMainFrameFactory(MainFrameFactory factory);
MainFrameFactory GetMainFrameFactory();
