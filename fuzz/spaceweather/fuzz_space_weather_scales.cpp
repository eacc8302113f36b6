// The scales product's reader on any reply: every accepted day is one of
// -4..3, no accepted text holds a NUL (a day with one is refused), and the
// reply is invalid exactly when it gave no day, accepted or refused.

#include "views/spaceweather/SpaceWeatherProducts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const spaceweather::ScalesReading reading =
        spaceweather::ReadScalesProduct(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const spaceweather::SpaceWeatherPrediction& day : reading.days) {
        if (spaceweather::DayIndex(day.day) < 0)
            std::abort();
        for (const spaceweather::ScaleEntry* entry : {&day.radio, &day.solar, &day.geomagnetic})
            if (entry->text.find('\0') != std::string::npos)
                std::abort();
    }
    if (reading.invalid != (reading.days.empty() && reading.nul.refused.empty()))
        std::abort();
    return 0;
}
