#pragma once
// Where the advanced search's evaluator lives, and the start-up check that it
// starts and answers. User-interface thread.

#include <QProcess>
#include <QString>

#include <functional>

class QObject;

// The evaluator's process. Destroyed while still running (its owner went
// first) it is killed and reaped at once, without Qt's warning about a
// process destroyed while running.
class EvaluatorProcess final : public QProcess {
public:
    using QProcess::QProcess;
    ~EvaluatorProcess() override;
};

// Ends the evaluator and deletes its process once it has ended. Gently, its
// input is closed and it ends by itself (killed by its own id should it
// still run after 2 s); otherwise it is killed at once. Never blocks.
void EndEvaluatorProcess(QProcess* process, bool gently);

// The evaluator beside the program (skyvane-scripteval in the program
// folder), or the path a test set.
QString ScriptEvaluatorPath();
// Tests point the search at another evaluator (empty: the one beside the
// program).
void SetScriptEvaluatorPath(const QString& path);

// Starts the evaluator and calls done once: true when its first frame is
// Ready, false when it cannot start, ends first, answers something else or
// stays silent for 10 s. Never blocks; the process belongs to context and is
// then ended (EndEvaluatorProcess: gently after Ready).
void CheckScriptEvaluator(QObject* context, std::function<void(bool ok)> done);

// The application's start-up step: the evaluator is present (an executable
// file) at once, and then answers (CheckScriptEvaluator).
class ScriptEvaluatorCheck {
public:
    // False, without starting anything, when the evaluator is missing;
    // otherwise starts the check, and failed is called if it does not answer.
    bool Start(QObject* context, std::function<void()> failed);
    // Present and not (yet) failed.
    bool IsStarted() const { return present_ && !failed_; }

private:
    bool present_ = false;
    bool failed_ = false;
};
