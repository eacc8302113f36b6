#include "app/timesync/ChronolinkClient.h"

#include "app/timesync/ChronolinkLauncher.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/core/TextEncoding.h"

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

bool ChronolinkClient::ConnectChronolink()
{
    if (IsChronolinkConnected())
        return true;
    if (connecting_ || closing_)
        return false;
    if (proxy_)
        ForgetHelper(proxy_.Get());
    // A helper released moments ago is still there to take back.
    if (lingering_ && lingering_->IsConnected()) {
        lingerTimer_.stop();
        proxy_ = std::move(lingering_);
        return AdviseSink();
    }
    if (!CreateChronolinkServer(!StartsWithoutAuthentication()) || !proxy_)
        return false;
    return AdviseSink();
}

bool ChronolinkClient::CreateChronolinkServer(bool elevated)
{
    // A helper that is not there is named, not reported as a start code.
    const std::string server = ChronolinkServerPath(profile_);
    if (!IsExecutableFile(server)) {
        ReportWarning(FormatStringId(IDS_TIME_SERVER_MISSING, server.c_str()));
        return false;
    }
    ChronolinkLaunch launch;
    launch.argv = ChronolinkCommand(elevated, ChronolinkLauncherPath(), server);
    launch.helloTimeout = options_.helloTimeout;

    // The start waits for the hello, perhaps behind an authentication
    // prompt: the window keeps painting meanwhile, but takes no input.
    connecting_ = true;
    HRESULT hr = E_FAIL;
    ComPtr<SynchProxy> started;
    QEventLoop loop;
    std::thread starter;
    try {
        starter = std::thread([&] {
            hr = SynchProxy::Start(launch, started);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        connecting_ = false;
        ReportStartFailure(CO_E_SERVER_EXEC_FAILURE);
        return false;
    }
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    starter.join();
    connecting_ = false;

    if (SUCCEEDED(hr) && started) {
        started->SetCallTimeout(options_.answerBound);
        proxy_ = std::move(started);
        return true;
    }
    if (hr != kSynchLaunchCancelled)
        ReportStartFailure(hr);
    return false;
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

void ChronolinkClient::SynchronizeTime(const std::string& server, bool setClock)
{
    if (closing_)
        return;
    if (!IsChronolinkConnected())
        ConnectChronolink();
    if (!IsChronolinkConnected())
        return;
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
}

bool ChronolinkClient::IsSyncRunning() const
{
    if (idleHeldForClose_)
        return false;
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
