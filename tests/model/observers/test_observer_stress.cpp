// Observers, masks and groups used from view worker threads while the
// user-interface thread edits them. Run under ThreadSanitizer; the checks at
// the end are about consistency, never about timing.

#include "model/core/ObjectId.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/Xml.h"

#include "test_observer_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace observer_test;

// Ids run from 1 to kObservers + 8, so at the start 25 to 32 have no observer and lookups of them
// miss.
constexpr uint32_t kObservers = 24;
constexpr int kWorkers = 4;
constexpr int kEditRounds = 300;

// Four workers read through their own views while this thread edits masks, observers and the
// group; the checks run after the join, when no other thread touches the registry.
TEST(ObserverStress, WorkersLookUpWhileTheEditorChangesEverything)
{
    // Declared before the group, which refers to it, so it is destroyed after it.
    ObserverRegistry registry;
    CSharedPtr<ObserverGroup> group(new ObserverGroup(registry));
    registry.Groups().Add("Observers", group.Get());
    for (const char* name : {"A", "B"})
        registry.Masks().AddOrReplace(name, CSharedPtr<HorizonMask>(new HorizonMask(&registry, {{90, 10}})).Get());
    for (uint32_t id = 1; id <= kObservers; ++id) {
        Observer* observer = Observer::Create(registry, id, "Site", PositionDeg(id, id));
        observer->SetHorizonMaskName(id % 2 ? "A" : "B", true);
        group->AddObserver(id, observer);
    }

    std::atomic<bool> stop{false};
    std::atomic<long> lookups{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            // Local to the thread: whatever the view still uses is given up when the worker
            // returns, which the reference counts checked at the end rely on.
            ObserverInstanceGroup view(registry);
            uint32_t id = 1 + w;
            while (!stop.load()) {
                // Cycles through 1 to 32 and never gives 0: 31 goes to 32, and 32 goes to 1.
                id = id % (kObservers + 8) + 1;
                // The shared pointer keeps the observer alive for this block even if the editor
                // removes it meanwhile.
                if (CSharedPtr<Observer> observer = registry.Database().LookupRef(id)) {
                    view.AddObserver(id, observer.Get());
                    (void)observer->GetPosition();
                    (void)observer->GetDescription();
                    if (CSharedPtr<HorizonMask> mask = observer->GetHorizonMask()) {
                        (void)mask->IsBelowMask(5, id * 10.0);
                        IntegerRegion region;
                        mask->CopyRegion(region);
                        (void)mask->GetEntries();
                    }
                }
                // Outside the block above, so an id now missing from the database is still looked
                // up in the view, which may have added it on an earlier pass.
                CSharedPtr<ObserverInstance> instance;
                if (view.Lookup(instance, MakeObserverId(id))) {
                    instance->GetObserver(&view);
                    // Ids divisible by three are dropped and added again a cycle later, so views
                    // release observers while the editor removes them; the others stay in the
                    // view.
                    if (id % 3 == 0)
                        view.RemoveObserver(id);
                }
                ++lookups;
            }
        });
    }

    uint32_t nextId = kObservers + 1;
    for (int round = 0; round < kEditRounds; ++round) {
        const uint32_t id = 1 + round % (kObservers + 8);
        CSharedPtr<HorizonMask> mask;
        registry.Masks().Lookup(round % 2 ? "A" : "B", mask);
        mask->SetEntries({{static_cast<float>(round % 360), static_cast<float>(round % 50)}});
        if (CSharedPtr<Observer> observer = registry.Database().LookupRef(id)) {
            observer->SetNameAndPosition("Edited", PositionDeg(round, round % 80));
            // 32 is even, so an id's parity is opposite to its round's: round 25 edits mask A but
            // gives id 26 mask B. This repeats the setup's split and gives observers added later a
            // mask.
            observer->SetHorizonMaskName(round % 2 ? "B" : "A", true);
        }
        if (round % 5 == 0) {
            group->RemoveObserver(id); // deleted in the editor
            // Workers may look the new observer up and give it back at once:
            // the editor holds it until the group does.
            CSharedPtr<Observer> added = Observer::CreateShared(registry, nextId, "New", PositionDeg(1, 1));
            // On null nothing joins the group, but nextId still moves on.
            if (added)
                group->AddObserver(nextId, added.Get());
            nextId = nextId % (kObservers + 8) + 1;
            // Steps on, wrapping from 32 to 1, to an id the database does not list; it ends only
            // when one is free. Asking the database, not the group, also passes over ids that only
            // a view still uses.
            while (registry.Database().Contains(nextId))
                nextId = nextId % (kObservers + 8) + 1;
        }
        // The output is discarded; writing it makes this thread walk all observers and masks while
        // the workers use them.
        pugi::xml_document document;
        registry.Database().WriteXml(document);
        registry.Masks().WriteDocumentXml(document);
    }
    // Must come before the joins, as the workers loop until they see it.
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_GT(lookups.load(), 0);

    // Every listed observer is either in the group or still used; nothing the
    // group dropped lingers once the views are gone.
    for (uint32_t id : registry.Database().GetIds()) {
        CSharedPtr<Observer> observer = registry.Database().LookupRef(id);
        ASSERT_TRUE(observer);
        EXPECT_FALSE(observer->IsDeleted()) << id;
        // A higher count would mean that a view or a worker had kept a reference.
        EXPECT_EQ(observer->GetRefCount(), 2) << id << ": the table's and ours";
        EXPECT_TRUE(group->Contains(id)) << id;
    }
    // Mask users match the observers' mask names.
    for (const char* name : {"A", "B"}) {
        CSharedPtr<HorizonMask> mask;
        ASSERT_TRUE(registry.Masks().Lookup(name, mask));
        // Checks one direction only: each listed user must exist and name this mask.
        for (uint32_t user : mask->GetUsers()) {
            CSharedPtr<Observer> observer = registry.Database().LookupRef(user);
            ASSERT_TRUE(observer) << user;
            EXPECT_EQ(observer->GetHorizonMaskName(), name) << user;
        }
    }
}

} // namespace
