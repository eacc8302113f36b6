// The view base hands each menu command to the one part that owns it: the
// time, output and sheet parts each claim exactly their own commands, so a
// command never reaches a part that would swallow it before its owner.

#include "view_base_support.h"

#include "views/framework/objects/ViewObjectMessages.h"

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace viewtest {
namespace {

class ViewParts : public ViewFixture {};

constexpr int kTimeCommands[] = {command_id::kTimePause,          command_id::kTimeZero,           command_id::kTimeAddSecond,
                                 command_id::kTimeAddMinute,      command_id::kTimeAddHour,        command_id::kTimeAddDay,
                                 command_id::kTimeSubtractSecond, command_id::kTimeSubtractMinute, command_id::kTimeSubtractHour,
                                 command_id::kTimeSubtractDay,    command_id::kTimeNormalSpeed,    command_id::kTimeAccelerate,
                                 command_id::kTimeDecelerate};
constexpr int kOutputCommands[] = {command_id::kPrintView, command_id::kSaveView, command_id::kRecordView};
constexpr int kSheetCommands[] = {command_id::kEditView, command_id::kEditViewSatellites, command_id::kEditViewObservers};
// The base's own and the object commands that no one of the three parts owns.
constexpr int kOtherCommands[] = {command_id::kCloseView,          command_id::kTopLevel,      command_id::kCenterObject,
                                  command_id::kCopyObject,   command_id::kPaste,       command_id::kDeleteObject,
                                  command_id::kCopySatellites, command_id::kDeleteAllObservers};

TEST_F(ViewParts, EachPartClaimsExactlyItsOwnCommands)
{
    CountingView* view = MakeView();
    struct Owner {
        const char* part;
        std::function<bool(int, bool&, bool&)> update;
        std::set<int> own;
    };
    const Owner owners[] = {
        {"time", [&](int id, bool& e, bool& c) { return view->Time().UpdateCommand(id, e, c); },
         {std::begin(kTimeCommands), std::end(kTimeCommands)}},
        {"output", [&](int id, bool& e, bool& c) { return view->Output().UpdateCommand(id, e, c); },
         {std::begin(kOutputCommands), std::end(kOutputCommands)}},
        {"sheet", [&](int id, bool& e, bool& c) { return view->Sheet().UpdateCommand(id, e, c); },
         {std::begin(kSheetCommands), std::end(kSheetCommands)}},
    };
    std::vector<int> all;
    all.insert(all.end(), std::begin(kTimeCommands), std::end(kTimeCommands));
    all.insert(all.end(), std::begin(kOutputCommands), std::end(kOutputCommands));
    all.insert(all.end(), std::begin(kSheetCommands), std::end(kSheetCommands));
    all.insert(all.end(), std::begin(kOtherCommands), std::end(kOtherCommands));
    for (const Owner& owner : owners) {
        for (int id : all) {
            bool enabled = false;
            bool checked = true;
            const bool claimed = owner.update(id, enabled, checked);
            EXPECT_EQ(claimed, owner.own.count(id) == 1) << owner.part << " part, command " << id;
        }
    }
    // Every owned command is still answered through the base.
    for (int id : all) {
        bool enabled = false;
        bool checked = false;
        const bool claimed = view->UpdateCommand(id, enabled, checked);
        const bool owned = std::count(std::begin(kOtherCommands), std::end(kOtherCommands), id) == 0;
        if (owned) {
            EXPECT_TRUE(claimed) << "command " << id;
        }
    }
}

TEST_F(ViewParts, APartIgnoresTheCommandsOfTheOthersWithoutEffect)
{
    CountingView* view = MakeView();
    view->Time().SetTimeOffset(5.0, ViewOffsetUnit::Minutes);
    const int modified = services_.modified;
    // Time commands through the output and sheet parts, output and sheet
    // commands through the time part: none is run.
    for (int id : kTimeCommands) {
        EXPECT_FALSE(view->Output().OnCommand(id)) << id;
        EXPECT_FALSE(view->Sheet().OnCommand(id)) << id;
    }
    for (int id : kOutputCommands)
        EXPECT_FALSE(view->Time().OnCommand(id)) << id;
    for (int id : kSheetCommands)
        EXPECT_FALSE(view->Time().OnCommand(id)) << id;
    EXPECT_EQ(view->Time().TimeOffset(), 5.0);
    EXPECT_EQ(view->Time().SpeedIndex(), 0);
    EXPECT_FALSE(view->Time().IsPaused());
    EXPECT_EQ(view->Sheet().ExistingPropertySheet(), nullptr);
    EXPECT_EQ(services_.modified, modified);
}

} // namespace
} // namespace viewtest
