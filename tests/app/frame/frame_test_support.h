#pragma once
// The main window's tests: a view with a real worker thread, and a frame made
// on its own over an application that has not started (fast), with private
// settings folders.

#include "app/frame/MainFrameWindow.h"
#include "app_test_support.h"
#include "views/framework/ViewBase.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace frametest {

using namespace std::chrono_literals;

// A view whose worker (when run) counts the wake-ups it receives.
class TestView final : public ViewBase {
public:
    explicit TestView(const QString& name, int32_t viewId = 0)
    {
        SetName(name);
        SetViewId(viewId);
        Time().SetTimeOffset(0.0, ViewOffsetUnit::Seconds);
        // The event starts signalled; the count starts at the first tick.
        HandOver().Worker().RecalcEvent().Wait(0ms);
    }
    ~TestView() override { HandOver().Worker().Stop(); }

    QString GetViewClassName() const override { return QStringLiteral("TestView"); }
    void SaveToXml(pugi::xml_node& parent) override { parent.append_child("TestView"); }
    // The frames start it; the tests count wake-ups only where they run one.
    void StartWorkerThread() override {}
    void RunWorker()
    {
        HandOver().StartWorker([this] {
            while (!HandOver().Worker().StopEvent().IsSet()) {
                if (HandOver().Worker().RecalcEvent().Wait(20ms)) {
                    std::lock_guard lock(mutex_);
                    ++recalcs_;
                    changed_.notify_all();
                }
            }
        });
    }
    // Waits (with a generous guard against hangs) until the worker has seen
    // at least n wake-ups.
    bool WaitForRecalcs(int n)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return recalcs_ >= n; });
    }
    int Recalcs() const
    {
        std::lock_guard lock(mutex_);
        return recalcs_;
    }

    bool ExecuteCommand(const QString& arguments, QString& reply) override
    {
        commands.push_back(arguments);
        reply = QStringLiteral("ran %1").arg(Name());
        return commandResult;
    }
    bool GetCenterObserverHorizonMask(CSharedPtr<HorizonMask>& out) const override
    {
        if (!mask)
            return false;
        out = mask;
        return true;
    }

    std::vector<uint32_t> received;
    QStringList commands;
    bool commandResult = true;
    CSharedPtr<HorizonMask> mask;

protected:
    bool OnPrivateMessage(PrivateMessageEvent& message) override
    {
        received.push_back(message.Message());
        return ViewBase::OnPrivateMessage(message);
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int recalcs_ = 0;
};

// A view whose saved element bears its kind's name, so that a saved file
// shows whose views it holds.
class KindView final : public ViewBase {
public:
    explicit KindView(const char* kind) : kind_(kind) {}
    QString GetViewClassName() const override { return QString::fromLatin1(kind_); }
    void SaveToXml(pugi::xml_node& parent) override { parent.append_child(kind_); }
    void StartWorkerThread() override {}

private:
    const char* kind_;
};

// A view a remote client changes by name: each command is kept and saved
// with the view, and marks the document modified as a view's change does.
class ClientView final : public ViewBase {
public:
    ClientView(const char* kind, const QString& name, std::function<void()> changed)
        : kind_(kind), changed_(std::move(changed))
    {
        SetName(name);
    }
    QString GetViewClassName() const override { return QString::fromLatin1(kind_); }
    void SaveToXml(pugi::xml_node& parent) override
    {
        pugi::xml_node element = parent.append_child(kind_);
        for (const QString& command : commands_)
            element.append_child("Command").text().set(command.toStdString().c_str());
    }
    void StartWorkerThread() override {}
    bool ExecuteCommand(const QString& arguments, QString& reply) override
    {
        commands_.push_back(arguments);
        changed_();
        reply.clear();
        return true;
    }

private:
    const char* kind_;
    std::function<void()> changed_;
    QStringList commands_;
};

inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline size_t Occurrences(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

// A document of `views` views of the kind viewName.
inline std::filesystem::path WriteDocument(const std::filesystem::path& path, const char* viewName, int views)
{
    std::ostringstream text;
    text << "<Skyvane VERSION=\"1.0.0.0\" FORMAT=\"0\"><Views>";
    for (int i = 0; i < views; ++i)
        text << "<" << viewName << "/>";
    text << "</Views></Skyvane>";
    std::ofstream(path, std::ios::binary) << text.str();
    return path;
}

// An application object that has not started, with a frame and its window.
class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_ = std::make_unique<CSkyvaneApp>();
        frame_ = std::make_unique<CMainFrame>(*app_);
        ASSERT_TRUE(frame_->LoadFrame());
    }
    void TearDown() override
    {
        frame_.reset();
        app_.reset();
    }

    TestView* AddMdi(const QString& name, int32_t id = 0)
    {
        auto* view = new TestView(name, id);
        frame_->AddMdiView(view);
        return view;
    }
    TestView* AddFloating(const QString& name, int32_t id = 0)
    {
        auto* view = new TestView(name, id);
        frame_->AddFloatingViewFrame(view);
        return view;
    }

    apptest::TestFolders folders_{"frame", false};
    std::unique_ptr<CSkyvaneApp> app_;
    std::unique_ptr<CMainFrame> frame_;
};

} // namespace frametest
