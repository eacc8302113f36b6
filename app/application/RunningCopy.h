#pragma once
// The first copy's side of the one-copy-per-profile rule, and its end.
//
// Documents a second start of the program hands over are taken (opened at
// once) while the main window is up, no end is asked for and nothing else
// stands in the way. They are held (the second copy told to wait):
// - while the program is still starting;
// - from the moment an end is asked for (an end signal, Ctrl+Q, the
//   window's close) until it is answered: a document opened from the save
//   question's event loop would become the document the question's Yes
//   saves. Cancel opens them; when the program ends they are refused, and
//   the second copy starts on its own once this one is gone;
// - after the close question was answered by staying with the change not
//   saved (Cancel, a Yes whose save failed), until the document is saved
//   (File > Save or Save As), whatever else is answered meanwhile (a later
//   question's Cancel), or refused when the program ends (No): opened then,
//   the handed-over file would become the document path, and the next Save
//   would write this document's views and its pending change into it;
// - while a modal dialog is open (File > Save As, File > Open, a message
//   box): a document opened from its event loop would be part of what the
//   dialog saves or opens into;
// - while a document opens: its event loop turns between views, where a
//   second opening would be refused. Documents open one at a time, the held
//   ones taken one by one in the order they came.
// Whenever one is held, the main window and the dialog it waits on are
// raised (and restored when minimised), so the user sees why the document
// has not opened.
//
// The first end signal closes the main window as the user does (which may
// ask to save); an insisting one while that end is unanswered (see
// EndSignals.h), or one without a shown main window, ends the event loop
// whatever waits, and names on standard error the document whose changes
// that drops. An end answered by staying (Cancel, a failed save) is done
// with: the next signal asks again.
//
// User-interface thread.

#include "app/application/MainFrame.h"
#include "app/application/SingleInstance.h"

#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class RunningCopy {
public:
    // `quit` ends the event loop (QCoreApplication::exit in the program).
    explicit RunningCopy(std::function<void()> quit);
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    // The server the hand-overs come through (null: none come); its
    // handler calls HandOver.
    void AttachServer(InstanceServer* server);
    // A hand-over the server took: opens the document it names (the second
    // copy's command line read as this copy reads its own) and raises the
    // main window.
    void HandOver(const QStringList& arguments);

    // Start-up is done and the frame's window made: held documents are
    // opened unless an end was asked for meanwhile, which then runs.
    void Started(MainFrame& frame);
    // The end signals' handler: the number of signals since the last end
    // answered by staying.
    void EndRequested(int count);
    // Told when an end asked for was answered by staying open (Cancel, a
    // failed save): the end signals count again from nought.
    void SetEndKept(std::function<void()> kept) { endKept_ = std::move(kept); }
    // Told when the save question of an end is on screen.
    void SetQuestionShown(std::function<void()> shown) { questionShown_ = std::move(shown); }
    // The event loop has ended: whatever waits is refused.
    void Ended();

    bool Ending() const { return ending_; }

private:
    HandOverAnswer Answer();
    // A document is opening, or one taken waits to open.
    bool Busy() const;
    // Nothing opens until an answer comes: an end asked for, the end under
    // way, or a change the close question left unsaved.
    bool Holding() const { return endAsked_ || ending_ || heldForSave_; }
    // Nothing opens until this passes (looked at again and again): a
    // document opening, a modal dialog open.
    bool Waiting() const;
    // The main window and the modal dialog it waits on, in front.
    void ShowWhatWaits();
    void EndAnsweredByStaying();
    // The close question was answered by staying with the change unsaved.
    void HoldUntilSaved();
    bool SomethingWaits() const;
    // Opens the taken documents, then takes the next held hand-over.
    void OpenHanded();
    void TakeNextHeld();
    void OnClose(MainFrame::CloseStage stage);
    void RunEnd();
    void End();

    std::function<void()> quit_;
    InstanceServer* server_ = nullptr;
    MainFrame* frame_ = nullptr;
    std::function<void()> endKept_;
    std::function<void()> questionShown_;
    int endRequests_ = 0;
    bool endAsked_ = false;
    bool heldForSave_ = false;
    bool ending_ = false;
    // Taken (the second copy told so), not yet opened.
    std::deque<QString> handed_;
    // A hand-over answered "OK" whose arguments have not arrived yet.
    bool takePending_ = false;
    bool opening_ = false;
    // Looks again once an opening this copy did not start, or a modal
    // dialog, is done.
    QTimer retry_;
};
