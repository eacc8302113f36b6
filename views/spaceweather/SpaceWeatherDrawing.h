#pragma once
// One frame of the space-weather view: a panel per displayed day with its
// R, S and G boxes, drawn with QPainter into any surface. The view's worker
// calls it for its published image; the benchmark calls it alone.
//
// Threads: any thread, on a painter of that thread (a QImage surface off the
// user-interface thread).

#include "views/spaceweather/SpaceWeatherProducts.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;

namespace spaceweather {

struct ScalesFont {
    QString face; // empty: the system's sans-serif face
    bool bold = false;
    bool italic = false;
};

// What a drawing chose (tests and the view's fields).
struct ScalesDrawing {
    int panels = 0;
    bool panelsStacked = false; // panels top to bottom
    bool boxesStacked = false;  // R, S, G top to bottom inside a panel
    bool barsDownward = false;  // bars run down from the top edge, else left from the right edge
    int letterFontSize = 0;     // points
    std::vector<QRect> boxes;   // 3 per panel: R, S, G
};

inline QColor RgbColor(uint32_t rgb) { return QColor::fromRgb(rgb); }

// Fills rect black and draws the records (displayed days, ascending) over
// it. dayZeroStamp: the day-0 record's stamp as text, shown after its title
// (empty: none).
ScalesDrawing DrawScales(QPainter& painter, const QRect& rect, const std::vector<SpaceWeatherPrediction>& records,
                         const ScalesFont& font, const QString& dayZeroStamp);

} // namespace spaceweather
