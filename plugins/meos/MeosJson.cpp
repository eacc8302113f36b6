/*
 * Turns JSON text into a document tree through the library's event interface, so that the code can
 * decide how each number is stored. The parser calls the builder for each value, key and bracket;
 * the builder hangs the value on the innermost open container, or makes it the root when none is
 * open. An event that returns false ends the parse, and the caller then gets nothing rather than a
 * partial tree.
 */
#include "plugins/meos/MeosJson.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using json = nlohmann::json;

// Builds the document like the library's own reader, except for numbers.
class DocumentBuilder {
public:
    explicit DocumentBuilder(json& root) : root_(root) {}

    bool null() { return Add(json(nullptr)) != nullptr; }
    bool boolean(bool value) { return Add(json(value)) != nullptr; }
    // The parser reports negative integers here: -2147483648 stays a number, -2147483649 becomes
    // the string "-2147483649".
    bool number_integer(json::number_integer_t value)
    {
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            return Add(json(std::to_string(value))) != nullptr;
        return Add(json(value)) != nullptr;
    }
    // 2147483647 stays a number and 2147483648 becomes a string. What fits is stored as signed, so
    // integers have one type whatever their sign.
    bool number_unsigned(json::number_unsigned_t value)
    {
        if (value > static_cast<json::number_unsigned_t>(std::numeric_limits<std::int32_t>::max()))
            return Add(json(std::to_string(value))) != nullptr;
        return Add(json(static_cast<json::number_integer_t>(value))) != nullptr;
    }
    // "18446744073709551616" has no point or exponent and is kept as its digits; "1e3" becomes
    // 1000.0.
    bool number_float(json::number_float_t value, const json::string_t& literal)
    {
        // An integer too wide even for 64 bits arrives here as well.
        if (literal.find_first_of(".eE") == json::string_t::npos)
            return Add(json(literal)) != nullptr;
        return Add(json(value)) != nullptr;
    }
    bool string(json::string_t& value) { return Add(json(std::move(value))) != nullptr; }
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t)
    {
        json* made = Add(json::object());
        if (!made)
            return false;
        open_.push_back(made);
        return true;
    }
    bool key(json::string_t& name)
    {
        if (open_.empty() || !open_.back()->is_object())
            return false;
        keyed_ = &(*open_.back())[name]; // a repeated name: the last value wins
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t)
    {
        json* made = Add(json::array());
        if (!made)
            return false;
        open_.push_back(made);
        return true;
    }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    json* Add(json value)
    {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        // The pointers in open_ stay valid because an array grows only while it is the innermost
        // container; a push_back that moves its elements finds no child of it still open.
        json* parent = open_.back();
        if (parent->is_array()) {
            parent->push_back(std::move(value));
            return &parent->back();
        }
        if (!keyed_)
            return nullptr;
        *keyed_ = std::move(value);
        // Clearing keyed_ uses up the key, so each object value needs a key event of its own.
        return std::exchange(keyed_, nullptr);
    }
    bool Close()
    {
        if (open_.empty())
            return false;
        open_.pop_back();
        return true;
    }

    json& root_;
    std::vector<json*> open_;
    json* keyed_ = nullptr;
};

} // namespace

std::optional<nlohmann::json> ParseMeosJson(std::string_view text)
{
    try {
        json root;
        DocumentBuilder builder(root);
        // The last two arguments demand that nothing follows the value and treat comments as
        // errors.
        if (!json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true, false))
            return std::nullopt;
        return root;
    } catch (...) {
        // Out of memory or a reader fault: the text is simply not taken.
        return std::nullopt;
    }
}

std::string MeosValueText(const nlohmann::json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    // Invalid UTF-8 inside a nested string is replaced instead of making dump throw.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}
