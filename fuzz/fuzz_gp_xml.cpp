// The XML reader of GP data on arbitrary bytes.
#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzReader<GPReadFromFileXML>(data, size);
}
