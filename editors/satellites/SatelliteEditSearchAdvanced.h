#pragma once
// The satellite editor's "Advanced Search" page: the search page's list, an
// expression in JavaScript over the script object "s" and a choice of its
// properties. The expression runs in the evaluator skyvane-scripteval, one
// process per search with its own memory and time limits; the page sends the
// listed satellites as catalogue elements and reads one answer per row as it
// comes, so the user-interface thread never waits. After half a second a
// progress bar with Cancel shows. Cancel, an evaluator that stays silent past
// the time limit plus a grace period, one that ends or sends a malformed
// frame ends the search with a warning naming the expression and the cause;
// answered rows keep their outcome, the others their state, and the rows are
// sorted matches first. User-interface thread.

#include "editors/satellites/SatelliteEditSearch.h"
#include "model/astro/GeodeticPosition.h"
#include "script/ScriptFrames.h"

#include <QByteArray>
#include <QPointer>

#include <functional>
#include <unordered_map>
#include <vector>

class QComboBox;
#include <QProcess>
class QProgressBar;
class QTimer;

// What a search reads from the application when it starts.
struct ScriptSearchInputs {
    double julianDate = 0.0;     // the search time (UTC)
    GeodeticPosition observer;   // the default centre's position then
    bool refraction = false;     // the refraction setting
};

class SatelliteEditSearchAdvanced final : public SatelliteEditSearch {
    Q_OBJECT
public:
    static constexpr int kDialogId = 194;
    static constexpr int kDefaultTimeLimitMs = 2000;
    static constexpr qint64 kDefaultMemoryLimit = qint64{1} << 30;
    // How long past the time limit a silent evaluator is given.
    static constexpr int kGraceMs = 1000;
    static constexpr int kProgressDelayMs = 500;

    // inputs: the search time, observer and refraction flag (the current
    // time from the origin without one).
    SatelliteEditSearchAdvanced(SatelliteListSources sources, ObjectListLaunchers launchers,
                                std::function<ScriptSearchInputs()> inputs, QWidget* parent = nullptr);
    ~SatelliteEditSearchAdvanced() override;

    // Starts a search of the listed satellites (nothing while one runs).
    void Search() override;
    // Ends the running search as the Cancel button does.
    void Cancel();
    bool IsSearching() const { return process_ != nullptr; }
    // New element sets wait until a running search ends.
    void OnGPDataChanged();

    // The names and help strings of the script object, sorted, first selected.
    void FillPropertyChoice();
    // Inserts the chosen property into the expression field.
    void OnPropertyChosen();

    // The per-evaluation time limit and the evaluator's address-space limit
    // (bytes, 0: none); from the settings APP_SETTINGS/SCRIPT_TIME_LIMIT_MS
    // and SCRIPT_MEMORY_LIMIT_MB at construction.
    void SetLimits(int timeLimitMs, qint64 memoryLimit);

    QLineEdit* ExpressionField() const { return PatternField(); }
    QComboBox* PropertyChoice() const { return choice_; }
    QProgressBar* Progress() const { return progress_; }
    QPushButton* CancelButton() const { return cancel_; }

signals:
    // A search ended (finished, stopped or cancelled) and the rows are sorted.
    void searchEnded();

protected:
    void LayOut() override;

private:
    enum class Stop { None, Cancelled, TimeLimit, Memory, Ended, Malformed };
    void ReadReplies();
    // Applies one row's answer; false when it ends the search.
    bool Apply(const scriptwire::RowFrame& row);
    void OnFinished(int exitCode, bool crashed);
    void Finish(Stop stop);
    void DisableForGood();

    std::function<ScriptSearchInputs()> inputs_;
    QComboBox* choice_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* silence_ = nullptr;
    QTimer* progressDelay_ = nullptr;
    QPointer<QProcess> process_;
    scriptwire::ScriptFrameReader reader_;
    QString expression_;
    std::vector<ObjectId> sent_;                 // request index -> row's item data
    std::unordered_map<ObjectId, bool> answers_; // outcomes of this search
    std::size_t answered_ = 0;
    int timeLimitMs_ = kDefaultTimeLimitMs;
    qint64 memoryLimit_ = kDefaultMemoryLimit;
    bool disabled_ = false; // no evaluator: the page stays grey
    bool gpChangePending_ = false;
};
