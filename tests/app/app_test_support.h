#pragma once
// Shared pieces of the application tests: private program, user-data and
// settings folders for one test, a main frame that records what reaches it,
// and a way to let posted events arrive.

#include "app/application/CommandLineInfo.h"
#include "TestPaths.h"
#include "app/application/MainFrame.h"
#include "app/application/SkyvaneApp.h"
#include "ui/AppMessages.h"
#include "model/core/Paths.h"

#include <QCoreApplication>

#include <chrono>
#include <QMainWindow>
#include <QSettings>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace apptest {

namespace fs = std::filesystem;

// Delivers everything posted so far (and what that posts in turn).
inline void DrainEvents()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Runs the events until the condition holds, at most the time given; the
// condition's last value.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// root/program (Data with the shipped files, SPICE with the kernels, Images
// with the splash picture), root/user (SKYVANE_DATA_HOME) and root/config
// (where QSettings keeps the profile). Removed at the end.
class TestFolders {
public:
    explicit TestFolders(const std::string& tag, bool shippedData = true)
    {
        std::string pattern = (fs::temp_directory_path() / ("skyvane-app-" + tag + "-XXXXXX")).string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        for (const char* folder : {"program/Data", "program/SPICE", "program/Images", "user", "config"})
            fs::create_directories(root_ / folder);
        const fs::path bin = fs::path(SKYVANE_BINARY_DIR) / "bin";
        std::error_code ignored;
        if (shippedData)
            for (const auto& entry : fs::directory_iterator(bin / "Data", ignored))
                fs::copy_file(entry.path(), root_ / "program/Data" / entry.path().filename(), ignored);
        for (const auto& entry : fs::directory_iterator(bin / "SPICE", ignored))
            fs::create_symlink(entry.path(), root_ / "program/SPICE" / entry.path().filename(), ignored);
        // The advanced search's evaluator, which start-up checks.
        fs::create_symlink(bin / "skyvane-scripteval", root_ / "program/skyvane-scripteval", ignored);
        fs::copy_file(bin / "Images/skyvane_splash.gif", root_ / "program/Images/skyvane_splash.gif", ignored);
        ::setenv("SKYVANE_DATA_HOME", (root_ / "user").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString((root_ / "config").string()));
        SetProgramFolder((root_ / "program").string());
    }
    ~TestFolders()
    {
        SetProgramFolder("");
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    TestFolders(const TestFolders&) = delete;
    TestFolders& operator=(const TestFolders&) = delete;

    const fs::path& Root() const { return root_; }
    fs::path Program() const { return root_ / "program"; }
    fs::path User() const { return root_ / "user"; }
    fs::path Config() const { return root_ / "config"; }
    fs::path ProfileFile() const { return root_ / "config/Corvane Technology Limited/Skyvane.conf"; }

private:
    fs::path root_;
};

// One reception of the frame, in arrival order.
struct FrameEvent {
    enum Kind { ViewPost, Log, StatusText, Other, Receiver } kind;
    uint32_t message = 0;
    int64_t value = 0; // severity, or the receiver's number
    std::string text;
};

// A main frame that keeps what reaches it.
class TestFrame final : public QObject, public MainFrame {
public:
    explicit TestFrame(bool windowCreated = true) : windowCreated_(windowCreated) {}

    MessageTargetPtr Target() const override { return target_.Get(); }
    bool LoadFrame() override
    {
        if (!windowCreated_)
            return false;
        window_ = std::make_unique<QMainWindow>();
        return true;
    }
    QMainWindow* Window() const override { return window_.get(); }
    void PostToAllViews(uint32_t message, WParam, LParam) override
    {
        events.push_back({FrameEvent::ViewPost, message, 0, {}});
    }
    bool IsViewIdInUse(int viewId) const override { return viewId == viewIdInUse; }
    void RefreshBarsAndStartClock() override { ++refreshCalls; }
    void SetClockInterval(int ms) override { clockIntervalMs = ms; }
    bool OpenDocument(const QString& path) override
    {
        openedDocuments.push_back(path.toStdString());
        // As the real frame does between views: the event loop turns.
        openingNow_ = true;
        if (whileOpening)
            whileOpening();
        openingNow_ = false;
        return openResult;
    }
    bool OpeningDocument() const override { return openingNow_ || openingElsewhere; }
    bool ExecuteViewCommand(const QString& topic, const QString& arguments, QString& reply) override
    {
        viewCommands.push_back((topic + "|" + arguments).toStdString());
        reply = viewCommandReply;
        return viewCommandResult;
    }

    std::vector<std::string> viewCommands;
    QString viewCommandReply;
    bool viewCommandResult = false;

    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        for (const FrameEvent& e : events)
            if (e.kind == FrameEvent::Log)
                lines.push_back(e.text);
        return lines;
    }
    int ViewPosts(uint32_t message) const
    {
        int n = 0;
        for (const FrameEvent& e : events)
            n += e.kind == FrameEvent::ViewPost && e.message == message;
        return n;
    }

    std::vector<FrameEvent> events;
    std::vector<std::string> openedDocuments;
    bool openResult = true;
    // Runs inside OpenDocument, which reports an opening meanwhile.
    std::function<void()> whileOpening;
    // Another opening under way (a document handed over, say).
    bool openingElsewhere = false;
    int refreshCalls = 0;
    int clockIntervalMs = -1;
    int viewIdInUse = -1;

protected:
    void customEvent(QEvent* event) override
    {
        PrivateMessageEvent* message = AsPrivateMessage(event);
        if (!message)
            return;
        const std::string* text = message->PayloadAs<std::string>();
        FrameEvent::Kind kind = message->Message() == UWM_LOG_MESSAGE       ? FrameEvent::Log
                                : message->Message() == UWM_SET_STATUS_TEXT ? FrameEvent::StatusText
                                                                            : FrameEvent::Other;
        events.push_back({kind, message->Message(), static_cast<int64_t>(message->GetLParam()), text ? *text : ""});
    }

private:
    bool windowCreated_;
    bool openingNow_ = false;
    std::unique_ptr<QMainWindow> window_;
    OwnedMessageTarget target_{this};
};

// Makes start-up use TestFrames while it lives.
class TestFrameFactory {
public:
    explicit TestFrameFactory(bool windowCreated = true)
    {
        SetMainFrameFactory([this, windowCreated](CSkyvaneApp&) -> std::unique_ptr<MainFrame> {
            if (refuse)
                return nullptr;
            auto frame = std::make_unique<TestFrame>(windowCreated);
            last = frame.get();
            return frame;
        });
    }
    ~TestFrameFactory() { SetMainFrameFactory(nullptr); }

    TestFrame* last = nullptr;
    bool refuse = false;
};

// What a pair of satellite files holds: each file's stamp and the members of
// the group "Satellites".
struct SatelliteFiles {
    std::string catalogStamp;
    std::string groupsStamp;
    std::set<int> rootMembers;
};

inline SatelliteFiles ReadSatelliteFiles(const fs::path& folder)
{
    SatelliteFiles files;
    pugi::xml_document catalog;
    if (catalog.load_file((folder / SatelliteCatalog::kFileName).c_str()))
        files.catalogStamp = catalog.document_element().attribute(kCatalogStampAttribute).as_string();
    pugi::xml_document groups;
    if (groups.load_file((folder / SatelliteGroupMap::kFileName).c_str())) {
        files.groupsStamp = groups.document_element().attribute(kCatalogStampAttribute).as_string();
        for (pugi::xml_node group : groups.document_element().children("Group"))
            if (std::string(group.attribute("Name").as_string()) == "Satellites")
                for (pugi::xml_node member : group.children())
                    files.rootMembers.insert(std::atoi(member.name() + 2));
    }
    return files;
}

inline CommandLineInfo Args(std::vector<std::string> arguments) { return CommandLineInfo::Parse(arguments); }

} // namespace apptest
