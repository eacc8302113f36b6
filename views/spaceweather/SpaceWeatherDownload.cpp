/*
 * Fetches one NOAA product over HTTPS and runs such work on a thread of its own. FetchProduct
 * takes a copy of the installed environment, looks up the host in the profile, sends the GET and
 * folds every outcome into a ProductReply, so a caller looks at attempted and ok before the body.
 * ProductDownloadThread hands its cancel flag to the body it runs, and a body that passes the flag
 * on to FetchProduct can be stopped in mid-transfer. Until an environment with a profile is
 * installed, FetchProduct returns an untouched reply.
 */
#include "views/spaceweather/SpaceWeatherDownload.h"

#include "model/acquisition/GPDataReaders.h"
#include "model/core/Numbers.h"
#include "model/core/ProfileStore.h"
#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"

namespace spaceweather {

namespace {

DownloadEnvironmentSlot& Environment()
{
    static DownloadEnvironmentSlot slot;
    return slot;
}

} // namespace

void SetSpaceWeatherEnvironment(SpaceWeatherEnvironment environment)
{
    Environment().Set(std::move(environment));
}

SpaceWeatherEnvironment CurrentSpaceWeatherEnvironment()
{
    return Environment().Current();
}

ProductReply FetchProduct(const char* hostKey, const char* path, const CancelFlag& cancel)
{
    ProductReply reply;
    // A copy, so the whole request uses one profile and one set of options even when another
    // environment is installed meanwhile.
    const SpaceWeatherEnvironment environment = CurrentSpaceWeatherEnvironment();
    if (!environment.profile)
        return reply;
    reply.attempted = true;
    const std::string host = environment.profile->GetString(kProfileSection, hostKey, kDefaultProductsHost);
    reply.source = host + "/" + path;
    HttpOptions options = environment.httpOptions ? environment.httpOptions() : ReadHttpOptions(*environment.profile);
    options.cancel = &cancel;
    HttpSessionPtr session;
    HttpConnectionPtr connection;
    std::string error;
    if (!HttpOpen(host, session, connection, error, 443, true, options)) {
        reply.error = error;
        return reply;
    }
    uint32_t status = 0;
    std::string body;
    const bool sent = HttpRequest(connection.get(), path, body, "Content-Type: application/x-www-form-urlencoded", "",
                                  "GET", error, status, true, false);
    // Closed before the outcome is looked at, so that both failure returns below leave no
    // connection open.
    HttpClose(session, connection);
    if (!sent) {
        reply.error = error;
        return reply;
    }
    if (status != 200) {
        reply.error = StrFormat(LoadStringText(IDS_SPACE_WEATHER_HTTP_STATUS), status);
        return reply;
    }
    reply.ok = true;
    reply.body = std::move(body);
    return reply;
}

void ReportNulNotes(const NulNotes& notes, int recordId, const std::string& source)
{
    for (const NulRefusal& refusal : notes.refused) {
        std::string field = VisibleNulText(refusal.field);
        if (!refusal.value.empty())
            field += " '" + VisibleNulText(refusal.value) + "'";
        ReportWarning(FormatStringId(recordId, VisibleNulText(refusal.record).c_str(), source.c_str(), field.c_str()));
    }
    if (notes.passedOver)
        ReportWarning(FormatStringId(IDS_SPACE_WEATHER_NUL_PASSED_OVER, source.c_str()));
}

bool ProductDownloadThread::Start(std::function<void(const CancelFlag& cancel)> body)
{
    if (running_.load() || cancel_.IsCancelled())
        return false;
    // The last thread has finished its work: joining returns at once.
    if (thread_.joinable())
        thread_.join();
    // Set before the thread exists: stored afterwards, it could overwrite the false of a body that
    // had already ended, and every later Start would be refused.
    running_.store(true);
    thread_ = std::jthread([this, body = std::move(body)] {
        body(cancel_);
        running_.store(false);
    });
    return true;
}

void ProductDownloadThread::Stop()
{
    // The flag is not reset here, which is why Start refuses from now on.
    cancel_.Cancel();
    if (thread_.joinable())
        thread_.join();
}

} // namespace spaceweather
