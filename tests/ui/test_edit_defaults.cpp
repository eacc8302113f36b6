// The satellite and observer display-default editors: setters and their
// mixed states, getters, the notices a change sends, and the control table.

#include "ui/AppMessages.h"
#include "TestPaths.h"
#include "ui/ColorButton.h"
#include "ui/PrivateMessages.h"
#include "ui/ObserverEditDefaults.h"
#include "ui/SatelliteEditDefaults.h"
#include "ui/LineCombo.h"
#include "ui/ShapeCombo.h"
#include "views/framework/ViewBase.h"
#include "views/framework/ViewServices.h"
#include "model/observers/ObserverRegistry.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Drives the two display-default editors the way a program and a user would: values go in through
// setters, simulated clicks, keys or signals, and come back through getters and child widgets. An
// editor built with a Host sends its notices there, and the tests compare the whole recorded list,
// so an extra, missing or reordered notice fails. Row enabling is tested with a small view that
// refuses chosen control ids, and F1 with a services object that records pages. The colour chooser
// and the view services are set through free functions and outlive an editor, so the tests that
// set them put back an empty value before they end.
class Host final : public QObject {
public:
    // Message ids in order of arrival. Tests that make several changes clear it between them.
    std::vector<uint32_t> messages;

protected:
    void customEvent(QEvent* event) override
    {
        // Events that are not private messages give null here and are passed over, so they cannot
        // disturb the exact comparisons.
        if (PrivateMessageEvent* message = AsPrivateMessage(event))
            messages.push_back(message->Message());
    }
};

// A view that uses every control but the listed ones.
class PickyView final : public ViewBase {
public:
    // Takes the control ids the view does not use; an empty set makes a view that uses every
    // control.
    explicit PickyView(std::set<int> unused) : unused_(std::move(unused)) {}
    QString GetViewClassName() const override { return QStringLiteral("ViewPicky"); }
    void SaveToXml(pugi::xml_node&) override {}
    void StartWorkerThread() override {}
    // With {1013} the answer is false for 1013 and true for 1012.
    bool ShowsSatellitesPageControl(int controlId) const override { return !unused_.count(controlId); }

private:
    std::set<int> unused_;
};

// Finds a child by its object name, which is the control id in decimal, at any depth below the
// editor. An id without a widget of type T gives null, and the callers dereference the result at
// once, so a table here may name existing ids only.
template <class T = QWidget>
T* Control(QWidget& editor, int id)
{
    return editor.findChild<T*>(QString::number(id));
}

// A mixed box reads as checked even though the value passed with it is false. From mixed, the
// first click goes to checked and the second to unchecked; the observer's label box goes from
// mixed straight to unchecked.
TEST(SatelliteEditDefaults, MixedDisplayReadsCheckedAndOneClickChecksAndNotifies)
{
    Host host;
    SatelliteEditDefaults editor(nullptr, &host);
    editor.SetDisplay(false, true);
    EXPECT_EQ(editor.DisplayBox()->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(editor.IsDisplayChecked());
    QTest::mouseClick(editor.DisplayBox(), Qt::LeftButton);
    EXPECT_EQ(editor.DisplayBox()->checkState(), Qt::Checked);
    // The specific notice comes first and the general page notice second. SetDisplay above sent
    // nothing, or the list would be longer.
    EXPECT_EQ(host.messages, (std::vector<uint32_t>{UWM_SATELLITE_DISPLAY_CHANGED, UWM_SETTINGS_PAGE_CHANGED}));
    QTest::mouseClick(editor.DisplayBox(), Qt::LeftButton);
    EXPECT_FALSE(editor.IsDisplayChecked());
}

// Both length edits share one reading rule: take the number at the start of the text, then hold it
// between 0 and 1000. Text without a number reads as 0.
TEST(SatelliteEditDefaults, TrackLengthsReadWithinTheirBounds)
{
    SatelliteEditDefaults editor;
    struct Case {
        const char* text;
        double value;
    };
    // " 12.5x" shows that leading blanks and trailing letters are tolerated, and "1e9" that the
    // exponent is read, since stopping at the 1 would give 1.0 and not 1000. "nan" needs care of
    // its own: comparisons with it are false, so a plain clamp would let it through.
    for (const Case c : {Case{"1500", 1000.0}, Case{"-3", 0.0}, Case{"abc", 0.0}, Case{" 12.5x", 12.5}, Case{"", 0.0},
                         Case{"nan", 0.0}, Case{"1e9", 1000.0}}) {
        editor.ForwardEdit()->setText(QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(editor.GetForwardTrackLength(), c.value) << c.text;
        editor.BackwardEdit()->setText(QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(editor.GetBackwardTrackLength(), c.value) << c.text;
    }
}

TEST(SatelliteEditDefaults, SettersDoNotNotifyTypingDoes)
{
    Host host;
    SatelliteEditDefaults editor(nullptr, &host);
    // The second argument of a setter marks the value as mixed; false shows the value itself.
    editor.SetForwardTrackLength(1.5, false);
    editor.SetElevationsText("5,10", false);
    EXPECT_EQ(editor.ForwardEdit()->text(), QStringLiteral("1.5"));
    // Checked before the key press, so the notices found afterwards can come from typing alone.
    EXPECT_TRUE(host.messages.empty());
    QTest::keyClick(editor.ForwardEdit(), Qt::Key_7);
    EXPECT_EQ(host.messages, (std::vector<uint32_t>{UWM_SATELLITE_TRACK_FORWARD_CHANGED, UWM_SETTINGS_PAGE_CHANGED}));
    // Mixed empties the edit and drops the 2.0. An empty edit reads as 0.0, so the length getter
    // alone cannot tell mixed from zero.
    editor.SetForwardTrackLength(2.0, true);
    EXPECT_TRUE(editor.ForwardEdit()->text().isEmpty());
}

TEST(SatelliteEditDefaults, TrackUnitsAndStyleSelections)
{
    SatelliteEditDefaults editor;
    editor.SetTrackUnits(3, false);
    EXPECT_EQ(editor.GetTrackUnits(), 3);
    // A value without an entry leaves the selection alone, so 3 is still read back. Handing 7
    // straight to QComboBox as an index past its end would have cleared it.
    editor.SetTrackUnits(7, false);
    EXPECT_EQ(editor.GetTrackUnits(), 3);
    // Unlike 7, the value -1 does clear the selection, and the getter then reports -1.
    editor.SetTrackUnits(-1, false);
    EXPECT_EQ(editor.UnitsCombo()->currentIndex(), -1);
    EXPECT_EQ(editor.GetTrackUnits(), -1);
    editor.SetTrackStyle(4, false);
    EXPECT_EQ(editor.GetTrackStyle(), 4);
    // For a mixed combo the getter gives -1, whatever value came with the call; the earlier 4 does
    // not survive.
    editor.SetTrackStyle(2, true);
    EXPECT_EQ(editor.GetTrackStyle(), -1);
    EXPECT_EQ(editor.UnitsCombo()->itemText(1), QStringLiteral("Orbits"));
    // The first row carries the value 1, so a style value is not its row number. Code that fills
    // or reads this combo has to go through the item data.
    EXPECT_EQ(editor.StyleCombo()->itemData(0).toInt(), 1);
}

// Neighbouring properties get different values (line styles 2, 3 and 5, two unlike colours,
// alternating check marks), so a setter wired to the wrong control shows up in the getters.
TEST(SatelliteEditDefaults, ValuesRoundTripAndMixedShowNothing)
{
    SatelliteEditDefaults editor;
    editor.SetColor(0x102030, false);
    editor.SetBackgroundColor(0x405060, false);
    editor.SetShape(7, false);
    editor.SetForwardLineStyle(2, false);
    editor.SetBackwardLineStyle(3, false);
    editor.SetOutlineLineStyle(5, false);
    editor.SetOutline(true, false);
    editor.SetShade(false, false);
    editor.SetLabel(true, false);
    editor.SetBackground(false, false);
    EXPECT_EQ(editor.GetColor(), 0x102030u);
    EXPECT_EQ(editor.GetBackgroundColor(), 0x405060u);
    EXPECT_EQ(editor.GetShape(), 7);
    EXPECT_EQ(editor.GetForwardLineStyle(), 2);
    EXPECT_EQ(editor.GetBackwardLineStyle(), 3);
    EXPECT_EQ(editor.GetOutlineLineStyle(), 5);
    EXPECT_TRUE(editor.IsOutlineChecked());
    EXPECT_FALSE(editor.IsShadeChecked());
    EXPECT_TRUE(editor.IsLabelChecked());
    EXPECT_FALSE(editor.IsBackgroundChecked());
    // A mixed swatch ignores the new colour and keeps the last plain one under its hatching:
    // 0x999999 is dropped and 0x102030 is still read.
    editor.SetColor(0x999999, true);
    EXPECT_TRUE(editor.ColorSwatch()->IsHatched());
    EXPECT_EQ(editor.GetColor(), 0x102030u);
    // Combos behave differently from swatches when mixed: they keep no last value and read as -1.
    editor.SetShape(1, true);
    editor.SetForwardLineStyle(1, true);
    EXPECT_EQ(editor.GetShape(), -1);
    EXPECT_EQ(editor.GetForwardLineStyle(), -1);
}

TEST(SatelliteEditDefaults, AViewWithoutTrackStyleGreysItAndItsLabel)
{
    SatelliteEditDefaults editor;
    PickyView view({1013});
    // Each row holds a label id, the control id the view is asked about, and a group box id, with
    // 0 where there is none.
    const EditorControlEntry table[] = {{1099, 1013, 0}, {1096, 1012, 1180}};
    // With true the view decides row by row: it refuses 1013, so that control and its label 1099
    // go grey, while 1012 and 1096 stay usable.
    editor.EnableForView(&view, table, true);
    EXPECT_FALSE(Control(editor, 1013)->isEnabled());
    EXPECT_FALSE(Control(editor, 1099)->isEnabled());
    EXPECT_TRUE(Control(editor, 1012)->isEnabled());
    EXPECT_TRUE(Control(editor, 1096)->isEnabled());
    // A group box keeps what it holds usable.
    editor.EnableForView(&view, table, false);
    // With false the control is disabled although the view uses it. Its group box 1180 must stay
    // enabled, because Qt disables the children of a disabled widget along with it.
    EXPECT_FALSE(Control(editor, 1012)->isEnabled());
    EXPECT_TRUE(Control(editor, 1180)->isEnabled());
}

TEST(SatelliteEditDefaults, ChoiceChangesNotify)
{
    Host host;
    SatelliteEditDefaults editor(nullptr, &host);
    struct Case {
        QComboBox* combo;
        uint32_t message;
    };
    // The forward and backward line combos send the messages with UNITS in their names; the units
    // combo has a message of its own.
    for (const Case c : {Case{editor.SymbolCombo(), UWM_SATELLITE_SYMBOL_CHANGED},
                         Case{editor.ForwardLineCombo(), UWM_SATELLITE_FORWARD_UNITS_CHANGED},
                         Case{editor.BackwardLineCombo(), UWM_SATELLITE_BACKWARD_UNITS_CHANGED},
                         Case{editor.OutlineLineCombo(), UWM_SATELLITE_FOOTPRINT_LINE_CHANGED},
                         Case{editor.UnitsCombo(), UWM_SATELLITE_TRACK_UNITS_CHANGED},
                         Case{editor.StyleCombo(), UWM_SATELLITE_TRACK_STYLE_CHANGED}}) {
        host.messages.clear();
        // QComboBox emits activated for a choice made by the user, not for a selection set by
        // code, which is how the setters can stay silent. Emitting it by hand stands for that
        // choice without opening the popup. No event loop runs before the check below, so the
        // notices have to be delivered directly, not posted.
        emit c.combo->activated(1);
        EXPECT_EQ(host.messages, (std::vector<uint32_t>{c.message, UWM_SETTINGS_PAGE_CHANGED})) << c.message;
    }
}

TEST(SatelliteEditDefaults, ColourSwatchAsksForAColour)
{
    Host host;
    SatelliteEditDefaults editor(nullptr, &host);
    // An unusual start colour, so the check on the offered colour proves that the swatch passed
    // its own current value.
    editor.SetColor(0x000001, false);
    uint32_t offered = 0;
    // Takes the place of the modal colour dialog, which would block the test. A value in the
    // result means accepted, an empty optional means cancelled. The lambda refers to the local
    // variable offered, so it must not stay installed after the test.
    SetEditorColorChooser([&offered](uint32_t current, QWidget*) {
        offered = current;
        return std::optional<uint32_t>(0x0A0B0C);
    });
    QTest::mouseClick(editor.ColorSwatch(), Qt::LeftButton);
    EXPECT_EQ(offered, 0x000001u);
    EXPECT_EQ(editor.GetColor(), 0x0A0B0Cu);
    EXPECT_EQ(host.messages, (std::vector<uint32_t>{UWM_SATELLITE_COLOR_CHANGED, UWM_SETTINGS_PAGE_CHANGED}));
    // Cancelled: nothing changes, nothing is sent.
    host.messages.clear();
    SetEditorColorChooser([](uint32_t, QWidget*) { return std::optional<uint32_t>(); });
    QTest::mouseClick(editor.BackgroundSwatch(), Qt::LeftButton);
    EXPECT_TRUE(host.messages.empty());
    // An empty function takes the test's chooser out again, so later tests do not meet it.
    SetEditorColorChooser({});
}

TEST(ObserverEditDefaults, MixedBoxReadsCheckedUntilOneClickClearsIt)
{
    Host host;
    ObserverEditDefaults editor(nullptr, &host);
    editor.SetLabel(true, true);
    EXPECT_TRUE(editor.IsLabelChecked());
    // One click on the mixed box goes to unchecked, the opposite of the satellite display box,
    // which becomes checked. The next click checks it again.
    QTest::mouseClick(editor.LabelBox(), Qt::LeftButton);
    EXPECT_EQ(editor.LabelBox()->checkState(), Qt::Unchecked);
    EXPECT_EQ(host.messages, (std::vector<uint32_t>{UWM_OBSERVER_LABEL_CHANGED, UWM_SETTINGS_PAGE_CHANGED}));
    QTest::mouseClick(editor.LabelBox(), Qt::LeftButton);
    EXPECT_TRUE(editor.IsLabelChecked());
}

TEST(ObserverEditDefaults, MixedSwatchKeepsTheLastColour)
{
    ObserverEditDefaults editor;
    editor.SetBackgroundColor(0x335577, false);
    // The black passed along with mixed is ignored; the swatch hatches and keeps 0x335577.
    editor.SetBackgroundColor(0x000000, true);
    EXPECT_TRUE(editor.BackgroundSwatch()->IsHatched());
    EXPECT_EQ(editor.GetBackgroundColor(), 0x335577u);
    editor.SetShape(4, false);
    EXPECT_EQ(editor.GetShape(), 4);
    // Passing the shape already selected still clears the selection, because the mixed flag wins
    // over the value.
    editor.SetShape(4, true);
    EXPECT_EQ(editor.GetShape(), -1);
}

TEST(ObserverEditDefaults, WithoutAViewEveryRowIsDisabled)
{
    ObserverEditDefaults editor;
    // A label id of 0 means the row has no label to grey; only the last row names one, 1037.
    const EditorControlEntry table[] = {{0, 1094, 0}, {0, 1023, 0}, {0, 1182, 0},
                                        {0, 1090, 0}, {0, 1185, 0}, {1037, 1081, 0}};
    // A null view counts as one that uses no control, so all rows go grey although the last
    // argument is true.
    editor.EnableForView(nullptr, table, true);
    for (const EditorControlEntry& entry : table)
        EXPECT_FALSE(Control(editor, entry.control)->isEnabled()) << entry.control;
    EXPECT_FALSE(Control(editor, 1037)->isEnabled());
    // The same editor is used again, which shows that the disabling is undone once a view wants
    // the controls.
    PickyView view({});
    editor.EnableForView(&view, table, true);
    for (const EditorControlEntry& entry : table)
        EXPECT_TRUE(Control(editor, entry.control)->isEnabled()) << entry.control;
}

TEST(SatelliteEditDefaults, DrawsItsThreeGroups)
{
    SatelliteEditDefaults satellite;
    satellite.SetColor(0x00FFFF, false);
    satellite.SetBackgroundColor(0, true);
    // The editor is never shown, so it gets its preferred size by hand before grab renders it.
    satellite.resize(satellite.sizeHint());
    // Checks that a picture could be written, not what it shows; the file is there to be looked
    // at. The hatched background swatch comes from the mixed call above.
    EXPECT_TRUE(satellite.grab().toImage().save((QString::fromUtf8(SKYVANE_BINARY_DIR) + QStringLiteral("/satellite_editor.png"))));
    ObserverEditDefaults observer;
    observer.SetColor(0x00FF00, false);
    observer.resize(observer.sizeHint());
    EXPECT_TRUE(observer.grab().toImage().save((QString::fromUtf8(SKYVANE_BINARY_DIR) + QStringLiteral("/observer_editor.png"))));
}

} // namespace

namespace {

// Keeps the help pages asked for.
class HelpServices final : public ViewServices {
public:
    ObserverRegistry& Observers() override { return observers; }
    SatelliteCatalog* Satellites() override { return nullptr; }
    SPICEBodyCatalog* Bodies() override { return nullptr; }
    void SetModified() override {}
    bool DisplaysLocalTime() const override { return false; }
    double GlobalOffsetDays() const override { return 0.0; }
    // Records the page and opens nothing, so a test can compare both the pages asked for and their
    // number.
    void ShowHelpPage(const QString& page) override { pages.push_back(page.toStdString()); }
    bool PlaceViewInFrame(ViewBase&) override { return false; }
    void ToggleTopLevel(ViewBase&) override {}

    ObserverRegistry observers;
    std::vector<std::string> pages;
};

TEST(EditDefaultsHelp, F1OpensEachEditorsTopicFromAnyOfItsControls)
{
    HelpServices services;
    // Installs a pointer to a local object, so it has to be taken back before this test returns.
    SetViewServices(&services);
    SatelliteEditDefaults satellite;
    ObserverEditDefaults observer;
    struct Case {
        QWidget* target;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> pages;
    };
    const std::vector<std::string> satellites{"GlobalSettingsSatellites.htm"};
    const std::vector<std::string> observers{"GlobalSettingsObservers.htm"};
    // The editors themselves and some of their children are targets. Qt passes a key event that a
    // child does not accept on to its parent, which is how a single handler in the editor can
    // serve its controls.
    const Case cases[] = {
        {&satellite, Qt::NoModifier, satellites},
        {satellite.ForwardEdit(), Qt::NoModifier, satellites},
        {satellite.DisplayBox(), Qt::NoModifier, satellites},
        {satellite.UnitsCombo(), Qt::NoModifier, satellites},
        {&observer, Qt::NoModifier, observers},
        {observer.LabelBox(), Qt::NoModifier, observers},
        // Shift+F1 is not the help key.
        {&observer, Qt::ShiftModifier, {}},
    };
    for (const Case& c : cases) {
        services.pages.clear();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, c.modifiers);
        QCoreApplication::sendEvent(c.target, &press);
        // The whole list is compared, so a topic opened twice by child and parent would fail as
        // well.
        EXPECT_EQ(services.pages, c.pages) << c.target->metaObject()->className();
    }
    SetViewServices(nullptr);
}

} // namespace
