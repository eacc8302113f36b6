#pragma once
// A JSON text's raw NUL bytes, which no JSON reader takes: one rule for every
// reader of JSON from outside (the element-set files and downloads, the
// space-weather products), so that a record holding a NUL is refused whole
// and the others are read.
//
// In a string a NUL is written "\u0000" (a backslash before it escapes
// nothing: both are the NUL), so that the reader decodes it into the value
// and names the member. Elsewhere it is dropped, so that the text around it
// reads as it would without it ("91<NUL>02" as 9102, a number that is never
// used, where a blank would leave no JSON), and noted for the value it stands
// in: the n-th object or array begun directly inside the root, or outside
// every such value.

#include <set>
#include <string>
#include <string_view>

struct JsonRawNuls {
    std::string text; // the text so written; empty when it holds no NUL
    // The values directly inside the root (0-based, among its objects and
    // arrays) that held a NUL outside their strings.
    std::set<size_t> values;
    bool outsideValues = false;
};

JsonRawNuls EscapeJsonRawNuls(std::string_view text);

// The text as the JSON reader takes it: the escaped one, or the text itself
// when it held no NUL.
inline std::string_view JsonTextOf(std::string_view text, const JsonRawNuls& nuls)
{
    return nuls.text.empty() ? text : std::string_view(nuls.text);
}
