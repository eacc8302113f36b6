// The kernel pool: text-kernel parsing, the variable table and bodvar_c.
#include "internal.hpp"
#include "spice.h"

#include <cstring>
#include <functional>
#include <map>

namespace skyvane::spice::detail {
namespace {

// Turns text kernels into named lists of numbers or strings and serves them to the other routines.
// Lexer streams tokens into the state machine of parseTextKernel, which builds a list of
// assignments without touching the table; poolApply then merges that list in order. Lookups return
// pointers into the one process-wide table, so callers hold the state lock for as long as they use
// them. The generation rises with every clear and every apply, which marks anything derived from
// older contents as stale.
struct Pool {
    std::map<std::string, PoolValue, std::less<>> vars;
    std::uint64_t generation = 1;
};

Pool& pool()
{
    static Pool p;
    return p;
}

// The message in parseTextKernel repeats this number as text.
constexpr size_t kMaxNameLength = 32;

// End is only the default of a fresh Token; the lexer sets another kind before it hands a token
// on.
enum class Tok { Name, Eq, PlusEq, LParen, RParen, Number, String, Date, End };

// The number is set for Number and Date tokens; text holds the spelling of a word or the unquoted
// content of a string, and stays empty for punctuation.
struct Token {
    Tok kind = Tok::End;
    std::string text;
    double number = 0;
    int line = 0;
};

using TokenSink = std::function<bool(Token&&)>;

// Splits the data sections of a text kernel into tokens, handing each to a sink as it
// is read (so memory grows with the values, not with the tokens); comment sections are
// skipped.
class Lexer {
public:
    // Neither the text nor the path is copied, so both must outlive the lexer.
    Lexer(std::string_view text, const std::string& path) : text_(text), path_(path) {}

    // Returns false when a line is malformed or when the sink refuses a token; the side that
    // stopped has already signalled the error.
    bool run(const TokenSink& out)
    {
        // Starts false, so everything before the first \begindata is comment.
        bool data = false;
        size_t pos = 0;
        int line = 0;
        while (pos < text_.size()) {
            size_t end = text_.find('\n', pos);
            // A last line without a newline ends at the text's end; pos then becomes size + 1 and
            // the loop stops.
            if (end == std::string_view::npos) end = text_.size();
            std::string_view l = text_.substr(pos, end - pos);
            pos = end + 1;
            ++line;
            // Without this the carriage return would be rejected as a non-printing character by
            // lexLine.
            if (!l.empty() && l.back() == '\r') l.remove_suffix(1);   // kernels written on PCs
            // A marker counts only when it is alone on its line, and it is tested before lexing
            // because it would otherwise be read as a name.
            const std::string t = upperTrim(l);
            if (t == "\\BEGINDATA") { data = true; continue; }
            if (t == "\\BEGINTEXT") { data = false; continue; }
            if (data && !lexLine(l, line, out))
                return false;
        }
        return true;
    }

private:
    bool fail(int line, const std::string& what)
    {
        signalError("SPICE(BADVARASSIGN)",
                    "Text kernel " + path_ + ", line " + std::to_string(line) + ": " + what);
        return false;
    }

    bool lexLine(std::string_view l, int line, const TokenSink& out)
    {
        // Tabs pass, and so do bytes of 128 and above; other control characters are refused, even
        // inside quoted strings.
        for (char c : l)
            if ((static_cast<unsigned char>(c) < 32 && c != '\t') || static_cast<unsigned char>(c) == 127)
                return fail(line, "non-printing character in a data section");
        size_t i = 0;
        while (i < l.size()) {
            const char c = l[i];
            if (c == ' ' || c == '\t' || c == ',') { ++i; continue; }
            Token t;
            t.line = line;
            if (c == '(') { t.kind = Tok::LParen; ++i; }
            else if (c == ')') { t.kind = Tok::RParen; ++i; }
            else if (c == '=') { t.kind = Tok::Eq; ++i; }
            else if (c == '+' && i + 1 < l.size() && l[i + 1] == '=') { t.kind = Tok::PlusEq; i += 2; }
            else if (c == '\'') {
                // A quote inside a string is written twice.
                ++i;
                bool closed = false;
                while (i < l.size()) {
                    if (l[i] == '\'') {
                        // A doubled quote adds one and goes on: 'it''s' gives it's.
                        if (i + 1 < l.size() && l[i + 1] == '\'') { t.text.push_back('\''); i += 2; continue; }
                        ++i;
                        closed = true;
                        break;
                    }
                    t.text.push_back(l[i++]);
                }
                // Strings are lexed one line at a time, so a string cannot continue on the next
                // line.
                if (!closed) return fail(line, "string value without its closing quote");
                t.kind = Tok::String;
            } else {
                size_t j = i;
                // A word runs up to a separator, a bracket, a quote, '=' or '+=', so A+=1 gives A,
                // += and 1 without any blanks. A plus sign not followed by '=' stays in the word,
                // as in 1.5E+3.
                while (j < l.size() && l[j] != ' ' && l[j] != '\t' && l[j] != ',' && l[j] != '(' &&
                       l[j] != ')' && l[j] != '=' && l[j] != '\'' &&
                       !(l[j] == '+' && j + 1 < l.size() && l[j + 1] == '=' && j > i))
                    ++j;
                t.text.assign(l.substr(i, j - i));
                i = j;
                // The text has at least one character here, since each character that would stop
                // the scan at once was handled by a branch above.
                if (t.text[0] == '@') {
                    if (!parseKernelDate(std::string_view(t.text).substr(1), t.number))
                        return fail(line, "date value '" + t.text + "' could not be read");
                    t.kind = Tok::Date;
                } else if (parseDouble(t.text, t.number)) {
                    t.kind = Tok::Number;
                } else {
                    t.kind = Tok::Name;
                }
            }
            if (!out(std::move(t))) return false;
        }
        return true;
    }

    std::string_view text_;
    const std::string& path_;
};

}  // namespace

// Appends to out as assignments are completed, so after a false return it may hold the ones before
// the error; load then discards them all.
bool parseTextKernel(std::string_view text, const std::string& path, std::vector<Assignment>& out)
{
    // A zero byte marks binary data, which gets its own message instead of a puzzling syntax
    // error. An empty text passes and yields no assignments.
    if (!text.empty() && std::memchr(text.data(), '\0', text.size()) != nullptr) {
        signalError("SPICE(INVALIDFORMAT)", "File " + path + " is neither a text kernel nor a binary kernel of a known kind.");
        return false;
    }
    auto fail = [&](int line, const std::string& what) {
        signalError("SPICE(BADVARASSIGN)", "Text kernel " + path + ", line " + std::to_string(line) + ": " + what);
        return false;
    };
    // Each assignment goes Name, Operator, FirstValue and back to Name, with a detour through List
    // after an opening parenthesis. The state outlasts a line, so a list may span several.
    enum class State { Name, Operator, FirstValue, List } state = State::Name;
    Assignment a;
    int nameLine = 0;
    bool numeric = false;
    auto finish = [&] {
        a.value.isString = !numeric;
        out.push_back(std::move(a));
        // Resets the moved-from object, so no values and no append flag leak into the next
        // assignment.
        a = Assignment();
        state = State::Name;
    };
    auto addValue = [&](const Token& v) {
        const bool isNum = v.kind == Tok::Number || v.kind == Tok::Date;
        if (!isNum && v.kind != Tok::String)
            return fail(v.line, "unexpected '" + v.text + "' in the value of " + a.name);
        // The first value fixes the type, and later ones must agree: ( 1, 'A' ) fails at 'A'.
        // Dates count as numbers.
        const bool first = a.value.numbers.empty() && a.value.strings.empty();
        if (!first && isNum != numeric)
            return fail(v.line, "variable " + a.name + " mixes numbers and strings");
        numeric = isNum;
        if (isNum) a.value.numbers.push_back(v.number);
        else a.value.strings.push_back(v.text);
        return true;
    };
    const bool lexed = Lexer(text, path).run([&](Token&& t) {
        switch (state) {
        case State::Name:
            if (t.kind != Tok::Name)
                return fail(t.line, "expected a variable name, found '" + t.text + "'");
            if (t.text.size() > kMaxNameLength)
                return fail(t.line, "variable name '" + t.text + "' is longer than 32 characters");
            a.name = std::move(t.text);
            nameLine = t.line;
            state = State::Operator;
            return true;
        case State::Operator:
            if (t.kind != Tok::Eq && t.kind != Tok::PlusEq)
                return fail(nameLine, "expected '=' or '+=' after " + a.name);
            a.append = t.kind == Tok::PlusEq;
            state = State::FirstValue;
            return true;
        case State::FirstValue:
            if (t.kind == Tok::LParen) {
                state = State::List;
                return true;
            }
            // Without parentheses an assignment takes exactly one value: in A = 1 2 the 2 arrives
            // where a name is expected and fails.
            if (!addValue(t)) return false;
            finish();
            return true;
        case State::List:
            if (t.kind == Tok::RParen) {
                if (a.value.numbers.empty() && a.value.strings.empty())
                    return fail(nameLine, "variable " + a.name + " has no values");
                finish();
                return true;
            }
            return addValue(t);
        }
        return false;
    });
    if (!lexed)
        return false;
    // The text may end only between assignments; the other states mean one was cut off, reported
    // at the line of its name.
    switch (state) {
    case State::Name: return true;
    case State::Operator: return fail(nameLine, "expected '=' or '+=' after " + a.name);
    case State::FirstValue: return fail(nameLine, "no value for " + a.name);
    case State::List: return fail(nameLine, "value list of " + a.name + " has no closing parenthesis");
    }
    return false;
}

// Returns null for an unknown name. The pointer lasts until the variable is erased by poolClear,
// and its contents change when a later apply touches it.
const PoolValue* poolFind(std::string_view name)
{
    const Pool& p = pool();
    auto it = p.vars.find(name);
    return it == p.vars.end() ? nullptr : &it->second;
}

std::uint64_t poolGeneration() { return pool().generation; }

void poolClear()
{
    Pool& p = pool();
    p.vars.clear();
    ++p.generation;
}

// Order matters: A = 1 followed by A += 2 leaves 1, 2, while the reverse leaves only 1. Appending
// to an unknown name creates it.
void poolApply(const std::vector<Assignment>& assignments)
{
    Pool& p = pool();
    for (const Assignment& a : assignments) {
        auto it = p.vars.find(a.name);
        if (!a.append || it == p.vars.end() || it->second.isString != a.value.isString) {
            p.vars[a.name] = a.value;   // an append of the other type replaces, as a fresh assignment
            continue;
        }
        // Both sides have the same type here, so one of the two inserts adds nothing.
        PoolValue& v = it->second;
        v.numbers.insert(v.numbers.end(), a.value.numbers.begin(), a.value.numbers.end());
        v.strings.insert(v.strings.end(), a.value.strings.begin(), a.value.strings.end());
    }
    ++p.generation;
}

// Signals an error and returns null unless the variable exists and is numeric; routine only names
// the caller in the message. The result points into the pool and is not a copy.
const std::vector<double>* poolNumbers(const std::string& name, const char* routine)
{
    const PoolValue* v = poolFind(name);
    if (v == nullptr || v->isString || v->numbers.empty()) {
        signalError("SPICE(KERNELVARNOTFOUND)",
                    std::string(routine) + ": the variable " + name +
                        (v == nullptr ? " could not be found in the kernel pool." : " in the kernel pool is not numeric."));
        return nullptr;
    }
    return &v->numbers;
}

}  // namespace skyvane::spice::detail

using namespace skyvane::spice::detail;

extern "C" void bodvar_c(SpiceInt body, ConstSpiceChar* item, SpiceInt* dim, SpiceDouble* values)
{
    // Held to the end because v points into the pool until the values are copied out.
    StateLock lock(stateMutex());
    if (returnOnEntry() || !checkString(item, "item", "bodvar_c"))
        return;
    if (dim == nullptr || values == nullptr) {
        signalError("SPICE(NULLPOINTER)", "An output pointer of bodvar_c is null.");
        return;
    }
    const std::string it = upperTrim(item);
    // Body 399 with item RADII looks up BODY399_RADII.
    const std::string name = "BODY" + std::to_string(body) + "_" + it;
    const std::vector<double>* v = poolNumbers(name, "bodvar_c");
    if (v == nullptr)
        return;
    // The routine has no output size, so the sizes it may write are fixed here: the
    // items whose size is defined must have exactly that many values.
    size_t expected = 0;
    if (it == "RADII" || it == "POLE_RA" || it == "POLE_DEC" || it == "PM")
        expected = 3;
    // POLE_RA with 2 values is refused, as is another item with 101; for such other items the
    // caller needs room for up to 100 doubles. Both outputs are written only after this check, so
    // a failed call leaves them untouched.
    if ((expected != 0 && v->size() != expected) || v->size() > 100) {
        signalError("SPICE(BADVARIABLESIZE)",
                    "bodvar_c: the variable " + name + " has " + std::to_string(v->size()) + " values; " +
                        (expected ? std::to_string(expected) : std::string("at most 100")) + " expected.");
        return;
    }
    *dim = static_cast<SpiceInt>(v->size());
    std::memcpy(values, v->data(), v->size() * sizeof(double));
}
