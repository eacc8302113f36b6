#pragma once
// The first copy's side of the one-copy-per-profile rule, and its end.
//
// Documents a second start of the program hands over are taken (opened at
// once) while the main window is up and no end is asked for. They are held
// (the second copy told to wait) while the program is still starting, and
// from the moment an end is asked for (an end signal, Ctrl+Q, the window's
// close) until it is answered: a document opened from the save question's
// event loop would become the document the question's Yes saves. Held
// documents are opened when the close is cancelled (or its save failed);
// when the program ends they are refused, and the second copy starts on its
// own once this one is gone.
//
// The first end signal closes the main window as the user does (which may
// ask to save); a later one, or one without a shown main window, ends the
// event loop whatever waits.
//
// User-interface thread.

#include "app/application/MainFrame.h"
#include "app/application/SingleInstance.h"

#include <QStringList>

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
    // The end signals' handler: the number of signals so far.
    void EndRequested(int count);
    // The event loop has ended: whatever waits is refused.
    void Ended();

    bool Ending() const { return ending_; }

private:
    HandOverAnswer Answer() const;
    void OnClose(MainFrame::CloseStage stage);
    void RunEnd();
    void End();

    std::function<void()> quit_;
    InstanceServer* server_ = nullptr;
    MainFrame* frame_ = nullptr;
    int endRequests_ = 0;
    bool endAsked_ = false;
    bool ending_ = false;
};
