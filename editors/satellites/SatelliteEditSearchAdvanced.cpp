/*
 * Filters the listed satellites by a user's expression, evaluated in a separate process while the
 * page stays responsive. Search numbers the rows still in the catalogue, starts the evaluator and
 * sends it a start frame, one frame per satellite and an end frame. ReadReplies takes the answers
 * as they arrive and passes row answers to Apply, which records them in answers_. A started
 * evaluator's search ends in Finish, which clears process_, warns if needed, applies the answers
 * and emits searchEnded. A non-null process_ is what marks a search as running, so handlers test
 * it before they act.
 */
#include "editors/satellites/SatelliteEditSearchAdvanced.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/ObjectId.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/objects/SatelliteCatalog.h"
#include "script/SatelliteDispatch.h"
#include "script/ScriptEvaluatorCheck.h"
#include "script/ScriptSite.h"
#include "ui/AppText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>
#include <unordered_set>

namespace {

constexpr int kMargin = 6;
// The evaluator's exit status when its memory ran out (script/eval/main.cpp).
constexpr int kEvaluatorOutOfMemory = 3;

// QProcess buffers what is written and passes it on from the event loop, so sending a long list
// does not block the page.
void Send(QProcess& process, const scriptwire::Frame& frame)
{
    const std::vector<std::uint8_t> bytes = scriptwire::Encode(frame);
    process.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Prints only the document's first child, raw, with no indentation or line breaks, to keep the
// frame short.
std::string SatelliteXml(Satellite& satellite)
{
    pugi::xml_document document;
    satellite.WriteXml(document);
    std::ostringstream out;
    document.first_child().print(out, "", pugi::format_raw);
    return out.str();
}

} // namespace

SatelliteEditSearchAdvanced::SatelliteEditSearchAdvanced(SatelliteListSources sources, ObjectListLaunchers launchers,
                                                         std::function<ScriptSearchInputs()> inputs, QWidget* parent)
    : SatelliteEditSearch(sources, std::move(launchers), parent), inputs_(std::move(inputs))
{
    setObjectName(QString::number(kDialogId));
    List()->setObjectName(QStringLiteral("1196"));
    SearchButton()->setObjectName(QStringLiteral("1197"));
    ExpressionField()->setObjectName(QStringLiteral("1198"));
    choice_ = new QComboBox(this);
    choice_->setObjectName(QStringLiteral("1012"));
    NameDropDown(choice_, AccessibleText(IDS_SATEDIT_TAB_PROPERTIES));
    progress_ = new QProgressBar(this);
    // QProgressBar itself replaces %p with the percentage reached.
    progress_->setFormat(Text(IDS_SCRIPT_PROGRESS) + QStringLiteral(" %p%"));
    progress_->hide();
    cancel_ = new QPushButton(Text(IDS_SCRIPT_CANCEL), this);
    // With autoDefault on, Enter in a surrounding dialog could press Cancel.
    cancel_->setAutoDefault(false);
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
    // activated comes only from the user's choice, so filling the list in code inserts nothing. It
    // also comes when the same entry is picked again, which allows a property to be inserted
    // twice.
    connect(choice_, &QComboBox::activated, this, [this](int) { OnPropertyChosen(); });
    silence_ = new QTimer(this);
    silence_->setSingleShot(true);
    // Runs out only when no output has come for the whole interval, because ReadReplies starts it
    // again after each batch.
    connect(silence_, &QTimer::timeout, this, [this] { Finish(Stop::TimeLimit); });
    progressDelay_ = new QTimer(this);
    progressDelay_->setSingleShot(true);
    connect(progressDelay_, &QTimer::timeout, this, [this] {
        if (!IsSearching())
            return;
        progress_->show();
        cancel_->show();
        LayOut();
    });
    setTabOrder(choice_, ExpressionField());
    QSettings settings;
    const int time = settings.value(QStringLiteral("APP_SETTINGS/SCRIPT_TIME_LIMIT_MS"), kDefaultTimeLimitMs).toInt();
    // The setting is in megabytes and the limit in bytes: the default of 1 << 30 bytes reads as
    // 1024 here, and 1024 << 20 gives it back.
    const qint64 memoryMb =
        settings.value(QStringLiteral("APP_SETTINGS/SCRIPT_MEMORY_LIMIT_MB"), kDefaultMemoryLimit >> 20).toLongLong();
    SetLimits(time, memoryMb << 20);
    FillPropertyChoice();
    LayOut();
}

SatelliteEditSearchAdvanced::~SatelliteEditSearchAdvanced()
{
    // Disconnecting comes first, so that the killed process cannot call back into a page that is
    // being destroyed. The wait is bounded to one second.
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(1000);
    }
}

void SatelliteEditSearchAdvanced::SetLimits(int timeLimitMs, qint64 memoryLimit)
{
    // A time limit of 0 or less becomes 1 ms, which also keeps the later cast to an unsigned
    // number valid. A negative memory limit becomes 0, meaning none.
    timeLimitMs_ = std::max(1, timeLimitMs);
    memoryLimit_ = std::max<qint64>(0, memoryLimit);
}

void SatelliteEditSearchAdvanced::FillPropertyChoice()
{
    QStringList items;
    const ScriptProperty* properties = ScriptProperties();
    for (std::size_t i = 0; i < kScriptPropertyCount; ++i) {
        const QString name = QString::fromLatin1(properties[i].name);
        const QString help = QString::fromLatin1(properties[i].help);
        // OnPropertyChosen cuts the entry at its first blank to get the name back, so the name has
        // to come first and contain no blank.
        items << (help.isEmpty() ? name : QStringLiteral("%1 [%2]").arg(name, help));
    }
    items.sort(Qt::CaseInsensitive);
    choice_->clear();
    choice_->addItems(items);
    choice_->setCurrentIndex(0);
}

void SatelliteEditSearchAdvanced::OnPropertyChosen()
{
    if (choice_->currentIndex() < 0)
        return;
    QString name = choice_->currentText();
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    if (blank > 0)
        name.truncate(blank);
    QLineEdit* field = ExpressionField();
    // The insertion point is the start of the selection if there is one, since the insert replaces
    // it. At position 0 choosing "abc [def]" inserts "s.abc ", elsewhere " s.abc ", so that the
    // property does not run into the text before it.
    const int start = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    // QLineEdit::insert replaces the selection and can be undone.
    field->insert((start == 0 ? QStringLiteral("s.") : QStringLiteral(" s.")) + name + QLatin1Char(' '));
    field->setFocus();
}

void SatelliteEditSearchAdvanced::DisableForGood()
{
    // Greys the controls and also makes Search return at once, for calls that do not come through
    // the button. Nothing here clears the flag again.
    disabled_ = true;
    for (QWidget* control : {static_cast<QWidget*>(List()), static_cast<QWidget*>(SearchButton()),
                             static_cast<QWidget*>(ExpressionField()), static_cast<QWidget*>(choice_)})
        control->setEnabled(false);
}

void SatelliteEditSearchAdvanced::Search()
{
    if (IsSearching() || disabled_)
        return;
    expression_ = ExpressionField()->text();
    // An empty expression needs no evaluator: the rows are sorted by the marks they already have,
    // and listeners still get their signal.
    if (expression_.isEmpty()) {
        ShowMatchesFirst();
        emit searchEnded();
        return;
    }
    // Read once per search, so all rows are judged for the same time and observer.
    const ScriptSearchInputs inputs = inputs_ ? inputs_() : ScriptSearchInputs{CurrentJulianDate(), {}, false};

    // The rows in list order; a satellite the catalogue no longer holds is
    // not a match, and is answered here.
    std::vector<scriptwire::SatelliteFrame> frames;
    // Request numbers are indexes into sent_, not list rows. With rows A, B, C and B gone from the
    // catalogue, A is sent as 0 and C as 1, sent_ holds A and C, and answers_ already has B as
    // false.
    sent_.clear();
    answers_.clear();
    answered_ = 0;
    SatelliteSearchList* list = List();
    const int count = list->RowCount();
    frames.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        const ObjectId id = list->IdOfRow(row);
        Satellite* satellite = nullptr;
        const SatelliteCatalog* catalog = Sources().catalog;
        if (!catalog || !catalog->Lookup(GetIdIndex(id), satellite) || !satellite) {
            answers_[id] = false;
            continue;
        }
        frames.push_back({static_cast<std::uint32_t>(sent_.size()), SatelliteXml(*satellite)});
        sent_.push_back(id);
    }

    auto* process = new EvaluatorProcess(this);
    // Set before the signals are connected and the process started, because the handlers work
    // through process_.
    process_ = process;
    // A fresh reader drops any partial frame left from the previous evaluator.
    reader_ = scriptwire::ScriptFrameReader();
    connect(process, &QProcess::readyReadStandardOutput, this, [this] { ReadReplies(); });
    connect(process, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { OnFinished(code, status == QProcess::CrashExit); });
    // Only a failed start is handled here, as QProcess emits no finished signal for it; a crash
    // arrives through finished. The process is released with deleteLater because this runs inside
    // its own signal.
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process_->deleteLater();
        process_ = nullptr;
        silence_->stop();
        progressDelay_->stop();
        ReportWarning(LoadStringText(IDS_SCRIPT_ENGINE_FAILED));
        DisableForGood();
        ShowMatchesFirst();
        emit searchEnded();
    });
    // Standard output carries binary frames, so error text must not be mixed into it.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(ScriptEvaluatorPath(), {QStringLiteral("--memory-limit=%1").arg(memoryLimit_)});
    if (!process_)
        return; // failed to start, handled above

    // The start frame goes first: it carries the expression and the conditions under which the
    // satellites that follow are tested.
    scriptwire::StartFrame start;
    start.julianDate = inputs.julianDate;
    start.longitude = inputs.observer.GetLongitude();
    start.latitude = inputs.observer.GetLatitude();
    start.altitudeM = inputs.observer.GetAltitude();
    start.refraction = inputs.refraction;
    start.limitMs = static_cast<std::uint32_t>(timeLimitMs_);
    start.expression = expression_.toStdString();
    Send(*process, start);
    for (const scriptwire::SatelliteFrame& frame : frames)
        Send(*process, frame);
    Send(*process, scriptwire::EndFrame{});

    // The upper end is at least 1, because QProgressBar shows a range of 0 to 0 as a busy
    // indicator.
    progress_->setRange(0, std::max<int>(1, static_cast<int>(sent_.size())));
    progress_->setValue(0);
    progressDelay_->start(kProgressDelayMs);
    // With the default limit this is 2000 + 1000 = 3000 ms, so an evaluator that reports its own
    // time limit can do so before the page gives up.
    silence_->start(timeLimitMs_ + kGraceMs);
}

void SatelliteEditSearchAdvanced::ReadReplies()
{
    if (!process_)
        return;
    const QByteArray bytes = process_->readAllStandardOutput();
    // A read may end in the middle of a frame; the reader keeps the rest until NeedMore is
    // resolved by a later read.
    reader_.Append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    scriptwire::Frame frame;
    for (;;) {
        const auto status = reader_.Next(frame);
        if (status == scriptwire::ScriptFrameReader::Status::NeedMore)
            break;
        if (status == scriptwire::ScriptFrameReader::Status::Malformed) {
            Finish(Stop::Malformed);
            return;
        }
        if (std::holds_alternative<scriptwire::ReadyFrame>(frame))
            continue;
        if (std::holds_alternative<scriptwire::DoneFrame>(frame)) {
            // Done counts as success only if each sent satellite was answered: with 3 sent and 2
            // answered it is treated as a malformed reply.
            Finish(answered_ == sent_.size() ? Stop::None : Stop::Malformed);
            return;
        }
        const auto* row = std::get_if<scriptwire::RowFrame>(&frame);
        if (!row) {
            Finish(Stop::Malformed);
            return;
        }
        // Finish has already stopped the timers, so going on to the end of this method would start
        // silence_ again with no search running.
        if (!Apply(*row))
            return;
    }
    progress_->setValue(static_cast<int>(answered_));
    silence_->start(timeLimitMs_ + kGraceMs);
}

// answered_ is both the count of answers and the next row number expected. After rows 0 and 1 it
// is 2, and a repeated 1 or a skipped 3 ends the search as malformed.
bool SatelliteEditSearchAdvanced::Apply(const scriptwire::RowFrame& row)
{
    // Rows come in the order they were sent.
    if (row.row != answered_ || row.row >= sent_.size()) {
        Finish(Stop::Malformed);
        return false;
    }
    switch (row.outcome) {
    case scriptwire::Outcome::True:
    case scriptwire::Outcome::False:
        answers_[sent_[row.row]] = row.outcome == scriptwire::Outcome::True;
        ++answered_;
        return true;
    case scriptwire::Outcome::TimeLimit:
        Finish(Stop::TimeLimit);
        return false;
    case scriptwire::Outcome::NotBoolean:
    case scriptwire::Outcome::ScriptError:
        // The expression's own error: the site's text, once per search.
        ReportWarning(CScriptSite::FormatError(row));
        // Stop::None avoids a second warning; rows answered before the error still get their
        // outcome.
        Finish(Stop::None);
        return false;
    }
    return false;
}

void SatelliteEditSearchAdvanced::OnFinished(int exitCode, bool crashed)
{
    if (!process_)
        return;
    // Replies still buffered count before the end.
    ReadReplies();
    // The buffered replies may have held the Done frame or an error, in which case Finish has run
    // and the exit is no failure.
    if (!process_)
        return;
    // An exit code means nothing after a crash, so it is compared only for a normal exit. Any
    // other exit without Done, even with code 0, is reported as ended.
    Finish(!crashed && exitCode == kEvaluatorOutOfMemory ? Stop::Memory : Stop::Ended);
}

void SatelliteEditSearchAdvanced::Cancel()
{
    if (IsSearching())
        Finish(Stop::Cancelled);
}

void SatelliteEditSearchAdvanced::Finish(Stop stop)
{
    silence_->stop();
    progressDelay_->stop();
    progress_->hide();
    cancel_->hide();
    if (QProcess* process = process_) {
        // Cleared before the evaluator is ended, so that late signals from it find no search and
        // return.
        process_ = nullptr;
        // Ends the evaluator by its own process id.
        EndEvaluatorProcess(process, false);
    }
    // Kept in a local because the calls below take a pointer into its bytes.
    const QByteArray name = expression_.toUtf8();
    switch (stop) {
    case Stop::None: break;
    case Stop::Cancelled: ReportWarning(FormatStringId(IDS_SCRIPT_STOPPED_CANCELLED, name.constData())); break;
    case Stop::TimeLimit: ReportWarning(FormatStringId(IDS_SCRIPT_STOPPED_TIME, name.constData())); break;
    case Stop::Memory: ReportWarning(FormatStringId(IDS_SCRIPT_STOPPED_MEMORY, name.constData())); break;
    case Stop::Ended: ReportWarning(FormatStringId(IDS_SCRIPT_STOPPED_ENDED, name.constData())); break;
    case Stop::Malformed: ReportWarning(FormatStringId(IDS_SCRIPT_STOPPED_REPLY, name.constData())); break;
    }
    // Answered rows take their outcome, the others keep their state.
    auto& rows = MutableRows();
    // Rows that have left the table since the search began are skipped.
    for (const auto& [id, matched] : answers_)
        if (const auto found = rows.find(GetIdIndex(id)); found != rows.end())
            found->second.matched = matched;
    // The selection is copied before SelectRows changes it. If A matched, B did not, and C was
    // selected but never answered, A and C end up selected and B does not.
    std::unordered_set<ObjectId> selected;
    for (ObjectId id : List()->SelectedIds())
        selected.insert(id);
    SelectRows([&](int, ObjectId id) {
        const auto answer = answers_.find(id);
        return answer != answers_.end() ? answer->second : selected.count(id) > 0;
    });
    ShowMatchesFirst();
    LayOut();
    // Applied only now, when the answers are in the rows. Several changes during one search
    // collapse into this single update.
    if (gpChangePending_) {
        gpChangePending_ = false;
        SatelliteEditSearch::OnGPDataChanged();
    }
    // Emitted last, so that listeners see the sorted rows and can start another search.
    emit searchEnded();
}

void SatelliteEditSearchAdvanced::OnGPDataChanged()
{
    if (IsSearching())
        gpChangePending_ = true;
    else
        SatelliteEditSearch::OnGPDataChanged();
}

void SatelliteEditSearchAdvanced::LayOut()
{
    // A layout can be asked for before the constructor has made the controls used below.
    if (!IsInitialised() || !choice_)
        return;
    const int m = kMargin;
    const int w = std::max(40, width() - 2 * m);
    const int choiceHeight = choice_->sizeHint().height();
    choice_->setGeometry(m, m, w, choiceHeight);
    const QSize button = SearchButton()->sizeHint();
    const int fieldTop = m + choiceHeight + m;
    const int fieldHeight = std::max(ExpressionField()->sizeHint().height(), button.height());
    SearchButton()->setGeometry(m, fieldTop, button.width(), fieldHeight);
    const int fieldLeft = m + button.width() + m;
    ExpressionField()->setGeometry(fieldLeft, fieldTop, std::max(20, width() - m - fieldLeft), fieldHeight);
    int listTop = fieldTop + fieldHeight + m;
    if (progress_->isVisible() || cancel_->isVisible() || IsSearching()) {
        const QSize cancel = cancel_->sizeHint();
        cancel_->setGeometry(width() - m - cancel.width(), listTop, cancel.width(), fieldHeight);
        // Three margins are taken off: left, between the two, and right. At width 300 with a
        // Cancel of 80, the bar is 300 - 18 - 80 = 202 wide and ends at 208, and Cancel starts at
        // 214.
        progress_->setGeometry(m, listTop, std::max(20, width() - 3 * m - cancel.width()), fieldHeight);
    }
    // The progress line's height is left free even while it is hidden, so the list does not jump
    // when it appears.
    listTop += fieldHeight + m;
    List()->setGeometry(m, listTop, w, std::max(20, height() - m - listTop));
}
