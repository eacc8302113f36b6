// 100,000 reports posted from a worker thread to a frame stand-in, which
// time-stamps each and adds it to the Messages window as the main frame's
// report handler does; reported as lines per second. Run with
// QT_QPA_PLATFORM=offscreen.

#include "bench/qt_benchmark_main.h"
#include "ui/PrivateMessages.h"
#include "app/workspace/MessagesDlg.h"
#include "model/core/Messages.h"
#include "model/core/ProfileStore.h"

#include <QApplication>
#include <QDateTime>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Measures the path of a report from a posting thread to a row in the log. The poster queues
// string payloads at a receiver living on the benchmark's thread, and that thread then delivers
// them itself, with no event loop running. Each delivery adds a line and raises a count, which
// tells the benchmark when the batch is through. The log outlives the iterations, while receiver,
// target and thread are made anew for each.
class ReportReceiver final : public QObject {
public:
    explicit ReportReceiver(MessagesDlg& log) : log_(log) {}
    int received = 0;

protected:
    void customEvent(QEvent* event) override
    {
        PrivateMessageEvent* message = AsPrivateMessage(event);
        if (!message || message->Message() != UWM_LOG_MESSAGE)
            return;
        if (const std::string* text = message->PayloadAs<std::string>()) {
            log_.AddLine(static_cast<MessageSeverity>(message->GetLParam()), QDateTime::currentDateTimeUtc(),
                         QString::fromStdString(*text));
            ++received;
        }
    }

private:
    MessagesDlg& log_;
};

void BM_PostedReportsIntoTheLog(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    MemoryProfileStore profile;
    MessagesDlg log(profile, nullptr);
    log.show();
    for (auto _ : state) {
        ReportReceiver receiver(log);
        OwnedMessageTarget target(&receiver);
        std::thread poster([&] {
            for (int i = 0; i < lines; ++i)
                target->Post(UWM_LOG_MESSAGE, 0, 1 + i % 4,
                             MessagePayload::Of(std::string("Satellite 25544 updated from the element set ") +
                                                std::to_string(i)));
        });
        // The whole batch is queued before the first delivery, so posting and handling are timed
        // one after the other.
        poster.join();
        // Ends only once every line is counted, so each post must carry a string.
        while (receiver.received < lines)
            QCoreApplication::sendPostedEvents(&receiver);
        benchmark::DoNotOptimize(log.Model().rowCount());
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["rows"] = log.Model().rowCount();
}
// Real time, because the main thread's CPU time would leave out the poster's work.
BENCHMARK(BM_PostedReportsIntoTheLog)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

SKYVANE_QT_BENCHMARK_MAIN()
