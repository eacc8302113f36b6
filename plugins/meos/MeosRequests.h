#pragma once
// The JSON-RPC 2.0 requests of the MEOS command channel, as compact JSON:
//   {"id":"7","jsonrpc":"2.0","method":"command.<name>","params":{...}}
// with the parameters in ascending order of their names, numbers as "%f"
// and text as UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct JSON_RPC_Parameter {
    std::string name;
    std::variant<std::string, double> value;
};

class JSON_RPC_ParameterList {
public:
    JSON_RPC_ParameterList& Add(std::string name, std::string text)
    {
        items_.push_back({std::move(name), std::move(text)});
        return *this;
    }
    JSON_RPC_ParameterList& Add(std::string name, double number)
    {
        items_.push_back({std::move(name), number});
        return *this;
    }
    const std::vector<JSON_RPC_Parameter>& Items() const { return items_; }

private:
    std::vector<JSON_RPC_Parameter> items_;
};

// Increments `counter` and returns the request numbered with it; nothing
// (and the counter unchanged) when a number is not finite.
std::optional<std::string> BuildJsonRpcRequest(std::uint32_t& counter, std::string_view method,
                                               const JSON_RPC_ParameterList& parameters);
