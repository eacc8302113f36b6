#pragma once
// The script engine of the advanced satellite search: a QJSEngine with the
// automation object as the global "s". An evaluation runs on the calling
// (user-interface) thread under a time limit; a watchdog thread interrupts an
// expression that runs past it, after which the engine goes on working. The
// watchdog is joined when the engine closes.

#include <QJSValue>
#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class QJSEngine;

class ScriptEngine {
public:
    static constexpr const char* kScriptObjectName = "s";

    ScriptEngine();
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // Creates the engine with the object as "s" (kept owned by the caller);
    // false, with the warning 61585, when the engine cannot be made.
    bool Start(QObject* scriptObject);
    bool IsStarted() const { return engine_ != nullptr; }
    // Interrupts what runs, joins the watchdog and drops the engine.
    void Close();

    struct Result {
        bool ok = false;          // evaluated without an error
        bool interrupted = false; // stopped at the time limit
        bool thrown = false;      // an exception ended it, whatever was thrown
        QJSValue value;           // the result, or what was thrown
        QString error;            // the engine's message when thrown
        int line = 0;             // where it was thrown (0: unknown)
    };
    // Evaluates the expression; not ok when the engine is not started.
    Result Evaluate(const QString& expression, std::chrono::milliseconds limit);

    QJSEngine* Engine() const { return engine_.get(); }

private:
    void Watch();

    std::unique_ptr<QJSEngine> engine_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool running_ = false;
    bool fired_ = false;
    std::chrono::steady_clock::time_point deadline_;
    std::thread watchdog_;
};
