// The scales product's reader on any reply: every accepted day is one of
// -4..3 and every valid percentage fits an int.

#include "views/spaceweather/SpaceWeatherProducts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const spaceweather::ScalesReading reading =
        spaceweather::ReadScalesProduct(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const spaceweather::SpaceWeatherPrediction& day : reading.days)
        if (spaceweather::DayIndex(day.day) < 0)
            std::abort();
    if (reading.invalid != reading.days.empty())
        std::abort();
    return 0;
}
