/*
 * Copies the text in one pass, tracking strings and bracket depth, so that each raw NUL is escaped
 * or dropped according to where it stands.
 */
#include "model/core/JsonNuls.h"

JsonRawNuls EscapeJsonRawNuls(std::string_view text)
{
    JsonRawNuls nuls;
    if (text.find('\0') == std::string_view::npos)
        return nuls;
    std::string& out = nuls.text;
    out.reserve(text.size() + 16);
    bool inString = false;
    int depth = 0;
    size_t values = 0; // objects and arrays begun directly inside the root
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0' && inString) {
            out += "\\u0000";
        } else if (c == '\0') {
            // A NUL inside the second object of [{},{}] finds depth 2 and values 2, so index 1 is
            // noted.
            if (depth >= 2 && values > 0)
                nuls.values.insert(values - 1);
            else
                nuls.outsideValues = true;
        } else if (inString && c == '\\' && i + 1 < text.size()) {
            // Both characters are consumed together, so an escaped quote does not end the string.
            out += text[i + 1] == '\0' ? std::string_view("\\u0000") : text.substr(i, 2);
            ++i;
        } else {
            out += c;
            if (inString) {
                inString = c != '"';
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                // Only a bracket opened at depth 1 counts; deeper ones belong to the value already
                // open.
                if (depth++ == 1)
                    ++values;
            } else if (c == '}' || c == ']') {
                --depth;
            }
        }
    }
    return nuls;
}
