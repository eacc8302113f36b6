/*
 * Builds the property pages of both clocks and the maps that link format pictures to example
 * texts. Locale formats are turned into pictures, applied to one sample time and stored both ways;
 * the combos list the examples, Select shows a stored picture and Picture reads the choice back.
 * The pages only create controls and report changes through OnControlChanged, while the views move
 * the values, finding controls by id. The combos are filled in the page constructors, so a map has
 * to be complete before its page is built.
 */
#include "views/graphics/clocks/ViewClockPages.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/StringIds.h"
#include "ui/AppText.h"
#include "ui/ColorButton.h"
#include "views/graphics/clocks/ClockLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

namespace {

// Sunday 23 March 2014, 03:49:57: every field distinct, a morning hour.
const SystemTime kSample = [] {
    SystemTime t = MakeSystemTime(2014, 3, 23, 3, 49, 57);
    // Sunday counts as 0; a different sample date needs its own weekday here.
    t.dayOfWeek = 0;
    return t;
}();

// Gives five pictures, repeats included: two lengths for each of two locales, then the fallback.
// Their order decides which one wins, since Add drops a later picture with a known example.
std::vector<std::string> LocalePictures(bool date, const char* fallback)
{
    std::vector<std::string> pictures;
    const QLocale user, system = QLocale::system();
    for (QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        for (const QLocale* locale : {&user, &system}) {
            const QString format = date ? locale->dateFormat(type) : locale->timeFormat(type);
            pictures.push_back(skyvane::clocks::QtFormatToClockPicture(format.toStdString()));
        }
    }
    pictures.emplace_back(fallback);
    return pictures;
}

// A row of the grid: its text and the control named by its id.
template <class Control>
Control* AddRow(QGridLayout* grid, int id, int textId, Control* control)
{
    // Read once, before anything is added: the label's own insertion would raise the count and
    // push the control one row down.
    const int row = grid->rowCount();
    // Check boxes pass 0 because they carry their own text; column 0 then stays empty.
    if (textId) {
        auto* label = new QLabel(Text(textId));
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
    }
    // The grid already belongs to the page's layout, so adding a widget makes it the page's child,
    // and the page deletes it.
    grid->addWidget(control, row, 1);
    ViewPropertyPage::SetControlId(control, id);
    return control;
}

} // namespace

// Refusing a repeat on either side keeps the two maps exact inverses, so Select followed by
// Picture returns the same picture. At the sample's 03:49:57, "HH:mm:ss" and "hh:mm:ss" both give
// "03:49:57"; whichever comes second is dropped, as one combo text could not stand for both.
void ClockPictureExamples::Add(const std::string& picture, bool date)
{
    std::string example;
    const bool ok = date ? FormatDatePicture(kSample, picture, example) : FormatTimePicture(kSample, picture, example);
    if (!ok || example.empty() || pictureToExample.count(picture) || exampleToPicture.count(example))
        return;
    pictureToExample.emplace(picture, example);
    exampleToPicture.emplace(example, picture);
}

void ClockPictureExamples::FillCombo(QComboBox* combo) const
{
    combo->clear();
    combo->addItem(QString());
    // A reader names the list's empty entry as the drop-down names it when
    // chosen: an item without a name is passed over in silence.
    combo->setItemData(0, Text(IDS_DROP_DOWN_BLANK), Qt::AccessibleTextRole);
    // The map runs in ascending picture order and each example goes in at row 0, so the list ends
    // up in descending order with the blank last. The blank's accessible name is set before this
    // loop, while it is still row 0.
    for (const auto& [picture, example] : pictureToExample)
        combo->insertItem(0, QString::fromStdString(example));
}

// Can change the caller's string: a picture saved under another locale and not in the map is
// replaced by that of row 0.
void ClockPictureExamples::Select(QComboBox* combo, std::string& picture) const
{
    if (picture.empty()) {
        combo->setCurrentIndex(combo->findText(QString()));
        return;
    }
    const auto known = pictureToExample.find(picture);
    if (known != pictureToExample.end()) {
        // The combo must have been filled since the last Add; otherwise findText returns -1 and
        // nothing is selected.
        combo->setCurrentIndex(combo->findText(QString::fromStdString(known->second)));
        return;
    }
    combo->setCurrentIndex(0);
    // With an empty map row 0 is the blank, which Add never stores as an example, so the picture
    // becomes empty.
    const auto first = exampleToPicture.find(combo->itemText(0).toStdString());
    picture = first != exampleToPicture.end() ? first->second : std::string();
}

std::string ClockPictureExamples::Picture(const QComboBox* combo) const
{
    const std::string example = combo->currentText().toStdString();
    if (example.empty())
        return {};
    const auto known = exampleToPicture.find(example);
    if (known != exampleToPicture.end())
        return known->second;
    // The lowest picture in sort order, which FillCombo puts just above the blank, unlike Select's
    // fallback to the top row.
    return pictureToExample.empty() ? std::string() : pictureToExample.begin()->first;
}

std::vector<std::string> LocaleDatePictures()
{
    return LocalePictures(true, "MM/dd/yyyy");
}

std::vector<std::string> LocaleTimePictures()
{
    return LocalePictures(false, "HH:mm:ss");
}

namespace {

ClockPictureExamples MakeExamples(bool date)
{
    ClockPictureExamples examples;
    for (const std::string& picture : date ? LocaleDatePictures() : LocaleTimePictures())
        examples.Add(picture, date);
    return examples;
}

} // namespace

// The locales are read once, on the first call; a later locale change does not alter the map.
ClockPictureExamples& DigitalDateExamples()
{
    static ClockPictureExamples examples = MakeExamples(true);
    return examples;
}

ClockPictureExamples& DigitalTimeExamples()
{
    static ClockPictureExamples examples = MakeExamples(false);
    return examples;
}

// Starts with the same pictures as the digital date map but is separate, so adding to one leaves
// the other alone.
ClockPictureExamples& AnalogDateExamples()
{
    static ClockPictureExamples examples = MakeExamples(true);
    return examples;
}

namespace {

// The rows both pages share: the two swatches first.
QGridLayout* StartPage(ViewPropertyPage* page, const std::function<void()>& changed)
{
    page->SetCaption(Text(IDS_CLOCK_TITLE));
    // Passing the page as parent installs this as the page's layout, where FinishPage picks it up
    // again.
    auto* layout = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // Both pages give the swatches the same ids.
    for (auto [id, textId] : {std::pair{ViewClockPP::kForegroundId, IDS_CLOCK_FOREGROUND},
                              std::pair{ViewClockPP::kBackgroundId, IDS_CLOCK_BACKGROUND}}) {
        auto* swatch = AddRow(grid, id, textId, new ColorButton);
        // The callback is captured by copy because the caller's object is gone once the
        // constructor returns. With the page as context, the connection ends with the page.
        QObject::connect(swatch, &ColorButton::clicked, page, [page, swatch, changed] {
            bool chose = false;
            page->ChooseButtonColor(swatch, &chose);
            if (chose)
                changed();
        });
    }
    return grid;
}

// Call after StartPage, whose QVBoxLayout the cast relies on. The stretch comes last so that spare
// height gathers below the rows.
void FinishPage(ViewPropertyPage* page)
{
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(page->MakeTimeOffsetRow());
    layout->addWidget(page->MakeFontRow());
    layout->addWidget(page->MakeNameRow());
    layout->addStretch();
}

} // namespace

ViewClockPP::ViewClockPP(ViewBase* view) : ViewPropertyPage(view)
{
    auto changed = [this] { OnControlChanged(); };
    QGridLayout* grid = StartPage(this, changed);
    auto* time = AddRow(grid, kTimeFormatId, IDS_CLOCK_TIME_FORMAT, new QComboBox);
    DigitalTimeExamples().FillCombo(time);
    auto* date = AddRow(grid, kDateFormatId, IDS_CLOCK_DATE_FORMAT, new QComboBox);
    DigitalDateExamples().FillCombo(date);
    auto* before = AddRow(grid, kDateBeforeTimeId, 0, new QCheckBox(Text(IDS_CLOCK_DATE_BEFORE_TIME)));
    auto* label = AddRow(grid, kLabelId, IDS_CLOCK_LABEL, new QLineEdit);
    auto* position = AddRow(grid, kPositionId, IDS_CLOCK_POSITION, new QComboBox);
    // The index is the item data and the saved LABEL_POSITION: 0 above, 1 below, 2 left, 3 right.
    // Reordering the names would change what saved documents mean.
    const int names[] = {IDS_CLOCK_LABEL_ABOVE, IDS_CLOCK_LABEL_BELOW, IDS_CLOCK_LABEL_LEFT, IDS_CLOCK_LABEL_RIGHT};
    for (int i = 0; i < 4; ++i)
        position->addItem(Text(names[i]), i);
    // Connected only after the combos are filled, as the first item added to an empty combo
    // already changes its current index.
    for (QComboBox* combo : {time, date, position})
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
    connect(before, &QCheckBox::toggled, this, changed);
    connect(label, &QLineEdit::textChanged, this, changed);
    FinishPage(this);
}

ViewClockAnalogPP::ViewClockAnalogPP(ViewBase* view) : ViewPropertyPage(view)
{
    auto changed = [this] { OnControlChanged(); };
    QGridLayout* grid = StartPage(this, changed);
    auto* second = AddRow(grid, kSecondHandId, 0, new QCheckBox(Text(IDS_CLOCK_SECOND_HAND)));
    auto* ampm = AddRow(grid, kAmPmId, 0, new QCheckBox(Text(IDS_CLOCK_AM_PM)));
    auto* date = AddRow(grid, kDateFormatId, IDS_CLOCK_DATE_FORMAT, new QComboBox);
    AnalogDateExamples().FillCombo(date);
    auto* label = AddRow(grid, kLabelId, IDS_CLOCK_LABEL, new QLineEdit);
    connect(date, &QComboBox::currentIndexChanged, this, changed);
    for (QCheckBox* check : {second, ampm})
        connect(check, &QCheckBox::toggled, this, changed);
    connect(label, &QLineEdit::textChanged, this, changed);
    FinishPage(this);
}
