/*
 * Builds the text of one numbered command request. It first checks the parameters and sorts
 * pointers to them, then writes the params object and wraps it in the envelope, leaving the
 * caller's list in its own order.
 */
#include "plugins/meos/MeosRequests.h"

#include "plugins/common/JsonWriter.h"

#include <algorithm>
#include <cmath>

std::optional<std::string> BuildJsonRpcRequest(std::uint32_t& counter, std::string_view method,
                                               const JSON_RPC_ParameterList& parameters)
{
    std::vector<const JSON_RPC_Parameter*> sorted;
    for (const JSON_RPC_Parameter& parameter : parameters.Items()) {
        // JSON has no form for NaN or infinity. The test comes before the counter moves, so a
        // rejected request uses up no number.
        if (const double* number = std::get_if<double>(&parameter.value); number && !std::isfinite(*number))
            return std::nullopt;
        sorted.push_back(&parameter);
    }
    // The stable sort keeps parameters of equal name in the order they were added.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const JSON_RPC_Parameter* a, const JSON_RPC_Parameter* b) { return a->name < b->name; });
    JsonObjectWriter params;
    for (const JSON_RPC_Parameter* parameter : sorted) {
        if (const double* number = std::get_if<double>(&parameter->value))
            params.AddNumber(parameter->name, *number);
        else
            params.AddString(parameter->name, std::get<std::string>(parameter->value));
    }
    // Counted up before use: a counter of 6 gives id "7", and 4294967295 wraps to "0".
    ++counter;
    JsonObjectWriter request;
    request.AddString("id", std::to_string(counter));
    request.AddString("jsonrpc", "2.0");
    request.AddString("method", "command." + std::string(method));
    request.AddObject("params", params);
    return request.Text();
}
