// Pass lists and position lists: the containers an object instance keeps per
// view.
#include "model/search/PassesInfoList.h"
#include "model/instances/PositionsInfoList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace {

PassInformation Pass(double aos)
{
    PassInformation p;
    p.found = true;
    p.aosTime = aos;
    p.losTime = aos + 0.01;
    return p;
}

TEST(PassesInfoList, NewListIsEmptyWithZeroContext)
{
    PassesInfoList list;
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetStart(), 0.0);
    EXPECT_EQ(list.GetObserverPosition(), GeodeticPosition());
    EXPECT_TRUE(SameMeanElements(list.GetMeanElements(), MeanElements{}));
    EXPECT_FALSE(list.GetRefraction());
    EXPECT_TRUE(list.GetMaskEntries().empty());
    // An empty list's head and tail are empty passes (no caller asks).
    EXPECT_FALSE(list.GetHead().found);
    EXPECT_FALSE(list.GetTail().found);
    list.RemoveHead(); // nothing to drop
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(PassesInfoList, GetPassOutOfRangeLeavesTheOutputAlone)
{
    PassesInfoList list;
    list.AddPass(Pass(1.0));
    list.AddPass(Pass(2.0));
    // 99.0 matches neither stored pass, so a refused call that still wrote to the output would
    // show. With two passes, index 2 is the first past the end.
    PassInformation out = Pass(99.0);
    for (int index : {-1, 2, 1000}) {
        EXPECT_FALSE(list.GetPass(index, out)) << index;
        EXPECT_EQ(out.aosTime, 99.0) << index;
    }
    ASSERT_TRUE(list.GetPass(1, out));
    EXPECT_EQ(out.aosTime, 2.0);
    EXPECT_EQ(list.GetHead().aosTime, 1.0);
    EXPECT_EQ(list.GetTail().aosTime, 2.0);
    list.RemoveHead();
    EXPECT_EQ(list.GetHead().aosTime, 2.0);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(PassesInfoList, AssignmentCopiesPassesInOrderAndTheContext)
{
    PassesInfoList a;
    // The AOS time equals the index, 0 to 24, so the check of the copies below catches a lost or
    // reordered pass.
    for (int i = 0; i < 25; ++i)
        a.AddPass(Pass(i));
    a.SetStart(2460000.5);
    a.SetObserverPosition(GeodeticPosition(0.1, 0.2, 300.0));
    MeanElements m;
    m.meanMotion = 15.5;
    a.SetMeanElements(m);
    a.SetRefraction(true);
    a.SetMaskEntries({{10.0f, 2.0f}, {200.0f, 5.0f}});
    PassesInfoList b;
    // The target holds a pass already: an assignment that appended would give 26 passes with -5.0
    // at the head.
    b.AddPass(Pass(-5.0));
    b = a;
    PassesInfoList c(a);
    for (const PassesInfoList* list : {&b, &c}) {
        ASSERT_EQ(list->GetCount(), 25u);
        for (int i = 0; i < 25; ++i) {
            PassInformation p;
            ASSERT_TRUE(list->GetPass(i, p));
            EXPECT_EQ(p.aosTime, i);
        }
        EXPECT_EQ(list->GetStart(), 2460000.5);
        EXPECT_EQ(list->GetObserverPosition(), GeodeticPosition(0.1, 0.2, 300.0));
        EXPECT_EQ(list->GetMeanElements().meanMotion, 15.5);
        EXPECT_TRUE(list->GetRefraction());
        EXPECT_TRUE(EntryListsEqual(list->GetMaskEntries(), a.GetMaskEntries()));
    }
    // Through the reference, source and target are one object. An assignment that cleared its
    // target before copying would leave 0 passes here.
    PassesInfoList& same = b;
    b = same; // self-assignment keeps the list
    EXPECT_EQ(b.GetCount(), 25u);
    // Three old entries against the list's two: appending would give 5, and overwriting in place
    // would leave 3.
    HorizonMaskEntryList target{{1.0f, 1.0f}, {2.0f, 2.0f}, {3.0f, 3.0f}};
    b.GetMaskEntries(target);
    EXPECT_EQ(target.size(), 2u) << "the target list is replaced";
}

TEST(PositionsInfoList, GridAndEnds)
{
    PositionsInfoList list;
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetFirstTime(), 0.0);
    EXPECT_EQ(list.GetStep(), 0.0);
    list.SetFirstTime(2460000.0);
    list.SetFirstTime(-1.0); // ignored
    EXPECT_EQ(list.GetFirstTime(), 2460000.0);
    // Ordered comparisons with NaN are false, so a guard that only rejects times below zero would
    // let it through.
    list.SetFirstTime(NAN); // ignored too
    EXPECT_EQ(list.GetFirstTime(), 2460000.0);
    list.SetStep(0.001);
    list.AddTail(GeodeticPosition(1, 0, 0));
    list.AddTail(GeodeticPosition(2, 0, 0));
    // Longitudes now run 0, 1, 2 and match the indices. Adding at the head does not move the first
    // time, which the copy below still reports as 2460000.0.
    list.AddHead(GeodeticPosition(0, 0, 0));
    GeodeticPosition p(9, 9, 9);
    EXPECT_FALSE(list.GetPosition(-1, p));
    EXPECT_FALSE(list.GetPosition(3, p));
    EXPECT_EQ(p.GetLongitude(), 9.0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(list.GetPosition(i, p));
        EXPECT_EQ(p.GetLongitude(), i);
    }
    PositionsInfoList copy;
    copy.AddTail(GeodeticPosition(7, 7, 7));
    copy = list;
    EXPECT_EQ(copy.GetCount(), 3u);
    EXPECT_EQ(copy.GetStep(), 0.001);
    EXPECT_EQ(copy.GetFirstTime(), 2460000.0);
    list.RemoveHead();
    list.RemoveTail();
    ASSERT_EQ(list.GetCount(), 1u);
    ASSERT_TRUE(list.GetPosition(0, p));
    EXPECT_EQ(p.GetLongitude(), 1.0);
    list.RemoveAll();
    list.RemoveHead(); // empty: nothing happens
    list.RemoveTail();
    EXPECT_EQ(list.GetCount(), 0u);
}

// Copies share their positions until one changes; a change of either leaves
// the other as it was, and gives the changed one a revision never seen
// before.
TEST(PositionsInfoList, CopiesAreIndependentAndRevisionsNameTheContent)
{
    PositionsInfoList list;
    EXPECT_EQ(list.Revision(), 0u);
    list.SetStep(0.001);
    for (int i = 0; i < 4; ++i)
        list.AddTail(GeodeticPosition(i, 0, 0));
    const PositionsInfoList copy = list;
    EXPECT_EQ(copy.Revision(), list.Revision());
    // Revisions used so far, including the 0 of an untouched list. The set lives across all
    // changes below, so a number may not come back even on another list.
    std::set<uint64_t> seen{0, list.Revision()};
    const auto longitudes = [](const PositionsInfoList& l) {
        std::vector<double> out;
        GeodeticPosition p;
        // Ends at the first index GetPosition refuses, which is the count; an empty list gives an
        // empty vector.
        for (int i = 0; l.GetPosition(i, p); ++i)
            out.push_back(p.GetLongitude());
        return out;
    };
    // Every change, on the original, of a copy, or of a copy of a copy.
    struct Change {
        const char* what;
        std::function<void(PositionsInfoList&)> apply;
        // Longitudes expected in the changed list; the last three changes leave them alone and
        // must move only the revision. Setting the elements counts as a change even with a default
        // set.
        std::vector<double> after;
    };
    const std::vector<Change> changes = {
        {"add at the head", [](PositionsInfoList& l) { l.AddHead(GeodeticPosition(-1, 0, 0)); }, {-1, 0, 1, 2, 3}},
        {"add at the tail", [](PositionsInfoList& l) { l.AddTail(GeodeticPosition(4, 0, 0)); }, {0, 1, 2, 3, 4}},
        {"remove the head", [](PositionsInfoList& l) { l.RemoveHead(); }, {1, 2, 3}},
        {"remove the tail", [](PositionsInfoList& l) { l.RemoveTail(); }, {0, 1, 2}},
        {"remove all", [](PositionsInfoList& l) { l.RemoveAll(); }, {}},
        {"a new first time", [](PositionsInfoList& l) { l.SetFirstTime(2460001.0); }, {0, 1, 2, 3}},
        {"a new step", [](PositionsInfoList& l) { l.SetStep(0.002); }, {0, 1, 2, 3}},
        {"new elements", [](PositionsInfoList& l) { l.SetMeanElements(MeanElements{}); }, {0, 1, 2, 3}},
    };
    for (const Change& change : changes) {
        for (int which = 0; which < 3; ++which) {
            // A fresh chain of three lists sharing the content of the base list, with one changed
            // per round.
            PositionsInfoList original = list;
            PositionsInfoList second = original;
            PositionsInfoList third = second;
            PositionsInfoList& changed = which == 0 ? original : which == 1 ? second : third;
            change.apply(changed);
            EXPECT_EQ(longitudes(changed), change.after) << change.what << " " << which;
            // A counter kept per list would fail here: after the same change, the original and its
            // copy would reach the same number.
            EXPECT_TRUE(seen.insert(changed.Revision()).second) << change.what << ": a new revision";
            for (const PositionsInfoList* other : {&original, &second, &third})
                if (other != &changed) {
                    EXPECT_EQ(longitudes(*other), longitudes(copy)) << change.what << " " << which;
                    EXPECT_EQ(other->Revision(), copy.Revision()) << change.what << " " << which;
                }
        }
    }
    EXPECT_EQ(longitudes(list), longitudes(copy));
    // What changes nothing keeps the revision.
    PositionsInfoList same = list;
    same.SetFirstTime(same.GetFirstTime());
    same.SetFirstTime(-5.0);
    same.SetStep(same.GetStep());
    // Removing from an empty list is no change either, so the revision stays at 0.
    PositionsInfoList empty;
    empty.RemoveHead();
    empty.RemoveTail();
    empty.RemoveAll();
    EXPECT_EQ(same.Revision(), list.Revision());
    EXPECT_EQ(empty.Revision(), 0u);
}

} // namespace
