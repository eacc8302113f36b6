// The shapefile reader on arbitrary bytes, appended twice to one object: what
// a file adds is empty or ends with a part separator, and a second read adds
// exactly what the first did. The first byte chooses whether the header's
// length is set to the input's size, so that most inputs reach the records.
#include "views/graphics/reference/GISShapeFile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool patchLength = (data[0] & 1) == 0;
    // An exact copy, so that a read past the end is caught.
    std::vector<unsigned char> file(data + 1, data + size);
    if (patchLength && file.size() >= 28) {
        const uint32_t words = static_cast<uint32_t>(file.size() / 2);
        for (int i = 0; i < 4; ++i)
            file[24 + i] = static_cast<unsigned char>(words >> (24 - 8 * i));
    }
    GISShapeFile shapes;
    const bool first = shapes.ReadShapeBuffer(file.data(), file.size());
    const size_t added = shapes.Size();
    if (!first && added != 0)
        std::abort();
    if (added != 0 && !IsPartSeparator(shapes[added - 1]))
        std::abort();
    if (shapes.ReadShapeBuffer(file.data(), file.size()) != first || shapes.Size() != 2 * added)
        std::abort();
    return 0;
}
