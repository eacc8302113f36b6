/*
 * Builds the page's controls: a check box per offered day, then the font and name rows. The view
 * fills and reads the boxes through their control ids.
 */
#include "views/spaceweather/ViewSpaceWeatherPP.h"

#include "model/core/StringIds.h"
#include "ui/AppText.h"
#include "views/spaceweather/SpaceWeatherProducts.h"

#include <QCheckBox>
#include <QVBoxLayout>

ViewSpaceWeatherPP::ViewSpaceWeatherPP(ViewBase* view) : ViewPropertyPage(view)
{
    SetCaption(Text(IDS_SPACE_WEATHER_TITLE));
    auto* layout = new QVBoxLayout(this);
    for (size_t i = 0; i < kCheckIds.size(); ++i) {
        // Used unchecked as an index, so every day in kCheckDays must exist in kDayKeys.
        const int index = spaceweather::DayIndex(kCheckDays[i]);
        auto* check = new QCheckBox(Text(spaceweather::kDayKeys[static_cast<size_t>(index)].titleId));
        SetControlId(check, kCheckIds[i]);
        connect(check, &QCheckBox::toggled, this, [this] { OnControlChanged(); });
        layout->addWidget(check);
    }
    layout->addWidget(MakeFontRow());
    layout->addWidget(MakeNameRow());
    layout->addStretch();
}
