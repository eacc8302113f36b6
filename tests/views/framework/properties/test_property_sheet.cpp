// The property sheet: applying, cancelling, the shared placement, the mode,
// page flags, the font list and the sheet made again after a frame change.

#include "sheet_test_support.h"

#include "ui/ColorButton.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "views/framework/output/FontSettings.h"
#include "views/framework/time/ViewTimeControls.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest/QTest>

#include <stdexcept>

namespace sheettest {
namespace {

// Finds the offset field by its control id on the view's own page. The field exists before the
// page is initialised, so this also works on a page that was never shown.
QLineEdit* OffsetEdit(SheetView* view)
{
    return view->Own()->Control<QLineEdit>(ViewTimeControls::kValueEditId);
}

// Adds nothing to SheetFixture, which supplies services_, hooks_ and workspace_; it only gives the
// tests their suite name.
class PropertySheet : public SheetFixture {};

TEST_F(PropertySheet, IsMadeHiddenWithTheViewsPagesInOrder)
{
    SheetView* view = MakeView(QStringLiteral("First"));
    // PropertySheet makes the sheet when there is none yet. ExistingPropertySheet, used after
    // showing, only returns what is there and can be null.
    CViewProperties* sheet = view->Sheet().PropertySheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_EQ(sheet->PageCount(), 3);
    EXPECT_EQ(sheet->Page(0), view->Own());
    EXPECT_EQ(sheet->Page(1), view->Satellites());
    EXPECT_EQ(sheet->Page(2), view->ObserversPage());
    // An index past the last page gives null here, while ApplyPage throws for the same index.
    EXPECT_EQ(sheet->Page(3), nullptr);
    EXPECT_EQ(sheet->windowTitle(), view->GetTitlePrefix() + QStringLiteral(" [First]"));
    EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
    // No page was shown yet: none is initialised.
    EXPECT_FALSE(view->Own()->IsInitialized());
}

TEST_F(PropertySheet, ShowingTurnsTheModeOnAndFillsTheOwnPage)
{
    SheetView* view = MakeView(QStringLiteral("Named"));
    // Set before the sheet is first shown, so the values checked below can only have come from
    // loading the view into the page.
    view->Time().SetTimeOffset(2.5, ViewOffsetUnit::Hours);
    view->Sheet().ShowProperties(true, 0, true);
    Drain();
    CViewProperties* sheet = view->Sheet().ExistingPropertySheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(services_.IsViewPropertiesVisible());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(view->Own()->IsInitialized());
    EXPECT_TRUE(view->Own()->IsLoaded());
    EXPECT_EQ(view->Own()->Control<QLineEdit>(ViewPropertyPage::kNameEditId)->text(), QStringLiteral("Named"));
    EXPECT_EQ(OffsetEdit(view)->text(), QStringLiteral("2.5"));
    // The combo's item data is the number of the unit, and hours is 2; the field holds 2.5 in that
    // unit, not a converted value.
    EXPECT_EQ(view->Own()->Control<QComboBox>(ViewTimeControls::kUnitComboId)->currentData().toInt(), 2);
    // Filling the page is no edit.
    EXPECT_FALSE(view->Own()->IsModified());
    EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
}

TEST_F(PropertySheet, OkWithARefusingOwnPageAppliesTheOthersAndStaysOpen)
{
    SheetView* view = MakeView(QStringLiteral("Refusing"));
    view->Sheet().ShowProperties(true, 0, true);
    Drain();
    // Set only after the sheet was shown, so showing and loading run normally and just the
    // applying is refused.
    view->refuseOwnPage = true;
    CViewProperties* sheet = view->Sheet().ExistingPropertySheet();
    // Read after showing, so marks made on the way here are not counted.
    const int modifiedBefore = services_.modified;
    QTest::mouseClick(sheet->OkButton(), Qt::LeftButton);
    Drain();
    EXPECT_EQ(view->ownApplies, 1);
    // The first page's refusal does not stop the run: each of the three pages is asked to apply
    // once.
    EXPECT_EQ(view->Satellites()->applies, 1);
    EXPECT_EQ(view->ObserversPage()->applies, 1);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(services_.IsViewPropertiesVisible());
    // The two pages that applied marked the document.
    EXPECT_EQ(services_.modified - modifiedBefore, 2);
    // The refusal names the field and the range.
    EXPECT_TRUE(view->Own()->LastRefusal().contains(QStringLiteral("Test")));
    EXPECT_TRUE(view->Own()->LastRefusal().contains(QStringLiteral("a test range")));

    view->refuseOwnPage = false;
    // With the refusal lifted the same button applies, hides the sheet and turns the properties
    // mode off, which shows that the earlier refusal leaves nothing behind.
    QTest::mouseClick(sheet->OkButton(), Qt::LeftButton);
    Drain();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(services_.IsViewPropertiesVisible());
}

TEST_F(PropertySheet, ANonFiniteOffsetIsRefusedWithItsFieldAndRange)
{
    SheetView* view = MakeView(QStringLiteral("Offset"));
    view->Sheet().ShowProperties(true, 0, true);
    Drain();
    CViewProperties* sheet = view->Sheet().ExistingPropertySheet();
    // 1e999 is too large for a double and becomes infinite, so it must be refused just like the
    // spelled-out infinities. The view keeps its 0.0 each time.
    for (const char* text : {"1e999", "inf", "-inf"}) {
        OffsetEdit(view)->setText(QString::fromLatin1(text));
        EXPECT_FALSE(sheet->ApplyAllPages()) << text;
        EXPECT_EQ(view->Time().TimeOffset(), 0.0) << text;
        // The expected words come from the string table, so the check follows a change of wording
        // and still demands both the field and its range.
        EXPECT_TRUE(view->Own()->LastRefusal().contains(QString::fromUtf8(LoadStringText(IDS_FIELD_TIME_OFFSET))));
        EXPECT_TRUE(
            view->Own()->LastRefusal().contains(QString::fromUtf8(LoadStringText(IDS_RANGE_FINITE_NUMBER))));
    }
    // A valid number after three refusals is applied.
    OffsetEdit(view)->setText(QStringLiteral("12"));
    EXPECT_TRUE(sheet->ApplyAllPages());
    EXPECT_EQ(view->Time().TimeOffset(), 12.0);
}

TEST_F(PropertySheet, CancelAfterEditingTheOffsetReloadsTheViewsValue)
{
    SheetView* view = MakeView(QStringLiteral("Cancel"));
    view->Time().SetTimeOffset(7.0, ViewOffsetUnit::Minutes);
    view->Sheet().ShowProperties(true, 0, true);
    Drain();
    CViewProperties* sheet = view->Sheet().ExistingPropertySheet();
    QLineEdit* edit = OffsetEdit(view);
    // Selecting first makes the typed text replace the loaded 7; without it the digits would be
    // added to it. Key events stand for a user's edit, which has to mark the page and enable
    // Apply.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("99"));
    EXPECT_EQ(edit->text(), QStringLiteral("99"));
    EXPECT_TRUE(view->Own()->IsModified());
    EXPECT_TRUE(sheet->ApplyButton()->isEnabled());
    QTest::mouseClick(sheet->CancelButton(), Qt::LeftButton);
    Drain();
    // The field can still be read because Cancel only hides the sheet. Its text is loaded again
    // from the view, whose offset of 7 minutes never changed since nothing was applied.
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    EXPECT_EQ(view->Time().TimeOffset(), 7.0);
    EXPECT_FALSE(view->Own()->IsModified());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(services_.IsViewPropertiesVisible());
}

TEST_F(PropertySheet, ApplyKeepsTheSheetAndTheNameRetitlesIt)
{
    SheetView* view = MakeView(QStringLiteral("Old"));
    view->Sheet().ShowProperties(true, 0, true);
    Drain();
    CViewProperties* sheet = view->Sheet().ExistingPropertySheet();
    auto* name = view->Own()->Control<QLineEdit>(ViewPropertyPage::kNameEditId);
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("New"));
    ASSERT_TRUE(sheet->ApplyButton()->isEnabled());
    // Apply does the work of OK without hiding: the name reaches the view, the title is rebuilt
    // from it, and the button goes grey again because no edit is left.
    QTest::mouseClick(sheet->ApplyButton(), Qt::LeftButton);
    Drain();
    EXPECT_EQ(view->Name(), QStringLiteral("New"));
    EXPECT_EQ(sheet->windowTitle(), view->GetTitlePrefix() + QStringLiteral(" [New]"));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
    name->clear();
    sheet->ApplyAllPages();
    // An empty name leaves the bare prefix, with no empty brackets.
    EXPECT_EQ(sheet->windowTitle(), view->GetTitlePrefix());
}

TEST_F(PropertySheet, CloseEscapeAndTheCloseCommandOnlyHide)
{
    SheetView* view = MakeView(QStringLiteral("Hide"));
    // Pass 0 closes the window and pass 1 presses Escape. The second pass also shows that a sheet
    // hidden by the first can be shown again.
    for (int way = 0; way < 2; ++way) {
        view->Sheet().ShowProperties(true, 0, true);
        Drain();
        // The guarded pointer becomes null if the sheet is destroyed, which is how the test tells
        // hiding from deleting.
        QPointer<CViewProperties> sheet = view->Sheet().ExistingPropertySheet();
        ASSERT_TRUE(sheet->isVisible());
        if (way == 0)
            sheet->close();
        else
            QTest::keyClick(sheet, Qt::Key_Escape);
        Drain();
        ASSERT_FALSE(sheet.isNull()) << way;
        EXPECT_FALSE(sheet->isVisible()) << way;
        EXPECT_FALSE(services_.IsViewPropertiesVisible()) << way;
    }
}

TEST_F(PropertySheet, ApplyPageOutsideThePagesThrows)
{
    SheetView* view = MakeView(QStringLiteral("Index"));
    CViewProperties* sheet = view->Sheet().PropertySheet();
    // Three pages make 0 to 2 valid, so 3 and -1 are the nearest indexes on either side. Page 1
    // applies although the sheet was never shown.
    EXPECT_THROW(sheet->ApplyPage(3), std::out_of_range);
    EXPECT_THROW(sheet->ApplyPage(-1), std::out_of_range);
    EXPECT_TRUE(sheet->ApplyPage(1));
}

TEST_F(PropertySheet, TheSecondViewsSheetShowsWhereTheFirstWasMoved)
{
    SheetView* first = MakeView(QStringLiteral("One"));
    SheetView* second = MakeView(QStringLiteral("Two"));
    // Clears the active frame, so neither view starts as the active one.
    workspace_->Client()->setActiveSubWindow(nullptr);
    first->Sheet().ShowProperties(true, 0, true);
    Drain();
    CViewProperties* firstSheet = first->Sheet().ExistingPropertySheet();
    ASSERT_TRUE(firstSheet->isVisible());
    // Moved relative to where it was placed, so the remembered position differs from the one the
    // sheet got by itself.
    firstSheet->move(firstSheet->pos() + QPoint(37, 23));
    const QPoint moved = firstSheet->pos();
    Drain();
    // Activating the second view's frame switches the sheets.
    hooks_.SwitchViewProperties(second, false);
    Drain();
    CViewProperties* secondSheet = second->Sheet().ExistingPropertySheet();
    ASSERT_NE(secondSheet, nullptr);
    EXPECT_FALSE(firstSheet->isVisible());
    EXPECT_TRUE(secondSheet->isVisible());
    // The second sheet was never placed before. It takes the position stored when the first one
    // was hidden.
    EXPECT_EQ(secondSheet->pos(), moved);
    EXPECT_TRUE(CViewProperties::HasSharedPlacement());
}

TEST_F(PropertySheet, AFirstShowUsesTheDefaultPosition)
{
    // The placement is shared by all sheets rather than held by one, so this expectation needs it
    // to be cleared before the test starts, whichever test ran earlier.
    EXPECT_FALSE(CViewProperties::HasSharedPlacement());
    SheetView* view = MakeView(QStringLiteral("Default"));
    view->Sheet().ShowProperties(true, 0, false);
    Drain();
    EXPECT_TRUE(view->Sheet().ExistingPropertySheet()->isVisible());
    // Nothing remembered until a sheet hides.
    EXPECT_FALSE(CViewProperties::HasSharedPlacement());
    // Hiding is the moment at which the position is stored; being visible is not enough.
    view->Sheet().HidePropertySheet();
    EXPECT_TRUE(CViewProperties::HasSharedPlacement());
}

TEST_F(PropertySheet, ShowingWithTheModeOffShowsNothing)
{
    SheetView* view = MakeView(QStringLiteral("Off"));
    // ShowPropertySheet, unlike ShowProperties, does not turn the mode on, and with the mode off
    // it must show nothing.
    view->Sheet().ShowPropertySheet(true);
    Drain();
    // Both outcomes are accepted: no sheet made at all, or one made and left hidden.
    EXPECT_TRUE(view->Sheet().ExistingPropertySheet() == nullptr || !view->Sheet().ExistingPropertySheet()->isVisible());
    // Hiding a sheet that does not exist changes nothing.
    SheetView* other = MakeView(QStringLiteral("Other"));
    other->Sheet().HidePropertySheet();
    // Hiding must not create the sheet merely to hide it.
    EXPECT_EQ(other->Sheet().ExistingPropertySheet(), nullptr);
}

TEST_F(PropertySheet, ShowPropertiesSelectsThePage)
{
    SheetView* view = MakeView(QStringLiteral("Pages"));
    // The second argument is the index of the page to open, here the observers page. Opening it
    // also initialises it.
    view->Sheet().ShowProperties(true, 2, true);
    Drain();
    EXPECT_EQ(view->Sheet().ExistingPropertySheet()->ActiveIndex(), 2);
    EXPECT_TRUE(view->ObserversPage()->IsInitialized());
    // No page has index 7, and the page that was active stays active.
    view->Sheet().ShowProperties(false, 7, true);
    EXPECT_EQ(view->Sheet().ExistingPropertySheet()->ActiveIndex(), 2);
    // Three calls leave both counters at 1, so at least one of the arguments reaches neither page.
    // Showing the sheet must not count as a refresh either.
    view->Sheet().ExistingPropertySheet()->RefreshObjectPage(1);
    view->Sheet().ExistingPropertySheet()->RefreshObjectPage(2);
    view->Sheet().ExistingPropertySheet()->RefreshObjectPage(3);
    EXPECT_EQ(view->Satellites()->refreshes, 1);
    EXPECT_EQ(view->ObserversPage()->refreshes, 1);
}

TEST_F(PropertySheet, MovingTheViewToAFloatingFrameMakesTheSheetAgain)
{
    SheetView* view = MakeView(QStringLiteral("Moving"));
    view->Time().SetTimeOffset(3.0, ViewOffsetUnit::Days);
    view->Sheet().ShowProperties(true, 1, true);
    Drain();
    // Becomes null when the old sheet is destroyed, so the wait below can tell the new sheet from
    // the old one even if the address is used again.
    QPointer<CViewProperties> before = view->Sheet().ExistingPropertySheet();
    const int loadsBefore = view->Satellites()->loads;
    workspace_->ToggleTopLevel(view);
    // The exchange may finish only as events are handled, so the test waits until the old sheet is
    // gone and a new one exists before it touches either.
    ASSERT_TRUE(PumpUntil([&] { return before.isNull() && view->Sheet().ExistingPropertySheet(); }));
    CViewProperties* after = view->Sheet().ExistingPropertySheet();
    EXPECT_EQ(after->PageCount(), 3);
    EXPECT_EQ(after->Page(0), view->Own());
    // Compared with the count before the move: the satellites page has to be loaded again for the
    // new sheet.
    EXPECT_GT(view->Satellites()->loads, loadsBefore);
    EXPECT_TRUE(PumpUntil([&] { return after->isVisible(); }));
    // The page that was open, index 1, is carried over to the new sheet.
    EXPECT_EQ(after->ActiveIndex(), 1);
}

TEST_F(PropertySheet, TheFontListHasNoVerticalFacesAndNoDuplicates)
{
    QComboBox combo;
    // An entry from before the fill, which must stay first: the fonts are added to the list and do
    // not replace it.
    combo.addItem(QStringLiteral("Already There"));
    ViewPropertyPage::FillFontNameCombo(&combo);
    const int once = combo.count();
    // Filling again adds nothing, since names already in the list are skipped.
    ViewPropertyPage::FillFontNameCombo(&combo);
    EXPECT_EQ(combo.count(), once);
    QSet<QString> seen;
    for (int i = 0; i < combo.count(); ++i) {
        const QString name = combo.itemText(i);
        EXPECT_FALSE(name.isEmpty());
        // Windows marks the vertical variant of a font family with a leading @.
        EXPECT_FALSE(name.startsWith(QLatin1Char('@'))) << name.toStdString();
        EXPECT_FALSE(seen.contains(name)) << name.toStdString();
        seen.insert(name);
    }
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Already There"));
    // The other direction: each family Qt knows without that mark must be in the list, so the
    // filter drops nothing else.
    for (const QString& family : QFontDatabase::families())
        if (!family.startsWith(QLatin1Char('@'))) {
            EXPECT_TRUE(seen.contains(family)) << family.toStdString();
        }
    // A missing combo is accepted and ignored.
    ViewPropertyPage::FillFontNameCombo(nullptr);
}

TEST_F(PropertySheet, TheTimeUnitsComboHoldsTheFourUnits)
{
    QComboBox combo;
    ViewPropertyPage::FillTimeUnitsCombo(&combo);
    ASSERT_EQ(combo.count(), 4);
    // The data of each item equals its position, so the stored number and the row of a unit agree.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(combo.itemData(i).toInt(), i);
    EXPECT_EQ(combo.itemText(1), QString::fromUtf8(LoadStringText(IDS_UNIT_MINUTES)));
}

TEST_F(PropertySheet, ChooseButtonColorTakesTheChosenColourOnly)
{
    SheetView* view = MakeView(QStringLiteral("Colour"));
    ColorButton button;
    button.SetColor(0x0000FF);
    QColor offered;
    QColor answer = QColor(0, 255, 0);
    // The chooser stands in for the colour dialog and records what it was offered. It refers to
    // this test's locals, so it is valid only while the test runs.
    ViewPropertyPage::SetColorChooser([&](QWidget*, const QColor& initial) {
        offered = initial;
        return answer;
    });
    const int modifiedBefore = services_.modified;
    bool changed = false;
    EXPECT_TRUE(view->Own()->ChooseButtonColor(&button, &changed));
    // Colour numbers keep red in the low byte: 0x0000FF reaches the dialog as QColor(255, 0, 0).
    // The chosen green, 0x00FF00, reads the same in either byte order.
    EXPECT_EQ(offered, QColor(255, 0, 0));
    EXPECT_TRUE(changed);
    EXPECT_EQ(button.GetColor(), 0x00FF00u);
    EXPECT_EQ(services_.modified - modifiedBefore, 1);

    answer = QColor(); // Cancel
    changed = false;
    // An invalid colour means Cancel. The call still returns true, so only the changed flag tells
    // whether a colour was taken.
    EXPECT_TRUE(view->Own()->ChooseButtonColor(&button, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(button.GetColor(), 0x00FF00u);

    // A button without an enabled colour, like a null button, returns false.
    button.EnableColor(false);
    EXPECT_FALSE(view->Own()->ChooseButtonColor(&button, &changed));
    EXPECT_FALSE(view->Own()->ChooseButtonColor(nullptr, &changed));
}

TEST_F(PropertySheet, APageWithoutAViewAppliesAndLoadsNothing)
{
    ViewPropertyPage page;
    // Without a view there is nothing to load, so the page stays unloaded, and applying it
    // succeeds because nothing can be refused.
    page.LoadFromView();
    EXPECT_FALSE(page.IsLoaded());
    EXPECT_TRUE(page.ApplyToView());
}

TEST_F(PropertySheet, TheViewsOwnWritingIsNoEdit)
{
    SheetView* view = MakeView(QStringLiteral("Updating"));
    view->Sheet().ShowProperties(true, 0, true);
    Drain();
    const int modifiedBefore = services_.modified;
    // A key of the view changes the offset: the page follows, unmodified.
    view->OnCommand(command_id::kTimeAddMinute);
    // The added minute is shown as 60 because the offset still counts in seconds.
    EXPECT_EQ(OffsetEdit(view)->text(), QStringLiteral("60"));
    EXPECT_FALSE(view->Own()->IsModified());
    // The updating state must end with the write; were it left on, a user's later typing could be
    // taken for the view's own.
    EXPECT_FALSE(view->Own()->IsUpdating());
    // The command may mark the document more than once, so only the minimum is fixed.
    EXPECT_GE(services_.modified - modifiedBefore, 1);
}

TEST_F(PropertySheet, UpdatingAPageNeverOpenedChangesNothing)
{
    SheetView* view = MakeView(QStringLiteral("Never"));
    const int modifiedBefore = services_.modified;
    // The view refreshes its controls whether or not the page was opened. Before it is
    // initialised, that must neither fill the field nor mark the document.
    view->Time().UpdateTimeOffsetControls();
    view->UpdateCenterControls();
    EXPECT_EQ(services_.modified, modifiedBefore);
    EXPECT_TRUE(OffsetEdit(view)->text().isEmpty());
}

} // namespace
} // namespace sheettest

namespace sheettest {
namespace {

TEST_F(PropertySheet, TheApplicationTitleIsPaintedBottomLeft)
{
    SheetView* view = MakeView(QStringLiteral("Painted"));
    view->Sheet().ShowProperties(true, 0, true);
    Drain();
    CViewProperties* sheet = view->Sheet().ExistingPropertySheet();
    // A known size keeps the buttons clear of the area examined below.
    sheet->resize(560, 520);
    Drain();
    const QImage image = sheet->grab().toImage();
    // Setting this variable saves the picture for a look by eye; the test itself does not need the
    // file.
    if (const QByteArray path = qgetenv("SKYVANE_SHEET_SCREENSHOT"); !path.isEmpty())
        image.save(QString::fromLocal8Bit(path));
    // Left of the buttons, along the bottom: more than the plain background.
    const QRect area(4, image.height() - 30, image.width() / 3, 26);
    // The reference pixel is taken in the middle, two rows from the bottom, and must itself be
    // plain background, or the count means nothing.
    const QRgb background = image.pixel(image.width() / 2, image.height() - 2);
    int differing = 0;
    for (int y = area.top(); y < area.bottom(); ++y)
        for (int x = area.left(); x < area.right(); ++x)
            differing += image.pixel(x, y) != background;
    // The margin of 50 keeps a few stray pixels from passing as a painted title.
    EXPECT_GT(differing, 50);
}

} // namespace
} // namespace sheettest

namespace sheettest {
namespace {

TEST_F(PropertySheet, TheEditCommandsOpenTheirPage)
{
    SheetView* view = MakeView(QStringLiteral("Edit"));
    struct Case {
        int command;
        int page;
    };
    // The pages come in the order 2, 1, 0, so every command has to change the active page and none
    // passes because its page was already open.
    for (const Case& c : {Case{command_id::kEditViewObservers, 2}, Case{command_id::kEditViewSatellites, 1},
                          Case{command_id::kEditView, 0}}) {
        // Both flags start with a fixed value; enabled starts false, so the true checked below
        // must have been set by UpdateCommand.
        bool enabled = false;
        bool checked = true;
        ASSERT_TRUE(view->UpdateCommand(c.command, enabled, checked));
        EXPECT_TRUE(enabled);
        ASSERT_TRUE(view->OnCommand(c.command));
        Drain();
        EXPECT_TRUE(services_.IsViewPropertiesVisible());
        EXPECT_TRUE(view->Sheet().ExistingPropertySheet()->isVisible());
        EXPECT_EQ(view->Sheet().ExistingPropertySheet()->ActiveIndex(), c.page) << c.command;
    }
    // One selection on each page for its own command; kEditView, which runs last, adds none.
    EXPECT_EQ(view->Satellites()->selections, 1);
    EXPECT_EQ(view->ObserversPage()->selections, 1);
    // A view that no longer offers a satellites page must grey out the command for it.
    view->Restate([](ViewCapabilities& c) { c.satellitesPage = false; });
    bool enabled = true;
    bool checked = false;
    view->UpdateCommand(command_id::kEditViewSatellites, enabled, checked);
    EXPECT_FALSE(enabled);
}

TEST_F(PropertySheet, F1OpensTheHelpBeforeAnythingInThePageWasClicked)
{
    SheetView* view = MakeView(QStringLiteral("Help"));
    view->SetHelpTopic(QStringLiteral("ViewsRadar.htm"));
    view->Sheet().ShowProperties(true, 0, true);
    Drain();
    QPointer<CViewProperties> sheet = view->Sheet().ExistingPropertySheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    // Where the keys go while nothing inside a page has the focus yet.
    const std::vector<std::pair<const char*, QWidget*>> targets = {
        {"sheet", sheet.data()},
        {"tab bar", sheet->Tabs()->tabBar()},
        {"OK button", sheet->OkButton()},
    };
    for (const auto& [name, target] : targets) {
        // Emptied for every target, because the comparison demands exactly one entry: a key passed
        // from the tab bar or button up to the sheet must not open the help twice.
        services_.helpPages.clear();
        QTest::keyClick(target, Qt::Key_F1);
        EXPECT_EQ(services_.helpPages, std::vector<QString>{QStringLiteral("ViewsRadar.htm")}) << name;
    }
    // Other keys on the sheet open no help.
    services_.helpPages.clear();
    // A different key, and F1 with Shift, must both leave the list empty.
    QTest::keyClick(sheet->Tabs()->tabBar(), Qt::Key_F2);
    QTest::keyClick(sheet.data(), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(services_.helpPages.empty());
}

} // namespace
} // namespace sheettest
