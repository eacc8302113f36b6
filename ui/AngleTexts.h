#pragma once
// Reading back the position texts the observer lists show. The observers'
// own texts are in the degree-sign form ("10°00'00.00\" S"), which the
// engine's colon-form readers (ParseLatitudeDms: "10:00:00.00S") give 0 for,
// so a list sorted by them would keep its order: these read both forms.
// Any thread.

#include <string_view>

// Decimal degrees, negative for S (latitude) or W (longitude); 0 when the
// text is in neither form.
double ShownLatitudeDeg(std::string_view text);
double ShownLongitudeDeg(std::string_view text);

// The number an observer list sorts a column's text by: 1 the longitude,
// 2 the latitude, any other column the text's number (StringToDouble).
double ObserverColumnNumber(int column, std::string_view text);
