// Posted events per second: four threads post 1,000,000 private messages with
// a text payload to one receiver, which the user-interface thread delivers.
// Goal: above 500,000 per second.

#include "ui/AppMessages.h"
#include "ui/PrivateMessages.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class Counter : public QObject {
public:
    int64_t received = 0;
    OwnedMessageTarget target{this};

protected:
    void customEvent(QEvent* event) override
    {
        if (AsPrivateMessage(event))
            ++received;
    }
};

void BM_PostFromFourThreads(benchmark::State& state)
{
    constexpr int kThreads = 4;
    const int64_t total = state.range(0);
    for (auto _ : state) {
        Counter counter;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                for (int64_t i = 0; i < total / kThreads; ++i)
                    counter.target->Post(UWM_LOG_MESSAGE, 0, 1, MessagePayload::Of(std::string("a log line")));
            });
        // Delivery runs while the posts stream in.
        while (counter.received < total) {
            QCoreApplication::sendPostedEvents();
            if (counter.received < total)
                std::this_thread::yield();
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    state.SetItemsProcessed(state.iterations() * total);
}
BENCHMARK(BM_PostFromFourThreads)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
