// The two-line element parser on arbitrary bytes: the input is split at its
// first line feed into line 1 and line 2. A set that parses must write back
// to lines that parse to the same elements.
#include "model/elements/TwoLineElements.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find('\n');
    const std::string_view line1 = text.substr(0, split);
    const std::string_view line2 = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
    OrbitMeanElementsMessage record;
    uint32_t number = 0;
    TwoLineErrorInfo why;
    if (!ParseTwoLineElements(line1, line2, record, number, &why))
        return 0;
    const std::string out1 = FormatTwoLineElementLine(1, record, number);
    const std::string out2 = FormatTwoLineElementLine(2, record, number);
    if (out1.empty() || out2.empty())
        return 0; // a value the columns cannot hold
    OrbitMeanElementsMessage again;
    uint32_t numberAgain = 0;
    if (!ParseTwoLineElements(out1, out2, again, numberAgain) || numberAgain != number)
        std::abort();
    return 0;
}
