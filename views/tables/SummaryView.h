#pragma once
// What the eclipses and passes summaries share: the span in hours
// (TIME_NUM_HOURS) with its own page, the chart drawn in the last column
// shown, its colours and width, and printing through the summaries' page
// layout (TimelinePrint.h).
//
// Threads: the edited and committed spans and the drawn font are under the
// view's settings lock; the worker commits the span with the font.

#include "model/astro/Geometry.h"
#include "views/framework/tables/ViewBaseTextual.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/tables/Timeline.h"
#include "views/tables/TimelinePrint.h"

#include <memory>
#include <mutex>
#include <optional>

class QSpinBox;

// The own page of a summary: the span (edit 1177 with its spin), the time
// offset, the font (its size is the table's) and the name.
class SummaryHoursPage : public ViewPropertyPage {
    Q_OBJECT
public:
    static constexpr int kHoursEditId = 1177;
    // The caption is the view's title, or the text titleId without a view.
    SummaryHoursPage(ViewBase* view, int titleId);
    QSpinBox* HoursEdit() const { return hours_; }

private:
    QSpinBox* hours_ = nullptr;
};

// The chart's column: the last one shown, or fallback before the list has
// its columns.
int SummaryChartColumn(ViewBaseTextual& view, int fallback);
// The chart's colours for a row drawn on background: green in progress,
// cyan to come, the bands alternating by the row shown.
TimelineStyle SummaryChartStyle(ColorRef background, int shownRow);
// The span of a document's "Properties", 0-255 (the caller clamps as the
// page does); nothing when it is absent or not a number.
std::optional<int> LoadSummaryHours(const pugi::xml_node& properties);
// The page's span clamped and written back into its edit.
int ReadSummaryHoursEdit(SummaryHoursPage& page);
// The span into the page's edit unless it already shows it.
void FillSummaryHoursEdit(SummaryHoursPage& page, int hours);

// The summaries' shared settings over their table base (ViewBaseTextual or
// TextualRowsView<Row>). The chart is the last column; the view makes its
// page (page_) and answers BuildPrintTimeline.
template <class Base>
class SummaryView : public Base {
public:
    using Base::Base;

    // The summary's page layout (TimelinePrint.h).
    bool PrintSnapshot(const TextualPrintSnapshot& snapshot, QPrinter& printer) const override
    {
        PrintTimelineTable(BuildPrintTimeline(snapshot), printer);
        return true;
    }
    virtual TimelinePrintTable BuildPrintTimeline(const TextualPrintSnapshot& snapshot) const = 0;

    int GetDefaultColumnWidth(int column) const override
    {
        if (column == ChartColumnId()) {
            // The list is made before the frame has its final size: a view
            // not yet laid out gets a chart wide enough to read.
            return std::max(this->width() - 200, 600);
        }
        return 100;
    }
    // The column the chart is drawn in: the last one shown.
    int ChartColumn() const
    {
        return SummaryChartColumn(const_cast<SummaryView&>(*this), ChartColumnId());
    }

    // The edited span (TIME_NUM_HOURS), 1-255; the worker takes it over at
    // its next commit.
    int Hours() const
    {
        std::lock_guard lock(this->HandOver().SettingsLock());
        return hours_;
    }
    void SetHours(int hours)
    {
        std::lock_guard lock(this->HandOver().SettingsLock());
        hours_ = ClampSummaryHours(hours);
    }
    int CommittedHours() const
    {
        std::lock_guard lock(this->HandOver().SettingsLock());
        return committedHours_;
    }
    // The committed font at the last recalculation.
    FontSettings DrawnFont() const
    {
        std::lock_guard lock(this->HandOver().SettingsLock());
        return drawnFont_;
    }

    ViewPropertyPage* GetOwnPage() override { return page_.get(); }
    void InitPropertyPage(ViewPropertyPage& page) override
    {
        if (&page == page_.get() && page.IsInitialized()) {
            page.SetUpdating(true);
            FillSummaryHoursEdit(*page_, Hours());
            this->RefreshFontControls();
            this->Time().RefreshTimeOffsetControls();
            page.SetUpdating(false);
        }
        Base::InitPropertyPage(page);
    }
    bool ApplyPropertyPage(ViewPropertyPage& page) override
    {
        if (&page == page_.get() && page.IsInitialized()) {
            SetHours(ReadSummaryHoursEdit(*page_));
            if (!this->ReadFontControls() || !this->Time().ReadTimeOffsetControls())
                return false;
        }
        return Base::ApplyPropertyPage(page);
    }

protected:
    // The chart's column in table order.
    int ChartColumnId() const { return this->GetColumnCount() - 1; }
    TimelineStyle ChartStyle(bool selected, int shownRow) const
    {
        return SummaryChartStyle(this->GetCellBackgroundColor(false, selected), shownRow);
    }
    // Worker, in Compute: the committed span; the drawn font follows the
    // committed one.
    int TakeCommittedHours()
    {
        std::lock_guard lock(this->HandOver().SettingsLock());
        if (this->CommittedFont() != drawnFont_)
            drawnFont_ = this->CommittedFont();
        return committedHours_;
    }

    void CommitEditedSettings() override
    {
        std::lock_guard lock(this->HandOver().SettingsLock());
        this->CommitFont();
        committedHours_ = hours_;
        Base::CommitEditedSettings();
    }
    void SaveProperties(pugi::xml_node& properties) override
    {
        properties.append_attribute("TIME_NUM_HOURS") = Hours();
        this->Time().SaveTimeOffset(properties);
        this->SaveFont(properties);
    }
    void LoadProperties(const pugi::xml_node& properties) override
    {
        // A document may hold anything: the span is clamped as the page
        // does; text keeps the default.
        if (const std::optional<int> hours = LoadSummaryHours(properties))
            SetHours(*hours);
        this->Time().LoadTimeOffset(properties);
        this->LoadFont(properties);
    }

    std::unique_ptr<SummaryHoursPage> page_;

private:
    int hours_ = kDefaultSummaryHours;                    // settings lock
    int committedHours_ = kDefaultSummaryHours;           // settings lock
    FontSettings drawnFont_{QString(), false, false, 12}; // settings lock
};
