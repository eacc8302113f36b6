/*
 * Finds the evaluator program, starts it once to see whether it answers, and ends its process
 * afterwards. Start looks at the file on disk, then CheckScriptEvaluator runs it and feeds its
 * output to a frame reader until a first frame, an error, an exit or the timeout settles the
 * result. EndEvaluatorProcess then takes over the process and its deletion.
 */
#include "script/ScriptEvaluatorCheck.h"

#include "model/core/Paths.h"
#include "script/ScriptFrames.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

QString& OverridePath()
{
    static QString path; // user-interface thread only
    return path;
}

} // namespace

QString ScriptEvaluatorPath()
{
    if (!OverridePath().isEmpty())
        return OverridePath();
    return QString::fromStdString(ProgramFolder()) + QStringLiteral("skyvane-scripteval");
}

void SetScriptEvaluatorPath(const QString& path) { OverridePath() = path; }

EvaluatorProcess::~EvaluatorProcess()
{
    if (state() == QProcess::NotRunning)
        return;
    // Cut the connections first: the kill and the wait can emit finished or errorOccurred, and
    // their handlers would run in the middle of destruction.
    disconnect();
    kill();
    waitForFinished(1000);
}

void EndEvaluatorProcess(QProcess* process, bool gently)
{
    if (!process)
        return;
    process->disconnect();
    // A process that is not running emits no further finished, so the connection below would never
    // delete it.
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (!gently) {
        process->kill();
        return;
    }
    // The evaluator ends when its input does.
    process->closeWriteChannel();
    QTimer::singleShot(2000, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
}

void CheckScriptEvaluator(QObject* context, std::function<void(bool ok)> done)
{
    auto* process = new EvaluatorProcess(context);
    auto reader = std::make_shared<scriptwire::ScriptFrameReader>();
    // Shared by the copies of finish that the connections and the timer hold, so the first outcome
    // wins. Disconnecting the process does not cancel the timer; this flag makes a late one
    // harmless.
    auto answered = std::make_shared<bool>(false);
    auto finish = [process, answered, done](bool ok) {
        if (*answered)
            return;
        *answered = true;
        done(ok);
        // One that answered Ready is waiting for a search: its input ends.
        EndEvaluatorProcess(process, ok);
    };
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, reader, finish] {
        const QByteArray bytes = process->readAllStandardOutput();
        reader->Append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        scriptwire::Frame frame;
        const auto status = reader->Next(frame);
        if (status == scriptwire::ScriptFrameReader::Status::NeedMore)
            return;
        finish(status == scriptwire::ScriptFrameReader::Status::Frame &&
               std::holds_alternative<scriptwire::ReadyFrame>(frame));
    });
    // A program that cannot be started reports errorOccurred but no finished; one that exits early
    // by itself reports finished.
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError) { finish(false); });
    QObject::connect(process, &QProcess::finished, process, [finish](int, QProcess::ExitStatus) { finish(false); });
    QTimer::singleShot(10000, process, [finish] { finish(false); });
    process->setProgram(ScriptEvaluatorPath());
    process->start(QIODevice::ReadWrite);
}

bool ScriptEvaluatorCheck::Start(QObject* context, std::function<void()> failed)
{
    const QFileInfo file(ScriptEvaluatorPath());
    present_ = file.isFile() && file.isExecutable();
    failed_ = false;
    if (!present_)
        return false;
    // The callback keeps this, so the object must outlive the check unless context, and the
    // process with it, goes first.
    CheckScriptEvaluator(context, [this, failed](bool ok) {
        if (ok)
            return;
        failed_ = true;
        if (failed)
            failed();
    });
    return true;
}
