#include "app/application/RunningCopy.h"

#include "app/application/CommandLineInfo.h"

#include <QMainWindow>
#include <QTimer>

#include <string>
#include <utility>
#include <vector>

RunningCopy::RunningCopy(std::function<void()> quit) : quit_(std::move(quit)) {}

void RunningCopy::AttachServer(InstanceServer* server)
{
    server_ = server;
    if (server_)
        server_->SetAcceptance([this] { return Answer(); });
}

HandOverAnswer RunningCopy::Answer() const
{
    if (ending_)
        return HandOverAnswer::Refuse;
    if (!frame_ || !frame_->Window() || endAsked_)
        return HandOverAnswer::Hold;
    return HandOverAnswer::Take;
}

void RunningCopy::HandOver(const QStringList& arguments)
{
    if (!frame_)
        return;
    std::vector<std::string> handed;
    for (const QString& argument : arguments)
        handed.push_back(argument.toStdString());
    if (const std::string document = CommandLineInfo::Parse(handed).FileName(); !document.empty())
        frame_->OpenDocument(QString::fromStdString(document));
    if (QMainWindow* window = frame_->Window()) {
        window->raise();
        window->activateWindow();
    }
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
    if (server_)
        server_->ReleaseHeld(true);
}

void RunningCopy::OnClose(MainFrame::CloseStage stage)
{
    switch (stage) {
    case MainFrame::CloseStage::Asked: endAsked_ = true; return;
    case MainFrame::CloseStage::Kept:
        endAsked_ = false;
        if (server_ && !ending_)
            server_->ReleaseHeld(true);
        return;
    }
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
    // The frame goes with the exit; a late signal only counts.
    frame_ = nullptr;
    if (server_)
        server_->ReleaseHeld(false);
}
