// Many threads adding and dropping references to one object: it is destroyed
// exactly once, after the last release.
#include "platform/com/Unknown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class Counted final : public IUnknown {
public:
    explicit Counted(std::atomic<int>& destroyed) : destroyed_(destroyed) {}
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return count_.Increment(); }
    ULONG Release() override
    {
        const ULONG left = count_.Decrement();
        if (left == 0) {
            payload_ = -1; // a write the destroying thread must see ordered after every other
            destroyed_.fetch_add(1);
            delete this;
        }
        return left;
    }

private:
    ~Counted() = default;
    RefCount count_{1};
    std::atomic<int>& destroyed_;
    int payload_ = 0;
};

TEST(RefCountStress, LastReleaseDestroysOnce)
{
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> destroyed{0};
        auto* object = new Counted(destroyed);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            object->AddRef();
            threads.emplace_back([object] {
                for (int i = 0; i < 2000; ++i) {
                    ComPtr<IUnknown> extra(object);
                    ComPtr<IUnknown> copy = extra;
                }
                object->Release();
            });
        }
        object->Release();
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(destroyed.load(), 1);
    }
}

} // namespace
