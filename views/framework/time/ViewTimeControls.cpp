/*
 * Translates between a view's offset and its unit and the two page controls. FillUnits stores each
 * unit's number as item data, which Read casts back to the enum and Write searches for. Either
 * control may be null and is then skipped.
 */
#include "views/framework/time/ViewTimeControls.h"

#include "model/core/EditNumbers.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"

#include <QComboBox>
#include <QLineEdit>

#include <cmath>
#include <cstdlib>

namespace ViewTimeControls {

void FillUnits(QComboBox& combo)
{
    combo.clear();
    // The order must match the first four values of ViewOffsetUnit, because the loop index becomes
    // the item data.
    const int names[] = {IDS_UNIT_SECONDS, IDS_UNIT_MINUTES, IDS_UNIT_HOURS, IDS_UNIT_DAYS};
    for (int unit = 0; unit < 4; ++unit)
        combo.addItem(QString::fromUtf8(LoadStringText(names[unit])), unit);
}

namespace {

// The text as a number: 0 when it is none; false for a number that is not
// finite ("inf", "nan", "1e999").
bool TextValue(const QString& text, double& value)
{
    const std::string utf8 = text.trimmed().toStdString();
    double parsed = 0.0;
    if (ParseDouble(utf8, parsed)) {
        value = parsed;
        return true;
    }
    // Separates the two reasons for a failed parse: "1e999" overflows to infinity and is refused,
    // while "abc" or an empty text leaves end at the start and counts as 0.
    char* end = nullptr;
    const double loose = std::strtod(utf8.c_str(), &end);
    if (end != utf8.c_str() && !std::isfinite(loose))
        return false;
    value = 0.0;
    return true;
}

} // namespace

bool Read(const QLineEdit* edit, const QComboBox* combo, double& value, ViewOffsetUnit& unit)
{
    double read = 0.0;
    if (edit && !TextValue(edit->text(), read))
        return false;
    // Set only after the text was accepted, so a refusal changes neither output.
    value = read;
    if (combo) {
        const QVariant data = combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
        const int index = data.isValid() ? data.toInt() : 0;
        unit = index >= 0 && index <= 3 ? static_cast<ViewOffsetUnit>(index) : ViewOffsetUnit::Seconds;
    }
    return true;
}

void Write(QLineEdit* edit, QComboBox* combo, double value, ViewOffsetUnit unit)
{
    if (edit) {
        double shown = 0.0;
        // With the value 1.5, a typed "1.50" stays as it is.
        if (!ParseDouble(edit->text().trimmed().toStdString(), shown) || shown != value)
            edit->setText(QString::fromStdString(FormatDoubleForEdit(value)));
    }
    if (combo) {
        const int wanted = static_cast<int>(unit);
        if (combo->currentIndex() < 0 || combo->currentData().toInt() != wanted) {
            const int index = combo->findData(wanted);
            // Other is not among the items, so the search gives -1 and the selection stays.
            if (index >= 0)
                combo->setCurrentIndex(index);
        }
    }
}

} // namespace ViewTimeControls
