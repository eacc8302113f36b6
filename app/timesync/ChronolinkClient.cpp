#include "app/timesync/ChronolinkClient.h"

#include "app/timesync/ChronolinkLauncher.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/core/TextEncoding.h"
#include "ui/CommandState.h"

#include <QEventLoop>
#include <QIcon>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <system_error>

namespace {

void ReportStartFailure(HRESULT hr)
{
    ReportWarning(FormatStringId(IDS_TIME_SERVER_START_FAILED, static_cast<unsigned>(hr)));
}

}  // namespace

ChronolinkClient::ChronolinkClient(ProfileStore& profile, ChronolinkClientOptions options, QObject* parent)
    : QObject(parent), profile_(profile), options_(std::move(options)), relay_(MakeChronolinkSinkRelay(&sink_))
{
    lingerTimer_.setSingleShot(true);
    connect(&lingerTimer_, &QTimer::timeout, this, &ChronolinkClient::CloseLingering);
}

ChronolinkClient::~ChronolinkClient()
{
    closing_ = true;
    // The answer bound ends a running call; its events are dropped with us.
    if (worker_.joinable())
        worker_.join();
    // A start under way ends within the hello time-out; a helper it
    // brought is closed like the others.
    if (starter_.joinable())
        starter_.join();
    if (started_ && started_->proxy && !proxy_)
        proxy_ = std::move(started_->proxy);
    started_.reset();
    UnadviseSink();
    lingerTimer_.stop();
    for (ComPtr<SynchProxy>* held : {&proxy_, &lingering_}) {
        if (*held) {
            (*held)->CloseInput();
            ReleaseOffThread(std::move(*held));
        }
    }
    // Every proxy (and with it every reader thread that may call the relay)
    // is gone before the sink is.
    for (Releaser& releaser : releasers_)
        releaser.thread.join();
}

void ChronolinkClient::SetResultsReceiver(ChronolinkResults* receiver, QObject* receiverObject)
{
    sink_.SetReceiver(receiver, receiverObject);
}

bool ChronolinkClient::IsChronolinkConnected() const { return proxy_ && proxy_->IsConnected(); }

void ChronolinkClient::ConnectChronolink(ConnectDone done)
{
    const auto tell = [&done](bool connected) {
        if (done)
            done(connected);
    };
    if (IsChronolinkConnected())
        return tell(true);
    if (closing_)
        return tell(false);
    if (connecting_) {
        connectWaiters_.push_back(std::move(done));
        return;
    }
    if (proxy_)
        ForgetHelper(proxy_.Get());
    // A helper released moments ago is still there to take back.
    if (lingering_ && lingering_->IsConnected()) {
        lingerTimer_.stop();
        proxy_ = std::move(lingering_);
        NotifyCommandStateChanged();
        return tell(AdviseSink());
    }
    connectWaiters_.push_back(std::move(done));
    CreateChronolinkServer(!StartsWithoutAuthentication());
}

void ChronolinkClient::CreateChronolinkServer(bool elevated)
{
    // A helper that is not there is named, not reported as a start code.
    const std::string server = ChronolinkServerPath(profile_);
    if (!IsExecutableFile(server)) {
        ReportWarning(FormatStringId(IDS_TIME_SERVER_MISSING, server.c_str()));
        FinishConnect(false);
        return;
    }
    ChronolinkLaunch launch;
    launch.argv = ChronolinkCommand(elevated, ChronolinkLauncherPath(), server);
    launch.helloTimeout = options_.helloTimeout;

    // The start waits for the hello, perhaps behind an authentication
    // prompt: on a thread of its own, handing the outcome back queued.
    connecting_ = true;
    auto outcome = std::make_shared<StartOutcome>();
    started_ = outcome;
    try {
        starter_ = std::thread([this, launch = std::move(launch), outcome] {
            outcome->hr = SynchProxy::Start(launch, outcome->proxy);
            QMetaObject::invokeMethod(this, &ChronolinkClient::OnStarted, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        started_.reset();
        connecting_ = false;
        ReportStartFailure(CO_E_SERVER_EXEC_FAILURE);
        FinishConnect(false);
    }
}

void ChronolinkClient::OnStarted()
{
    if (starter_.joinable())
        starter_.join();  // it has handed its outcome over: it is ending
    const std::shared_ptr<StartOutcome> outcome = std::move(started_);
    connecting_ = false;
    if (!outcome) {
        FinishConnect(false);
        return;
    }
    if (SUCCEEDED(outcome->hr) && outcome->proxy) {
        outcome->proxy->SetCallTimeout(options_.answerBound);
        proxy_ = std::move(outcome->proxy);
        FinishConnect(AdviseSink());
        return;
    }
    if (outcome->hr != kSynchLaunchCancelled)
        ReportStartFailure(outcome->hr);
    FinishConnect(false);
}

void ChronolinkClient::FinishConnect(bool connected)
{
    // The time commands' shield shows while no helper is connected.
    NotifyCommandStateChanged();
    // A waiter may ask for the next start: the list is taken first.
    std::vector<ConnectDone> waiters;
    waiters.swap(connectWaiters_);
    for (ConnectDone& done : waiters)
        if (done)
            done(connected);
}

bool ChronolinkClient::AdviseSink()
{
    ComPtr<IConnectionPoint> point;
    if (FAILED(proxy_->FindConnectionPoint(DIID__ISynchEvents, point.Put())) || !point)
        return false;
    DWORD cookie = 0;
    if (FAILED(point->Advise(relay_.Get(), &cookie)))
        return false;
    cookie_ = cookie;
    return true;
}

void ChronolinkClient::UnadviseSink()
{
    if (proxy_ && cookie_ != 0) {
        ComPtr<IConnectionPoint> point;
        if (SUCCEEDED(proxy_->FindConnectionPoint(DIID__ISynchEvents, point.Put())) && point)
            point->Unadvise(cookie_);
    }
    cookie_ = 0;
}

void ChronolinkClient::SynchronizeTime(const std::string& server, bool setClock, ConnectDone started)
{
    const auto tell = [&started](bool connected) {
        if (started)
            started(connected);
    };
    if (closing_)
        return tell(IsChronolinkConnected());
    if (IsChronolinkConnected()) {
        StartExchange(server, setClock);
        return tell(true);
    }
    // A request while the helper starts is dropped, as one while an
    // exchange runs.
    if (connecting_)
        return tell(false);
    exchangeAwaitsStart_ = true;
    ConnectChronolink([this, server, setClock, started = std::move(started)](bool) {
        exchangeAwaitsStart_ = false;
        const bool connected = IsChronolinkConnected();
        if (connected && !closing_)
            StartExchange(server, setClock);
        if (started)
            started(connected);
    });
}

void ChronolinkClient::StartExchange(const std::string& server, bool setClock)
{
    if (!idle_.try_acquire())
        return;  // one exchange at a time; this request is dropped
    if (worker_.joinable())
        worker_.join();  // it has given the slot back: it is ending
    try {
        worker_ = std::thread(&ChronolinkClient::ChronolinkSyncThread, this, Request{server, setClock, proxy_});
    } catch (const std::system_error&) {
        idle_.release();
    }
}

void ChronolinkClient::ChronolinkSyncThread(Request request)
{
    const Bstr server(Utf8ToUtf16(request.server));
    const HRESULT hr = request.proxy->Sync(server.Get(), request.setClock ? 1 : 0);
    if (hr == kSynchServerUnavailable || hr == kSynchCallTimedOut) {
        // A stuck helper is reported like a vanished one.
        ReportStartFailure(kSynchServerUnavailable);
        SynchProxy* lost = request.proxy.Get();
        QMetaObject::invokeMethod(this, [this, lost] { ForgetHelper(lost); }, Qt::QueuedConnection);
    }
    request.proxy.Reset();
    idle_.release();
    QMetaObject::invokeMethod(this, [this] { emit SyncEnded(); }, Qt::QueuedConnection);
}

void ChronolinkClient::ForgetHelper(SynchProxy* lost)
{
    if (!proxy_ || proxy_.Get() != lost)
        return;  // already replaced
    UnadviseSink();
    ReleaseOffThread(std::move(proxy_));
    NotifyCommandStateChanged();
}

bool ChronolinkClient::IsSyncRunning() const
{
    if (idleHeldForClose_)
        return false;
    if (exchangeAwaitsStart_)
        return true;
    if (!idle_.try_acquire())
        return true;
    idle_.release();
    return false;
}

void ChronolinkClient::WaitForSyncEnd()
{
    closing_ = true;
    if (idleHeldForClose_)
        return;
    while (!idle_.try_acquire()) {
        // The worker queues SyncEnded after giving the slot back, so it
        // cannot slip past this loop.
        QEventLoop loop;
        connect(this, &ChronolinkClient::SyncEnded, &loop, &QEventLoop::quit);
        if (idle_.try_acquire())
            break;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    idleHeldForClose_ = true;
    if (worker_.joinable())
        worker_.join();
}

void ChronolinkClient::Disconnect()
{
    UnadviseSink();
    if (!proxy_)
        return;
    if (lingering_) {
        lingering_->CloseInput();
        ReleaseOffThread(std::move(lingering_));
    }
    lingering_ = std::move(proxy_);
    lingerTimer_.start(options_.keepAfterRelease);
    NotifyCommandStateChanged();
}

void ChronolinkClient::CloseLingering()
{
    if (!lingering_)
        return;
    lingering_->CloseInput();
    ReleaseOffThread(std::move(lingering_));
}

void ChronolinkClient::ReleaseOffThread(ComPtr<SynchProxy> proxy)
{
    if (!proxy)
        return;
    // Threads that are done are joined here, so they never pile up.
    std::erase_if(releasers_, [](Releaser& releaser) {
        if (!releaser.done->load())
            return false;
        releaser.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread([released = std::move(proxy), done]() mutable {
            released.Reset();
            done->store(true);
        });
        releasers_.push_back({std::move(thread), std::move(done)});
    } catch (const std::system_error&) {
        // No thread: the reference goes here and now instead.
    }
}

bool ChronolinkClient::StartsWithoutAuthentication() const
{
    return IsProcessElevated(options_.capabilities) || ChronolinkLauncherPath().empty();
}

bool ChronolinkClient::ShowsShield() const { return !IsChronolinkConnected() && !StartsWithoutAuthentication(); }

QIcon ChronolinkClient::ShieldIcon()
{
    // A small shield in the colours that mark commands needing authentication.
    QIcon icon;
    for (const int size : {16, 20, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        QPainterPath shield;
        shield.moveTo(s * 0.5, s * 0.06);
        shield.lineTo(s * 0.88, s * 0.2);
        shield.cubicTo(s * 0.88, s * 0.58, s * 0.72, s * 0.8, s * 0.5, s * 0.95);
        shield.cubicTo(s * 0.28, s * 0.8, s * 0.12, s * 0.58, s * 0.12, s * 0.2);
        shield.closeSubpath();
        painter.setPen(QPen(QColor(40, 60, 110), s / 16.0));
        painter.setBrush(QColor(58, 110, 200));
        painter.drawPath(shield);
        QPainterPath half;
        half.moveTo(s * 0.5, s * 0.06);
        half.lineTo(s * 0.88, s * 0.2);
        half.cubicTo(s * 0.88, s * 0.4, s * 0.84, s * 0.5, s * 0.8, s * 0.5);
        half.lineTo(s * 0.5, s * 0.5);
        half.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(245, 200, 60));
        painter.drawPath(half);
        QPainterPath low;
        low.moveTo(s * 0.5, s * 0.5);
        low.lineTo(s * 0.2, s * 0.5);
        low.cubicTo(s * 0.28, s * 0.72, s * 0.38, s * 0.84, s * 0.5, s * 0.92);
        low.closeSubpath();
        painter.drawPath(low);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
