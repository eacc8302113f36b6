/*
 * Builds the summaries' page around its hours spin box, picks the chart's column and colours, and
 * carries the span between a document, the spin box and the caller. A span read from the document
 * or from the spin box is limited before it is handed on.
 */
#include "views/tables/SummaryView.h"

#include "model/core/Numbers.h"
#include "model/core/StringTable.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/tables/TablePageRows.h"

#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

SummaryHoursPage::SummaryHoursPage(ViewBase* view, int titleId) : ViewPropertyPage(view)
{
    SetCaption(view ? view->GetTitlePrefix() : QString::fromUtf8(LoadStringText(titleId)));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    hours_ = new QSpinBox(this);
    hours_->setRange(1, kMaximumSummaryHours);
    hours_->setSingleStep(1);
    hours_->setAccelerated(true);
    SetControlId(hours_, kHoursEditId);
    AddLabelledRow(*form, this, IDS_SUMMARY_INTERVAL_HOURS, hours_);
    layout->addLayout(form);
    AddTablePageRows(*this, *layout);
    // Connected after setRange, which moves the spin box from its initial 0 to 1 and would
    // otherwise already call OnControlChanged on a half-built page.
    connect(hours_, &QSpinBox::valueChanged, this, [this] { OnControlChanged(); });
}

int SummaryChartColumn(ViewBaseTextual& view, int fallback)
{
    const std::vector<int> order = view.List()->ColumnOrder();
    return order.empty() ? fallback : order.back();
}

TimelineStyle SummaryChartStyle(ColorRef background, int shownRow)
{
    TimelineStyle style;
    style.inProgress = ColorFromRef(0x00FF00);
    style.future = ColorFromRef(0x00FFFF);
    style.bandA = ColorFromRef(OffsetColor(background));
    style.bandB = ColorFromRef(background);
    style.parity = shownRow % 2 == 0;
    return style;
}

std::optional<int> LoadSummaryHours(const pugi::xml_node& properties)
{
    const pugi::xml_attribute attribute = properties.attribute("TIME_NUM_HOURS");
    long long hours = 0;
    if (!attribute || !ParseInt64(attribute.value(), hours))
        return std::nullopt;
    // Clamped while still 64 bits wide, so a huge number cannot wrap in the cast: -5 gives 0 and
    // 5000000000 gives kMaximumSummaryHours.
    return static_cast<int>(std::clamp<long long>(hours, 0, kMaximumSummaryHours));
}

int ReadSummaryHoursEdit(SummaryHoursPage& page)
{
    QSpinBox* edit = page.HoursEdit();
    const int hours = ClampSummaryHours(edit->value());
    page.SetUpdating(true);
    edit->setValue(hours);
    page.SetUpdating(false);
    return hours;
}

void FillSummaryHoursEdit(SummaryHoursPage& page, int hours)
{
    // The updating flag is left to the caller; InitPropertyPage holds it set around this call.
    if (page.HoursEdit()->value() != hours)
        page.HoursEdit()->setValue(hours);
}
