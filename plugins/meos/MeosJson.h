#pragma once
// Reading the MEOS unit's JSON (telemetry records and command replies).
// An integer literal that does not fit 32 bits is kept as its digit string,
// so that nanosecond timestamps sent as numbers keep every digit; a literal
// with a fraction or an exponent is a floating-point number. Text must be
// UTF-8 (peer text is converted before it gets here).

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// The value, or nothing when the text is not one well-formed JSON value.
std::optional<nlohmann::json> ParseMeosJson(std::string_view text);

// The text of a value as the CSV files take it: a string as its characters,
// any other value as its compact JSON text.
std::string MeosValueText(const nlohmann::json& value);
