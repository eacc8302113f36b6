// What the web map reads of its "Properties": the map options, then the
// projection's symbol sizes, time offset, font and centre. The style
// statement built from what was read never lets the map type end its string
// literal or the page's script element.

#include "property_fuzz.h"

#include "views/graphics/webmap/WebMapScript.h"
#include "views/graphics/webmap/WebMapSettings.h"

#include <string>

using namespace property_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ForEachProperties(data, size, [](const pugi::xml_node& properties) {
        WebMapSettings settings;
        LoadWebMapSettings(settings, properties);
        CheckWritesBack(settings, [](const WebMapSettings& s, pugi::xml_node& e) { SaveWebMapSettings(s, e); },
                        [](WebMapSettings& s, const pugi::xml_node& e) { LoadWebMapSettings(s, e); });
        ReadProjectionProperties(properties);

        std::string batch;
        webmap_script::AppendStyles(batch, settings);
        // "setStyles(..., '<escaped map type>');": the text before the literal
        // is the one an empty map type gives.
        WebMapSettings empty = settings;
        empty.mapType.clear();
        std::string head;
        webmap_script::AppendStyles(head, empty);
        Check(head.ends_with("'');") && batch.ends_with("');"));
        const size_t open = head.size() - 4;
        Check(batch.compare(0, open + 1, head, 0, open + 1) == 0);
        const std::string literal = batch.substr(open + 1, batch.size() - open - 4);
        for (size_t i = 0; i < literal.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(literal[i]);
            Check(c >= 0x20 && c != '<');
            if (c == '\\')
                ++i; // an escape and the character it escapes
            else
                Check(c != '\'' && c != '"');
        }
        Check(literal.find("\xE2\x80\xA8") == std::string::npos && literal.find("\xE2\x80\xA9") == std::string::npos);
    });
    return 0;
}
