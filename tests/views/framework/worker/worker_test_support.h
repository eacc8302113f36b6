/*
 * Fills a catalogue with satellites that share one parsed element set and differ only in number
 * and name, then finds them by number. Fill first: a lookup that misses fails the running test.
 */
#pragma once
// Satellites for worker tests: one element set under many numbers, kept by a
// catalogue of the test's own.

#include "model/elements/TwoLineElements.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"

#include <gtest/gtest.h>

#include <string>

namespace worker_test {

// Returns void because the ASSERT macros need it; a failed one leaves only this function, and the
// caller carries on.
inline void FillCatalog(SatelliteCatalog& catalog, uint32_t first, uint32_t count)
{
    OrbitMeanElementsMessage elements;
    uint32_t parsed = 0;
    ASSERT_TRUE(ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                                     "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537",
                                     elements, parsed));
    // The range is half open: first 1 with count 60 creates numbers 1 to 60.
    for (uint32_t number = first; number < first + count; ++number) {
        Satellite* satellite = Satellite::CreateFromElements(catalog.GetRegistry(), number,
                                                             "SAT " + std::to_string(number), elements, false);
        ASSERT_NE(satellite, nullptr);
        ASSERT_TRUE(catalog.SetAt(number, satellite));
    }
}

inline Satellite* Find(SatelliteCatalog& catalog, uint32_t number)
{
    Satellite* satellite = nullptr;
    EXPECT_TRUE(catalog.Lookup(number, satellite)) << number;
    return satellite;
}

} // namespace worker_test
