// The horizon mask store's reader (HrznMasks.xml): every mask in use holds at
// most the entries a mask may hold, each in the ranges the reader accepts,
// and answers below-the-mask questions in every direction.

#include "store_fuzz.h"

#include "model/observers/HorizonMask.h"
#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/ObserverRegistry.h"

#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pugi::xml_document document;
    if (!ParseFuzzDocument(data, size, document))
        return 0;
    ObserverRegistry registry;
    registry.Masks().LoadFromDocument(document);
    HorizonMasks::Position position;
    std::string name;
    CSharedPtr<HorizonMask> mask;
    registry.Masks().BeginIteration(position);
    while (registry.Masks().GetNextAssoc(position, name, mask)) {
        const HorizonMaskEntryList entries = mask->GetEntries();
        Check(entries.size() <= HorizonMask::kMaxEntries);
        for (const HorizonMaskEntry& entry : entries)
            Check(entry.azimuth >= 0.0f && entry.azimuth <= 360.0f && entry.elevation >= 0.0f &&
                  entry.elevation < 80.0f);
        for (double azimuth = -90.0; azimuth <= 450.0; azimuth += 7.5) {
            for (double elevation : {-1.0, 0.0, 3.3, 45.0, 90.0, 1e9})
                mask->IsBelowMask(elevation, azimuth);
        }
    }
    registry.Masks().EndIteration();
    pugi::xml_document written;
    registry.Masks().WriteXml(written);
    // Kept masks go back as they were read; only the others' numbers are ours.
    pugi::xml_node root = written.document_element();
    for (pugi::xml_node child = root.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (registry.Masks().IsKept(child.attribute("NAME").value()) &&
            static_cast<size_t>(std::distance(child.begin(), child.end())) > HorizonMask::kMaxEntries)
            root.remove_child(child);
        child = next;
    }
    CheckNumbersFinite(written, {"AZ", "ALT"});
    return 0;
}
