#pragma once
// A compact JSON object writer for the network plug-ins' requests: members in
// insertion order, no blanks, numbers as "%f" and integers as "%d" in the C
// locale, strings escaped as RFC 8259 asks (text is UTF-8 and passes through).

#include <string>
#include <string_view>

class JsonObjectWriter {
public:
    JsonObjectWriter& AddString(std::string_view name, std::string_view value);
    // "%f": six decimals. A non-finite value is refused (false, nothing added):
    // JSON has no form for it.
    bool AddNumber(std::string_view name, double value);
    JsonObjectWriter& AddInteger(std::string_view name, long long value);
    JsonObjectWriter& AddBool(std::string_view name, bool value);
    JsonObjectWriter& AddNull(std::string_view name);
    JsonObjectWriter& AddObject(std::string_view name, const JsonObjectWriter& value);

    // The object's text, "{}" when empty.
    std::string Text() const { return "{" + members_ + "}"; }
    bool Empty() const { return members_.empty(); }

private:
    void AddName(std::string_view name);
    std::string members_;
};

// A JSON string literal with its quotes.
std::string JsonQuote(std::string_view text);
