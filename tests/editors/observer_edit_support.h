/*
 * Starts the program over empty user files, fills its registry with two masks and three observers
 * in known groups, and lets a test work the editor through keys, tree selection and commands.
 * SetUp fills the registry first, refreshes the editor from it, and wraps the two posting hooks
 * last, so posts_ is empty when a test body begins. Tests then compare the registry, posts_,
 * postedNames_ and prompts_ with what they expect. References taken for a test stay in held_ and
 * are given back before the program stops.
 */
#pragma once
// The observer editor's tests: the editor as the program installs it, made
// hidden with the real main window over the engine's observers, groups and
// masks, the real observer list bar, questions answered by the test and the
// editor's posts recorded on their way to the frame and the views.

#include "satellite_edit_support.h"

#include "app/application/SkyvaneApp.h"
#include "app/frame/MainFrameWindow.h"
#include "app_test_support.h"
#include "editors/observers/ObserverEdit.h"
#include "editors/observers/ObserverEditEdit.h"
#include "model/core/ObjectId.h"
#include "model/observers/HorizonMask.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "started_program.h"
#include "ui/AppMessages.h"
#include "ui/CommandIds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace obsedit {

namespace fs = std::filesystem;
using namespace satedit;
using namespace command_id;

// Equality covers the destination too: the same message with the same parameters sent to the frame
// and to the views makes two different posts.
struct Post {
    uint32_t message;
    WParam wParam;
    LParam lParam;
    bool toFrame;
    bool operator==(const Post&) const = default;
};

class ObserverEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::WriteQuietStartSettings();
        // Empty user files: the test makes what it needs.
        std::ofstream(User() / "ObsValues.xml") << "<Observers/>";
        std::ofstream(User() / "ObsGroups.xml") << "<ObserverGroups/>";
        std::ofstream(User() / "HrznMasks.xml") << "<HorizonMasks/>";
        // The three XML files have to be on disk before this call, because the start is what loads
        // them.
        frame_ = apptest::StartProgram(app_);
        ASSERT_NE(frame_, nullptr);
        apptest::DrainEvents();
        ASSERT_NE(Editor(), nullptr);
        AddMask("Hills");
        AddMask("Trees");
        AddObserver(1, "Lima", -77.04, -12.05, 150, {"Observers"});
        AddObserver(2, "Oslo", 10.75, 59.91, 20, {"Home"});
        AddObserver(4, "Kyiv", 30.52, 50.45, 180, {"Home", "Travel"});
        // The masks and observers went straight into the registry after the editor was made, so
        // its combo and tree are refilled by hand.
        Editor()->PropertiesPage()->RefillHorizonMaskCombo();
        Editor()->BuildTree();
        // Record the posts, then pass them on as the program does.
        EditorHooks& hooks = Editor()->Hooks();
        // The capture copies the installed hook before the assignment replaces it, so calling
        // views reaches the old function and does not recurse. Recording comes before forwarding,
        // which keeps posts made during the forwarded call in the order sent.
        hooks.postToAllViews = [this, views = hooks.postToAllViews](uint32_t message, WParam w, LParam l) {
            posts_.push_back({message, w, l, false});
            views(message, w, l);
        };
        hooks.postToFrame = [this, frame = hooks.postToFrame](uint32_t message, WParam w, LParam l,
                                                               MessagePayload payload) {
            posts_.push_back({message, w, l, true});
            // The text is copied out before the payload is moved on. Posts without a string add
            // nothing here, so indexes into postedNames_ do not line up with those of posts_.
            if (const std::string* text = payload.Get<std::string>())
                postedNames_.push_back(*text);
            frame(message, w, l, std::move(payload));
        };
    }
    void TearDown() override
    {
        // Balances the AddRef of UseInView while the registry that made the observers still
        // exists.
        for (Observer* held : held_)
            held->Release();
        held_.clear();
        apptest::StopProgram(app_);
    }

    ObserverRegistry& Registry() { return app_->Observers(); }
    fs::path User() const { return folders_.Root() / "user"; }
    ObserverEdit* Editor() const { return qobject_cast<ObserverEdit*>(frame_->ToolDialog(kObservers)); }
    ObserverEditEdit* Page() const { return Editor()->PropertiesPage(); }
    QTreeWidgetItem* Root() const { return Editor()->RootItem(); }
    QTreeWidgetItem* Group(const char* name) const { return Child(Root(), QString::fromUtf8(name)); }
    // Searches direct children only. A null parent gives null, so the result of Group can be
    // passed in unchecked.
    QTreeWidgetItem* ItemOf(QTreeWidgetItem* parent, uint32_t id) const
    {
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->data(0, ObserverEdit::kIdRole).toUInt() == id)
                return parent->child(i);
        return nullptr;
    }
    Observer* Find(uint32_t id)
    {
        Observer* observer = nullptr;
        return Registry().Database().Lookup(id, observer) ? observer : nullptr;
    }

    void AddMask(const std::string& name) { Registry().Masks().AddOrReplace(name, new HorizonMask(&Registry())); }
    void AddObserver(uint32_t id, const std::string& name, double lon, double lat, double alt,
                     std::initializer_list<const char*> groups)
    {
        // Positions are held in radians: Oslo's longitude 10.75 becomes about 0.1876. The altitude
        // is passed on unchanged.
        CSharedPtr<Observer> observer =
            Observer::CreateShared(Registry(), id, name, GeodeticPosition(lon * kDegreesToRadians, lat * kDegreesToRadians, alt));
        ASSERT_TRUE(observer);
        for (const char* groupName : groups) {
            CSharedPtr<ObserverGroup> group;
            // A group is made when first named: Oslo brings in "Home", which Kyiv then finds. The
            // temporary pointer ends with the Add statement, hence the second lookup.
            if (!Registry().Groups().Lookup(groupName, group)) {
                Registry().Groups().Add(groupName, CSharedPtr<ObserverGroup>(new ObserverGroup(Registry())).Get());
                ASSERT_TRUE(Registry().Groups().Lookup(groupName, group));
            }
            group->AddObserver(id, observer.Get());
        }
    }
    // A view holding the observer.
    void UseInView(uint32_t id)
    {
        Observer* observer = Find(id);
        ASSERT_NE(observer, nullptr);
        observer->AddRef();
        held_.push_back(observer);
    }

    void Select(QTreeWidgetItem* item)
    {
        frame_->ExecuteCommand(kObservers);
        SelectInTree(*Editor(), item);
    }
    void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        KeyClick(target, key, modifiers);
    }
    // Types into a field as a user does: select all, then the text.
    void Type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        // Deleting the selection first lets an empty text clear the field; keyClicks with no
        // characters would leave the old content.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // The centre of the item's row in the dialog's coordinates.
    QPoint ItemPoint(QTreeWidgetItem* item) const
    {
        QTreeWidget* tree = Editor()->Tree();
        // Scrolling comes first because visualItemRect depends on the scroll position.
        tree->scrollToItem(item);
        return tree->viewport()->mapTo(Editor(), tree->visualItemRect(item).center());
    }
    bool Enabled(int command) const { return Editor()->IsToolCommandEnabled(command); }
    std::vector<uint32_t> Messages() const
    {
        std::vector<uint32_t> messages;
        for (const Post& post : posts_)
            messages.push_back(post.message);
        return messages;
    }

    // Declared before app_, so the folders are destroyed after it.
    apptest::TestFolders folders_{"obsedit"};
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
    AnsweredPrompts prompts_;
    std::vector<Post> posts_;
    std::vector<std::string> postedNames_;
    std::vector<Observer*> held_;
};

} // namespace obsedit
