#pragma once
// The time controls of a view's own page: edit 1088 holds the offset value,
// combo 1089 its unit (item data 0-3). The page hosts them; the view reads
// and writes them through these rules. User-interface thread.

#include "views/framework/ViewBase.h"

class QComboBox;
class QLineEdit;

namespace ViewTimeControls {

inline constexpr int kValueEditId = 1088;
inline constexpr int kUnitComboId = 1089;

// The four unit names with their unit as item data.
void FillUnits(QComboBox& combo);
// value: the edit's text as a number, 0 when it is not one. A typed value
// that is a number but not finite (or out of range) is refused: false,
// value unchanged. unit: the selected entry's data, seconds when nothing is
// selected; unchanged without a combo.
bool Read(const QLineEdit* edit, const QComboBox* combo, double& value, ViewOffsetUnit& unit);
// Writes the value ("%g", or every digit when "%g" would not read back to
// it) only when the text read as a number differs from it or is none, so
// that what the user types is not rewritten; selects the unit unless the
// selected entry has it already.
void Write(QLineEdit* edit, QComboBox* combo, double value, ViewOffsetUnit unit);

} // namespace ViewTimeControls
