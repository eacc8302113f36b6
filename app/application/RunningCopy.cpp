#include "app/application/RunningCopy.h"

#include "app/application/CommandLineInfo.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {
// How often a held hand-over looks whether an opening or a modal dialog it
// waits for is done.
constexpr int kOpeningPollMs = 100;

void Raise(QWidget* window)
{
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}
} // namespace

RunningCopy::RunningCopy(std::function<void()> quit) : quit_(std::move(quit))
{
    retry_.setSingleShot(true);
    retry_.setInterval(kOpeningPollMs);
    QObject::connect(&retry_, &QTimer::timeout, [this] { OpenHanded(); });
}

void RunningCopy::AttachServer(InstanceServer* server)
{
    server_ = server;
    if (server_)
        server_->SetAcceptance([this] { return Answer(); });
}

HandOverAnswer RunningCopy::Answer()
{
    if (ending_)
        return HandOverAnswer::Refuse;
    if (!frame_ || !frame_->Window() || Holding()) {
        ShowWhatWaits();
        // Nothing on screen says what it waits for: the log does.
        if (heldForSave_ && !endAsked_ && !ending_)
            ReportWarning(LoadStringText(IDS_HANDED_DOCUMENT_WAITS_FOR_SAVE));
        return HandOverAnswer::Hold;
    }
    // Behind the opening or dialog under way and behind those held before.
    if (Busy() || Waiting() || (server_ && server_->HeldCount() > 0)) {
        if (!retry_.isActive())
            retry_.start();
        ShowWhatWaits();
        return HandOverAnswer::Hold;
    }
    takePending_ = true;
    return HandOverAnswer::Take;
}

bool RunningCopy::Busy() const
{
    return opening_ || takePending_ || !handed_.empty() || (frame_ && frame_->OpeningDocument());
}

bool RunningCopy::Waiting() const
{
    return (frame_ && frame_->OpeningDocument()) || QApplication::activeModalWidget() != nullptr;
}

void RunningCopy::ShowWhatWaits()
{
    QMainWindow* window = frame_ ? frame_->Window() : nullptr;
    // Still starting (it shows soon), or closed and ending.
    if (!window || !window->isVisible())
        return;
    Raise(window);
    if (QWidget* modal = QApplication::activeModalWidget())
        Raise(modal);
}

void RunningCopy::HandOver(const QStringList& arguments)
{
    takePending_ = false;
    if (!frame_)
        return;
    std::vector<std::string> handed;
    for (const QString& argument : arguments)
        handed.push_back(argument.toStdString());
    if (const std::string document = CommandLineInfo::Parse(handed).FileName(); !document.empty())
        handed_.push_back(QString::fromStdString(document));
    if (QMainWindow* window = frame_->Window())
        Raise(window);
    OpenHanded();
}

void RunningCopy::OpenHanded()
{
    // Called again from the turns of the opening below: that loop takes it.
    if (opening_)
        return;
    while (!handed_.empty() && frame_ && !Holding()) {
        if (Waiting()) {
            retry_.start();
            return;
        }
        const QString document = handed_.front();
        handed_.pop_front();
        opening_ = true;
        frame_->OpenDocument(document);
        opening_ = false;
    }
    TakeNextHeld();
}

void RunningCopy::TakeNextHeld()
{
    if (!server_ || !frame_ || !frame_->Window() || Holding() || server_->HeldCount() == 0)
        return;
    // The end of the opening under way takes the next.
    if (opening_ || takePending_ || !handed_.empty())
        return;
    // One this copy did not start (its own document, a drop, a recent
    // file), or a modal dialog.
    if (Waiting()) {
        retry_.start();
        return;
    }
    if (server_->TakeOneHeld())
        takePending_ = true;
}

void RunningCopy::Started(MainFrame& frame)
{
    frame_ = &frame;
    frame.SetCloseWatcher([this](MainFrame::CloseStage stage) { OnClose(stage); });
    // The close of the main window ends the program, whatever floats.
    frame.SetEndHandler([this] { End(); });
    if (endRequests_ > 0) {
        QTimer::singleShot(0, [this] { RunEnd(); });
        return;
    }
    OpenHanded();
}

void RunningCopy::OnClose(MainFrame::CloseStage stage)
{
    switch (stage) {
    case MainFrame::CloseStage::Asked: endAsked_ = true; return;
    case MainFrame::CloseStage::QuestionShown:
        // Only the question of an end the signals asked for.
        if (endRequests_ > 0 && questionShown_)
            questionShown_();
        return;
    case MainFrame::CloseStage::Kept:
    case MainFrame::CloseStage::SaveFailed:
        endAsked_ = false;
        EndAnsweredByStaying();
        HoldUntilSaved();
        return;
    case MainFrame::CloseStage::Saved:
        if (heldForSave_) {
            heldForSave_ = false;
            OpenHanded();
        }
        return;
    }
}

bool RunningCopy::SomethingWaits() const
{
    return !handed_.empty() || (server_ && server_->HeldCount() > 0);
}

void RunningCopy::HoldUntilSaved()
{
    // The change is still pending and the document path still names its
    // file: what waits, and what comes meanwhile, opens once it is saved,
    // whatever the questions in between are answered (a later Cancel
    // leaves the change as unsaved as this one did).
    QString path;
    heldForSave_ = frame_ && frame_->HasUnsavedChanges(path);
    if (!heldForSave_) {
        OpenHanded();
        return;
    }
    if (!ending_ && SomethingWaits())
        ReportWarning(LoadStringText(IDS_HANDED_DOCUMENT_WAITS_FOR_SAVE));
}

void RunningCopy::EndAnsweredByStaying()
{
    // An end cut short by a later signal is no answer.
    if (ending_)
        return;
    endRequests_ = 0;
    if (endKept_)
        endKept_();
}

void RunningCopy::EndRequested(int count)
{
    endRequests_ = count;
    if (!ending_)
        endAsked_ = true;
    // Still starting: the end runs once the main window is there.
    if (frame_)
        RunEnd();
}

void RunningCopy::RunEnd()
{
    QMainWindow* window = frame_ ? frame_->Window() : nullptr;
    if (endRequests_ <= 1 && window && window->isVisible()) {
        window->close();
        return;
    }
    // The question cut short, or never asked: the user learns which
    // document lost what, if only from the terminal.
    if (QString path; frame_ && frame_->HasUnsavedChanges(path)) {
        const std::string text =
            path.isEmpty() ? LoadStringText(IDS_END_SIGNAL_DROPPED_UNSAVED_WORKSPACE)
                           : FormatStringId(IDS_END_SIGNAL_DROPPED_CHANGES, path.toStdString().c_str());
        std::fprintf(stderr, "skyvane: %s\n", text.c_str());
        std::fflush(stderr);
    }
    End();
}

void RunningCopy::End()
{
    // Nothing is taken from here on: a question cut short by this end
    // answers as Cancel would, and must not open what waits.
    ending_ = true;
    if (server_)
        server_->ReleaseHeld(false);
    if (quit_)
        quit_();
}

void RunningCopy::Ended()
{
    ending_ = true;
    retry_.stop();
    // The frame goes with the exit; a late signal only counts.
    frame_ = nullptr;
    if (server_)
        server_->ReleaseHeld(false);
    // Taken just before the end was asked for: their copies have ended.
    for (const QString& document : std::exchange(handed_, {}))
        std::fprintf(stderr, "skyvane: %s\n",
                     FormatStringId(IDS_HANDED_DOCUMENT_NOT_OPENED, document.toStdString().c_str()).c_str());
}
