#pragma once
// The MEOS plug-in's two worker threads. Each runs on its own context until
// the context's stop event, and reaches the plug-in object only through the
// context's owner (MeosContexts.h). Qt-free.

#include "plugins/meos/MeosContexts.h"
#include "plugins/meos/MeosHttp.h"

#include <memory>
#include <optional>
#include <string>

// Sends the queued commands one by one, in queue order, on a kept
// connection. A command that cannot be sent is dropped and the thread pauses
// 5 s (or until stopped); an error reply of the unit is reported as an error.
void MeosCommandThread(std::shared_ptr<WriteInfo> context);

// Keeps the telemetry stream open, resuming after a break from the last
// timestamp seen. A stream that brought data (or ended after the silence)
// is reopened at once; one that brought nothing is retried after 5 s.
void MeosTelemetryThread(std::shared_ptr<ReadInfo> context);

// How one stream ended, for the thread's retry rule.
struct MeosStreamOutcome {
    MeosTransferEnd end = MeosTransferEnd::Failed;
    std::size_t bodyBytes = 0;
};

// One stream from request to end: "/telemetry/json", "?timestamp=" and the
// resume timestamp when there is one.
MeosStreamOutcome ReadMeosTelemetryStream(MeosSession& session, ReadInfo& context, std::string& resumeTimestamp);

// The path of the next stream.
std::string MeosTelemetryPath(const std::string& resumeTimestamp);

// The message of an error reply: a JSON object with a string "message" and
// an "error" member; nothing for any other reply.
std::optional<std::string> CheckMeosCommandReply(const std::string& reply);

// "MEOS module command error: <request>: <message>"
std::string MeosCommandErrorText(const std::string& request, const std::string& message);
