/*
 * Lists the coming eclipses of each satellite as table rows and lets the user choose how many. The
 * count moves in two steps: the page and the document write eclipseCount_, CommitEditedSettings
 * copies it to committedEclipseCount_, and Compute works from that copy, with the settings lock
 * held at each access. Compute passes its last complete rows back into ComputeEclipseRows, and
 * cell texts, sorting, tips and printing read the published rows through EntryOf. Texts are
 * formatted on demand, so switching the displayed time zone needs no new rows.
 */
#include "views/tables/ViewEclipses.h"

#include "ui/AppText.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"
#include "views/framework/ViewServices.h"
#include "views/tables/TablePageRows.h"

#include <QFontMetrics>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

// ---- Own page --------------------------------------------------------------------------------

ViewEclipsesPP::ViewEclipsesPP(ViewEclipses* view) : ViewPropertyPage(view)
{
    SetCaption(view ? view->GetTitlePrefix() : Text(IDS_ECLIPSES_TITLE));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    count_ = new QSpinBox(this);
    count_->setRange(1, kMaximumEclipseCount);
    count_->setSingleStep(1);
    count_->setAccelerated(true); // larger steps while the button is held
    SetControlId(count_, kCountEditId);
    AddLabelledRow(*form, this, IDS_ECLIPSES_PAGE_COUNT, count_);
    layout->addLayout(form);
    AddTablePageRows(*this, *layout);
    // Connected last: a new QSpinBox holds 0, so setRange already moves the value up to 1, and
    // that change must not count as an edit.
    connect(count_, &QSpinBox::valueChanged, this, [this] { OnControlChanged(); });
}

// ---- View ------------------------------------------------------------------------------------

ViewEclipses::ViewEclipses(const pugi::xml_node* element)
{
    SetCapabilities({.observersPage = false, .spiceBodies = false, .acceptsSatellites = true, .prints = true,
                     .saves = true, .savesAsText = true});
    SetHelpTopic(QStringLiteral("ViewsEclipses.htm"));
    // Built in the constructor's body, where GetTitlePrefix, which the page calls for its caption,
    // already resolves to this class. It also comes before the loading below, so page_ is set by
    // then.
    page_ = std::make_unique<ViewEclipsesPP>(this);
    if (element)
        LoadFromXml(*element);
}

ViewEclipses::~ViewEclipses()
{
    // The job thread, the worker and the list call this view's members.
    ShutDownTable();
    // The worker calls Compute of this class.
    HandOver().Worker().Stop();
}

QString ViewEclipses::GetTitlePrefix() const
{
    return Text(IDS_ECLIPSES_TITLE);
}

QString ViewEclipses::GetColumnHeading(int column) const
{
    if (column < 0 || column >= kEclipseColumnCount)
        return {};
    // The range check has to come first: a column of -1 would become a huge index in the cast to
    // size_t.
    return Text(EclipseColumnTitleIds()[static_cast<size_t>(column)]);
}

int ViewEclipses::GetDefaultColumnWidth(int column) const
{
    switch (static_cast<EclipseColumn>(column)) {
    case EclipseColumn::Enter:
    case EclipseColumn::EnterUmbra:
    case EclipseColumn::LeaveUmbra:
    case EclipseColumn::Leave: {
        // Five quarters of a date's width in the table's font.
        std::string sample;
        FormatJulianDate(2450000.0, sample, false, false);
        const QFontMetrics metrics(GetTableFont());
        // Multiplies before dividing because this is integer arithmetic: a text 90 pixels wide
        // gives 450 / 4 = 112, while 5 / 4 taken first would be 1 and add no margin.
        return metrics.horizontalAdvance(QString::fromStdString(sample)) * 5 / 4;
    }
    default: return 100;
    }
}

QString ViewEclipses::GetCellText(const ViewResult& result, size_t row, int column) const
{
    if (column < 0 || column >= kEclipseColumnCount)
        return {};
    const bool local = CurrentViewServices().DisplaysLocalTime();
    return QString::fromStdString(
        FormatEclipseCell(static_cast<EclipseColumn>(column), EntryOf(result, row).row, local));
}

int ViewEclipses::CompareRows(const ViewResult& result, size_t a, size_t b) const
{
    const int column = SortColumn();
    // A sort column outside the table makes the rows compare equal instead of reaching the cast to
    // EclipseColumn.
    if (column < 0 || column >= kEclipseColumnCount)
        return 0;
    return CompareEclipseRows(static_cast<EclipseColumn>(column), EntryOf(result, a).row, EntryOf(result, b).row,
                              SortReverse());
}

QString ViewEclipses::GetRowInfoTip(const ViewResult& result, size_t row) const
{
    const EclipseRow& r = EntryOf(result, row).row;
    if (!r.satelliteExists)
        return {};
    return QString::fromStdString(FormatStringId(IDS_ECLIPSES_TIP, r.name.c_str(), static_cast<int>(r.catalogNumber)));
}

bool ViewEclipses::BuildPrintableTable(const TextualPrintSnapshot& snapshot, TextualTable& table) const
{
    if (!snapshot.result)
        return false;
    const bool local = CurrentViewServices().DisplaysLocalTime();
    TextualTableSection section;
    const auto columns = static_cast<uint32_t>(snapshot.columnOrder.size());
    section.SetSize(static_cast<uint32_t>(snapshot.rows.size()), columns);
    for (uint32_t c = 0; c < columns; ++c)
        section.SetHeading(c, GetColumnHeading(snapshot.columnOrder[c]).toStdString());
    for (uint32_t r = 0; r < snapshot.rows.size(); ++r) {
        const EclipseRow& row = EntryOf(*snapshot.result, snapshot.rows[r]).row;
        // Skipping leaves the cells of row r unset but keeps its place, because the section was
        // sized for the whole of snapshot.rows. Later rows do not move up.
        if (!row.satelliteExists || !row.eclipse.valid)
            continue;
        // c is the printed position and columnOrder[c] the table's column: with an order of {2,
        // 0}, column 2 is printed first.
        for (uint32_t c = 0; c < columns; ++c)
            section.SetCell(r, c, FormatEclipseCell(static_cast<EclipseColumn>(snapshot.columnOrder[c]), row, local));
    }
    table.AppendSection(section);
    return true;
}

int ViewEclipses::EclipseCount() const
{
    std::lock_guard lock(HandOver().SettingsLock());
    return eclipseCount_;
}

// Changes the edited count alone; Compute keeps using the committed one until CommitEditedSettings
// runs.
void ViewEclipses::SetEclipseCount(int count)
{
    std::lock_guard lock(HandOver().SettingsLock());
    eclipseCount_ = ClampEclipseCount(count);
}

int ViewEclipses::CommittedEclipseCount() const
{
    std::lock_guard lock(HandOver().SettingsLock());
    return committedEclipseCount_;
}

void ViewEclipses::CommitEditedSettings()
{
    // One lock spans the font, the count and the base class's part, so a setter on the other
    // thread cannot change the count halfway through the commit.
    std::lock_guard lock(HandOver().SettingsLock());
    CommitFont();
    committedEclipseCount_ = eclipseCount_;
    TextualRowsView<EclipseRow>::CommitEditedSettings();
}

std::shared_ptr<const ViewResult> ViewEclipses::Compute(const ViewObjectSnapshot& snapshot)
{
    // lastRows_ goes in as the base for this run. The stop flag is asked again afterwards, so a
    // stop arriving just after the last row also drops the base, which costs no more than a fresh
    // computation next time.
    auto rows = ComputeEclipseRows(snapshot, Time().ViewJulianDate(), CommittedEclipseCount(),
                                   [this] { return HandOver().Worker().StopRequested(); }, nullptr, nullptr, lastRows_);
    // A stopped computation may be partial: never the base of the next one.
    lastRows_ = HandOver().Worker().StopRequested() ? nullptr : rows;
    return rows;
}

void ViewEclipses::SaveProperties(pugi::xml_node& properties)
{
    // The edited count is written, so a change the worker has not committed yet is saved too.
    properties.append_attribute("TIME_NUM_INTERVALS") = EclipseCount();
    Time().SaveTimeOffset(properties);
    SaveFont(properties);
}

// Without the attribute the count keeps its present value. A text that is no number reads as 0 and
// is then clamped like any other value.
void ViewEclipses::LoadProperties(const pugi::xml_node& properties)
{
    // A document may hold anything: 0, negative and huge counts are clamped.
    if (const pugi::xml_attribute count = properties.attribute("TIME_NUM_INTERVALS"))
        SetEclipseCount(count.as_int(kDefaultEclipseCount));
    Time().LoadTimeOffset(properties);
    LoadFont(properties);
}

void ViewEclipses::InitPropertyPage(ViewPropertyPage& page)
{
    if (&page == page_.get() && page.IsInitialized()) {
        // setValue emits valueChanged, which is connected to OnControlChanged; the updating flag
        // marks the change as the program's own.
        page.SetUpdating(true);
        page_->CountEdit()->setValue(EclipseCount());
        RefreshFontControls();
        Time().RefreshTimeOffsetControls();
        page.SetUpdating(false);
    }
    TextualRowsView<EclipseRow>::InitPropertyPage(page);
}

bool ViewEclipses::ApplyPropertyPage(ViewPropertyPage& page)
{
    if (&page == page_.get() && page.IsInitialized()) {
        QSpinBox* edit = page_->CountEdit();
        // The clamped value is written back so that the page shows the count that is stored.
        const int count = ClampEclipseCount(edit->value());
        page.SetUpdating(true);
        edit->setValue(count);
        page.SetUpdating(false);
        SetEclipseCount(count);
        // The offset controls are read only if the font controls were accepted, and a false from
        // either returns before the base class applies its part.
        if (!ReadFontControls() || !Time().ReadTimeOffsetControls())
            return false;
    }
    return TextualRowsView<EclipseRow>::ApplyPropertyPage(page);
}
