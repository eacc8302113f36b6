// A view's satellite and body groups used from several threads at once: the
// user-interface thread adds and removes members and drags the group while
// view workers look instances up, reach their objects (dropping deleted ones)
// and read the styles. Run under ThreadSanitizer (label "threads").

#include "model/instances/ClipboardFormats.h"
#include "model/core/ObjectId.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/instances/SPICEBodyInstance.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/instances/SatelliteInstanceGroup.h"
#include "model/core/Xml.h"

#include "satellite_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Stresses a satellite group and a body group with four worker threads reading while the main
// thread makes 2000 rounds of changes. Both tests fill a catalogue, add its objects to a group,
// start the workers and wait for them, then remove and re-add members and delete one object
// halfway. The group, its instances and the objects behind them are shared, while atomics carry
// the start and stop signals. Final counts are checked after the joins, and the group is released
// before reference counts are read, so a leaked reference shows up.
constexpr int kWorkers = 4;
constexpr int kRounds = 2000;

// The user-interface thread's changes begin once every worker is running.
void WaitForWorkers(const std::atomic<int>& started)
{
    // Without this wait the changes could be over before a slow thread had started, and little
    // would overlap. The acquire load pairs with the workers' increments.
    while (started.load(std::memory_order_acquire) < kWorkers)
        std::this_thread::yield();
}
constexpr uint32_t kFirstNumber = 1000;
constexpr uint32_t kSatellites = 16;

TEST(InstanceGroupStress, SatelliteGroupUnderWorkersAndDeletions)
{
    SatelliteCatalog catalog;
    const OrbitMeanElementsMessage elements = satellite_test::ElementsOf("ISS-LIKE");
    for (uint32_t n = kFirstNumber; n < kFirstNumber + kSatellites; ++n) {
        Satellite* satellite = Satellite::CreateFromElements(catalog.GetRegistry(), n, "S", elements, false);
        ASSERT_NE(satellite, nullptr);
        ASSERT_TRUE(catalog.SetAt(n, satellite));
    }
    CSharedPtr<SatelliteInstanceGroup> group(new SatelliteInstanceGroup());
    std::atomic<int> modified{0};
    // Relaxed order is enough for a plain tally, because its value is read after all the workers
    // have been joined.
    group->SetModifiedHandler([&modified] { modified.fetch_add(1, std::memory_order_relaxed); });
    for (uint32_t n = kFirstNumber; n < kFirstNumber + kSatellites; ++n) {
        Satellite* satellite = nullptr;
        ASSERT_TRUE(catalog.Lookup(n, satellite));
        ASSERT_TRUE(group->AddSatellite(n, satellite));
    }

    // Fatal assertions stay above this point: ASSERT returns from the test at once, and destroying
    // a thread that is still joinable ends the program. From here to the joins the test uses
    // EXPECT.
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            uint32_t n = kFirstNumber + static_cast<uint32_t>(w);
            started.fetch_add(1, std::memory_order_acq_rel);
            while (!stop.load(std::memory_order_acquire)) {
                // A step of 5 shares no factor with 16, so a worker visits all the numbers before
                // repeating: worker 0 goes 1005, 1010, 1015, 1004.
                n = kFirstNumber + (n - kFirstNumber + 5) % kSatellites;
                if (const CSharedPtr<SatelliteInstance> instance = group->Lookup(MakeSatelliteId(n))) {
                    // Null is a legal answer once the satellite is deleted, hence the test before
                    // use. The group is passed in so that the instance of a deleted satellite can
                    // be dropped from it.
                    if (Satellite* satellite = instance->GetSatellite(group.Get())) {
                        EXPECT_EQ(satellite->GetCatalogNumber(), n);
                    }
                    (void)instance->GetStyle();
                    (void)instance->GetAttributes();
                }
                group->ForEach([](uint32_t, SatelliteInstance& instance) { (void)instance.IsSelected(); });
                std::vector<uint8_t> payload;
                if (group->BuildDragData(payload)) {
                    for (const auto& record : SatelliteInstanceGroup::ParseDragData(payload))
                        EXPECT_GE(record.first, kFirstNumber);
                }
            }
        });
    }

    WaitForWorkers(started);
    // The user-interface thread: styles, selection, removal and re-adding,
    // then a deletion from the catalogue that the workers discover.
    for (int round = 0; round < kRounds; ++round) {
        // Modulo 15 leaves out the last number, 1015, so this loop does not remove or re-add the
        // satellite deleted at round 1000. Its departure from the group then has to come from a
        // look-up that notices the deletion.
        const uint32_t n = kFirstNumber + static_cast<uint32_t>(round) % (kSatellites - 1);
        group->RemoveSatellite(n);
        Satellite* satellite = nullptr;
        if (catalog.Lookup(n, satellite))
            group->AddSatellite(n, satellite);
        group->SetAllSelected(round % 2 == 0);
        if (const CSharedPtr<SatelliteInstance> instance = group->Lookup(MakeSatelliteId(n)))
            instance->SetElevationsText(round % 2 ? "10,20" : "5");
        if (round == kRounds / 2)
            catalog.Delete(kFirstNumber + kSatellites - 1);
    }
    stop.store(true, std::memory_order_release);
    for (std::thread& worker : workers)
        worker.join();

    // Whoever looked last, the deleted satellite leaves the group on the next
    // look-up and nothing holds it afterwards.
    if (const CSharedPtr<SatelliteInstance> last = group->Lookup(MakeSatelliteId(kFirstNumber + kSatellites - 1))) {
        // The block is skipped when a worker has already dropped the member. Otherwise this call
        // does the dropping, so it must come before the Contains and count checks.
        EXPECT_EQ(last->GetSatellite(group.Get()), nullptr);
    }
    EXPECT_FALSE(group->Contains(kFirstNumber + kSatellites - 1));
    EXPECT_EQ(group->GetCount(), kSatellites - 1);
    EXPECT_FALSE(catalog.LookupShared(kFirstNumber + kSatellites - 1));
    EXPECT_GE(modified.load(), kRounds);
    // The group's references to the satellites must go before the counts are read. The loop bound
    // stops at 1014, since 1015 has left the catalogue and its look-up is empty.
    group.Reset();
    for (uint32_t n = kFirstNumber; n + 1 < kFirstNumber + kSatellites; ++n)
        EXPECT_EQ(catalog.LookupShared(n)->GetRefCount(), 2) << "the catalogue's and this look-up's";
}

TEST(InstanceGroupStress, BodyGroupUnderWorkersAndADeletedBody)
{
    SPICEBodyCatalog catalog;
    catalog.LoadBodies();
    SPICEBody* probe = new SPICEBody(SPICEBodyRow{-5, 61045, 1.0, "", ""});
    catalog.Add(probe->GetId(), probe);
    // The probe stands last so that the main loop can leave it alone by taking the round modulo 9,
    // one less than the number of keys.
    const std::vector<uint32_t> keys = {10, 1, 2, 301, 4, 5, 6, 7, 8, probe->GetId()};

    CSharedPtr<SPICEBodyInstanceGroup> group(new SPICEBodyInstanceGroup(&catalog));
    for (const uint32_t key : keys)
        ASSERT_TRUE(group->AddBody(key, catalog.Lookup(key)));

    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            size_t i = static_cast<size_t>(w);
            started.fetch_add(1, std::memory_order_acq_rel);
            while (!stop.load(std::memory_order_acquire)) {
                // 3 and 10 share no factor, so a worker reaches all ten keys; worker 0 takes
                // indices 3, 6, 9, 2.
                i = (i + 3) % keys.size();
                if (const CSharedPtr<SPICEBodyInstance> instance = group->Lookup(MakeSPICEBodyId(keys[i]))) {
                    if (SPICEBody* body = instance->GetBody(group.Get())) {
                        EXPECT_EQ(body->GetId(), keys[i]);
                    }
                    (void)instance->GetAttributes();
                }
                pugi::xml_document document;
                group->WriteXml(document.append_child("View"));
                ClipboardData data;
                group->PutOnDataSource(data);
                (void)GetSPICEBodiesFromData(data);
            }
        });
    }
    WaitForWorkers(started);
    for (int round = 0; round < kRounds; ++round) {
        const uint32_t key = keys[static_cast<size_t>(round) % (keys.size() - 1)];
        group->RemoveBody(key);
        group->AddBody(key, catalog.Lookup(key));
        group->SetAllSelected(round % 2 == 0);
        // The body is only marked deleted, not taken out of the catalogue, which is why the final
        // loop can still look up its key.
        if (round == kRounds / 2)
            probe->MarkDeleted();
    }
    stop.store(true, std::memory_order_release);
    for (std::thread& worker : workers)
        worker.join();

    if (const CSharedPtr<SPICEBodyInstance> last = group->Lookup(MakeSPICEBodyId(probe->GetId()))) {
        EXPECT_EQ(last->GetBody(group.Get()), nullptr);
    }
    EXPECT_EQ(group->GetCount(), keys.size() - 1);
    group.Reset();
    // The one reference left is the catalogue's. Lookup hands out a plain pointer that adds none,
    // whereas LookupShared in the satellite test brings the expected count to 2.
    for (const uint32_t key : keys)
        EXPECT_EQ(catalog.Lookup(key)->GetRefCount(), 1) << key << ": every view reference given back";
}

} // namespace
