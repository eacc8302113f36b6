#pragma once
// The command token of a serial plug-in object and its short-lived command
// writers. At most one writer runs per object; commands leave in the order
// in which their senders obtained the token; a writer's context (what its
// body captured) is never changed while it runs. Qt-free; any thread.
//
// Usage (a sender on the host's thread):
//
//     auto connection = channel_.Connection();
//     if (!connection)
//         return E_FAIL;
//     if (!writer_.Start(std::chrono::milliseconds(500), [connection, text] {
//             connection->WriteString(text); // result not checked: not retried
//         }))
//         return E_FAIL;
//
// The teardown calls Finish before waking the port (SerialChannel::Cancel), so
// that the last command (the exit PARK) is written; a writer stuck on the
// device ends within the write bound.

#include "plugins/common/Module.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <semaphore>

class SerialCommandWriter {
public:
    static constexpr std::chrono::milliseconds kWaitForever{-1};
    static constexpr std::chrono::milliseconds kNoWait{0};

    SerialCommandWriter() = default;
    SerialCommandWriter(const SerialCommandWriter&) = delete;
    SerialCommandWriter& operator=(const SerialCommandWriter&) = delete;
    // Finish.
    ~SerialCommandWriter();

    // Takes the command token, waiting up to `wait` (kWaitForever: without
    // limit; kNoWait: not at all), joins the writer that ran before, and runs
    // `body` on a new writer thread. The writer lets go of `body` (and what it
    // captured, such as a connection) and then gives the token back, whatever
    // its writes returned. False, with nothing run, when the token was not
    // obtained, a Finish is waiting, or no thread could be made (the token
    // is then given back).
    bool Start(std::chrono::milliseconds wait, std::function<void()> body);

    // Waits without limit until no writer runs, and joins it. Starts made
    // meanwhile fail at once: a busy host cannot keep a reopening or a
    // teardown from the token.
    void Finish();

private:
    std::atomic<int> finishing_{0};
    std::binary_semaphore token_{1}; // signalled while no writer runs
    std::mutex threadMutex_;
    ModuleThread thread_;
};
