#include "script/ScriptEngine.h"

#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <QJSEngine>
#include <QStringList>

ScriptEngine::ScriptEngine() = default;

ScriptEngine::~ScriptEngine() { Close(); }

bool ScriptEngine::Start(QObject* scriptObject)
{
    if (engine_)
        return true;
    auto engine = std::make_unique<QJSEngine>();
    QJSValue global = engine->globalObject();
    if (!global.isObject()) {
        ReportWarning(LoadStringText(IDS_SCRIPT_ENGINE_FAILED));
        return false;
    }
    if (scriptObject) {
        // The application owns the object; the engine must never collect it.
        QJSEngine::setObjectOwnership(scriptObject, QJSEngine::CppOwnership);
        global.setProperty(QString::fromLatin1(kScriptObjectName), engine->newQObject(scriptObject));
    }
    engine_ = std::move(engine);
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    watchdog_ = std::thread(&ScriptEngine::Watch, this);
    return true;
}

void ScriptEngine::Close()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (watchdog_.joinable())
        watchdog_.join();
    engine_.reset();
}

ScriptEngine::Result ScriptEngine::Evaluate(const QString& expression, std::chrono::milliseconds limit)
{
    Result result;
    if (!engine_)
        return result;
    {
        std::lock_guard lock(mutex_);
        deadline_ = std::chrono::steady_clock::now() + limit;
        running_ = true;
        fired_ = false;
    }
    changed_.notify_all();
    // A thrown value that is no Error object (throw true, throw 1) comes
    // back as the value itself: only the stack trace tells it was thrown.
    QStringList thrownAt;
    result.value = engine_->evaluate(expression, QString(), 1, &thrownAt);
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        result.interrupted = fired_;
    }
    changed_.notify_all();
    // The engine refuses to run anything while the flag stays set.
    engine_->setInterrupted(false);
    result.thrown = !thrownAt.isEmpty() || result.value.isError();
    result.ok = !result.interrupted && !result.thrown;
    if (result.thrown && !result.interrupted) {
        result.error = result.value.isError() ? result.value.toString()
                                              : QStringLiteral("Uncaught exception: ") + result.value.toString();
        // "function:line:column:source" of the innermost frame.
        const QStringList frame = thrownAt.value(0).split(QLatin1Char(':'));
        result.line = frame.size() >= 2 ? frame[1].toInt() : 0;
    }
    return result;
}

void ScriptEngine::Watch()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!running_ || fired_) {
            changed_.wait(lock);
            continue;
        }
        const auto deadline = deadline_;
        if (changed_.wait_until(lock, deadline, [&] { return stopping_ || !running_ || deadline_ != deadline; }))
            continue;
        // Past the limit and still running: stop it (setInterrupted is
        // meant to be called from another thread).
        fired_ = true;
        engine_->setInterrupted(true);
    }
    if (running_ && engine_)
        engine_->setInterrupted(true);
}
