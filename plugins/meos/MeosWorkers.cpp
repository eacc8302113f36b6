#include "plugins/meos/MeosWorkers.h"

#include "plugins/meos/MeosJson.h"
#include "plugins/meos/ServerSentEventBuffer.h"
#include "plugins/meos/TelemetryRecorder.h"

#include "plugins/common/PluginClock.h"

#include <vector>

namespace {

constexpr std::chrono::milliseconds kMeosPause{5000};
const char kFormContentType[] = "Content-Type: application/x-www-form-urlencoded";

} // namespace

std::optional<std::string> CheckMeosCommandReply(const std::string& reply)
{
    if (reply.empty())
        return std::nullopt;
    const std::optional<nlohmann::json> parsed = ParseMeosJson(reply);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const auto message = parsed->find("message");
    if (message == parsed->end() || !message->is_string() || !parsed->contains("error"))
        return std::nullopt;
    return message->get<std::string>();
}

std::string MeosCommandErrorText(const std::string& request, const std::string& message)
{
    return "MEOS module command error: " + request + ": " + message;
}

void MeosCommandThread(std::shared_ptr<WriteInfo> context)
{
    MeosSessionPtr session;
    const std::vector<std::string> headers{kFormContentType};
    while (context->WaitForCommandOrStop() == WriteInfo::Wake::Command) {
        WriteCommand command;
        while (context->commands.Pop(command)) {
            // After a stop, commands still go out while the open connection works.
            if (!context->StopSet() && !session)
                session = OpenMeosSession(context->Connection());
            std::string reply;
            if (session &&
                SendMeosHttpRequest(*session, "POST", command.path, headers, command.request, *context, reply)) {
                if (const std::optional<std::string> message = CheckMeosCommandReply(reply)) {
                    const std::string text = MeosCommandErrorText(command.request, *message);
                    context->WithOwner([&](MeosOwner& owner) { owner.ReportError(text); });
                }
                continue;
            }
            // Not sent: this command is dropped, the connection closed.
            session.reset();
            context->WaitStop(PluginTimerPeriod(kMeosPause));
        }
    }
}

std::string MeosTelemetryPath(const std::string& resumeTimestamp)
{
    std::string path = "/telemetry/json";
    if (!resumeTimestamp.empty())
        path += "?timestamp=" + resumeTimestamp;
    return path;
}

MeosStreamOutcome ReadMeosTelemetryStream(MeosSession& session, ReadInfo& context, std::string& resumeTimestamp)
{
    std::string folder;
    context.WithOwner([&](MeosOwner& owner) { folder = owner.GetLogFolder(); });
    TelemetryRecorder recorder(context, folder);
    ServerSentEventBuffer events;

    const auto sink = [&](std::string_view chunk) {
        const bool taken = events.Append(chunk);
        // The owner's folder of the moment. A stream whose object has gone
        // (restart, destruction) keeps the last one rather than writing the
        // rest of its records into the process's current directory.
        context.WithOwner([&](MeosOwner& owner) { folder = owner.GetLogFolder(); });
        while (events.NextEvent()) {
            recorder.HandleEvent(events.Type(), events.Data(), folder, resumeTimestamp);
            events.ClearEvent();
        }
        // A line or an event past the bound ends the stream.
        return taken && !events.Overflowed();
    };
    const MeosRequest request{"GET", MeosTelemetryPath(resumeTimestamp),
                              {"Accept: text/event-stream", kFormContentType}, std::string(), true};
    MeosStreamOutcome outcome;
    outcome.end = RunMeosRequest(session, request, context, sink, outcome.bodyBytes);
    return outcome;
}

void MeosTelemetryThread(std::shared_ptr<ReadInfo> context)
{
    std::string resumeTimestamp; // lives as long as the thread
    while (!context->StopSet()) {
        MeosSessionPtr session = OpenMeosSession(context->Connection());
        if (!session) {
            if (context->WaitStop(PluginTimerPeriod(kMeosPause)))
                break;
            continue;
        }
        const MeosStreamOutcome outcome = ReadMeosTelemetryStream(*session, *context, resumeTimestamp);
        session.reset();
        // A unit that refuses or answers nothing is not hammered with requests.
        const bool atOnce = outcome.bodyBytes > 0 || outcome.end == MeosTransferEnd::Silent;
        if (!atOnce && context->WaitStop(PluginTimerPeriod(kMeosPause)))
            break;
    }
}
