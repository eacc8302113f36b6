#pragma once
// Text and number rules every plug-in follows. The system's code page is
// UTF-8: text leaves a plug-in as UTF-8, and text from a peer (controller,
// network unit) that is not well-formed UTF-8 is read as Windows-1252.
// Numbers are formatted with "%f" / "%d" in the C locale (StrFormat in
// model/core/Numbers.h).

#include "platform/com/Bstr.h"

#include <initializer_list>
#include <string>
#include <string_view>

// UTF-16 BSTR (null reads as empty) to UTF-8.
std::string Utf8FromBstr(BSTR text);
// A new BSTR of UTF-8 text (malformed bytes become U+FFFD); null when out of memory.
BSTR BstrFromUtf8(std::string_view text);
// Peer bytes to UTF-8.
std::string PeerTextToUtf8(std::string_view bytes);

// True when every value is finite. A plug-in refuses non-finite angles,
// offsets and times with E_FAIL and sends nothing: "%f" would put "nan" or
// "inf" into a message or a serial command.
bool AllFinite(std::initializer_list<double> values);
