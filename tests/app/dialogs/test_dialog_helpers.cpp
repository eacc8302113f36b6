// The dialog helpers: numbers read from controls in the C locale whatever the
// user's locale, and the information pages of satellites and bodies.

#include "app/application/SkyvaneApp.h"
#include "app/dialogs/DialogHelpers.h"
#include "dialog_test_support.h"
#include "model/elements/TwoLineElements.h"
#include "satellite_test_support.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using dialogtest::ReportRecorder;
using dialogtest::UrlCatcher;

// The user's locale is German (decimal comma) while it lives.
class GermanLocale {
public:
    // Copied into a string because later setlocale calls may overwrite the text the pointer leads
    // to.
    GermanLocale() : old_(std::setlocale(LC_ALL, nullptr))
    {
        // Systems spell the name differently; the second spelling is tried only when the first
        // returns null, which leaves the locale as it was.
        german_ = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE.utf8");
        // Qt keeps a default locale of its own, apart from the C library's. Widgets made after
        // this take it, which gives the spin box below its decimal comma.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~GermanLocale()
    {
        std::setlocale(LC_ALL, old_.c_str());
        // Qt's default goes to the C locale, not to a saved one, unlike the line above.
        QLocale::setDefault(QLocale::c());
    }
    bool Active() const { return german_; }

private:
    std::string old_;
    bool german_ = false;
};

TEST(GetDlgItemDouble, ReadsTheLeadingNumberInTheCLocale)
{
    GermanLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "the de_DE locale is not installed";
    // Without this the test could pass for the wrong reason: a reader that follows the user's
    // locale gives the expected values too while that locale uses a point.
    ASSERT_EQ(std::strtod("2,5", nullptr), 2.5) << "the process really reads commas now";

    QWidget dialog;
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("range"));
    // Reading stops at the first character that does not fit: "2,5" gives 2.0 and "  -1.25e2 km"
    // gives -125. No number gives 0, an overflow such as "1e400" gives infinity, and hexadecimal
    // is accepted, so "0x10" is 16.
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"2.5", 2.5},      {"2,5", 2.0},     {"  -1.25e2 km", -125.0}, {"", 0.0},  {"abc", 0.0},
        {"+.5", 0.5},      {"1e400", HUGE_VAL}, {"0x10", 16.0},        {"7", 7.0}, {"\t42.0\n", 42.0},
    };
    for (const Case& c : cases) {
        edit->setText(QString::fromUtf8(c.text));
        // Both forms, by name within the dialog and by the control itself, must agree.
        EXPECT_EQ(GetDlgItemDouble(&dialog, QStringLiteral("range")), c.value) << '"' << c.text << '"';
        EXPECT_EQ(GetDlgItemDouble(edit), c.value) << '"' << c.text << '"';
    }

    auto* label = new QLabel(QStringLiteral("12.75"), &dialog);
    label->setObjectName(QStringLiteral("label"));
    auto* combo = new QComboBox(&dialog);
    combo->setObjectName(QStringLiteral("combo"));
    // Set before the text, since only an editable combo box has an edit text.
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("3.5 s"));
    auto* spin = new QDoubleSpinBox(&dialog);
    spin->setObjectName(QStringLiteral("spin"));
    spin->setValue(4.25); // shown as "4,25" in German
    EXPECT_EQ(GetDlgItemDouble(&dialog, QStringLiteral("label")), 12.75);
    EXPECT_EQ(GetDlgItemDouble(&dialog, QStringLiteral("combo")), 3.5);
    // The value is 4.25, but the text is read, and "4,25" stops at the comma.
    EXPECT_EQ(GetDlgItemDouble(&dialog, QStringLiteral("spin")), 4.0) << "the control's text, as the user sees it";
    // A missing control and a null pointer give 0 as well, so a caller cannot tell them from a
    // typed zero.
    EXPECT_EQ(GetDlgItemDouble(&dialog, QStringLiteral("nothing")), 0.0);
    EXPECT_EQ(GetDlgItemDouble(nullptr, QStringLiteral("range")), 0.0);
    EXPECT_EQ(GetDlgItemDouble(nullptr), 0.0);
}

TEST(NssdcHost, SettingOrThePublicService)
{
    // A blank setting counts as unset. Otherwise blanks around it and the slash at its end are
    // removed, while a scheme in front stays.
    struct Case {
        const char* setting; // nullptr: unset
        const char* host;
    } cases[] = {
        {nullptr, "nssdc.gsfc.nasa.gov"},
        {"", "nssdc.gsfc.nasa.gov"},
        {"   ", "nssdc.gsfc.nasa.gov"},
        {"https://mirror.example.org/", "https://mirror.example.org"},
        {" archive.example.org ", "archive.example.org"},
    };
    for (const Case& c : cases) {
        MemoryProfileStore profile;
        if (c.setting)
            profile.WriteString("SERVICES", "NSSDC_HOST", c.setting);
        EXPECT_EQ(NssdcHost(profile), c.host) << (c.setting ? c.setting : "(unset)");
    }
}

// An application object with a few satellites and the bodies, not started.
class ObjectPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_.Bodies().LoadBodies();
        Add("ISS-LIKE", 25544, false);
        Add("MOLNIYA-LIKE", 40001, true);
    }
    // A failed ASSERT leaves only this helper, not SetUp. The satellite is stored under the number
    // passed in; the one parsed from the element set is not used.
    void Add(const std::string& name, uint32_t number, bool userDefined)
    {
        const satellite_test::TleCase& set = satellite_test::TleCases().at(name);
        OrbitMeanElementsMessage elements;
        uint32_t parsed = 0;
        ASSERT_TRUE(ParseTwoLineElements(set.line1, set.line2, elements, parsed));
        Satellite* satellite =
            Satellite::CreateFromElements(app_.Satellites().GetRegistry(), number, name, elements, userDefined);
        ASSERT_NE(satellite, nullptr);
        ASSERT_TRUE(app_.Satellites().SetAt(number, satellite));
    }

    CSkyvaneApp app_;
};

TEST_F(ObjectPagesTest, NssdcPagesOfSatellitesAndBodies)
{
    UrlCatcher desktop;
    ShowObjectNssdcPage(MakeSatelliteId(25544));
    ShowObjectNssdcPage(MakeSatelliteId(40001)); // user-made: no page
    ShowObjectNssdcPage(MakeSatelliteId(99999)); // not in the catalogue
    ShowObjectNssdcPage(MakeSPICEBodyId(4));
    // An observer and the empty id have no page either, so of the six calls just the first and the
    // fourth open one.
    ShowObjectNssdcPage(MakeObserverId(1));
    ShowObjectNssdcPage(kNoObjectId);
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened[0].host(), QStringLiteral("nssdc.gsfc.nasa.gov"));
    EXPECT_EQ(desktop.opened[0].path(), QStringLiteral("/nmc/spacecraftDisplay.do"));
    EXPECT_TRUE(desktop.opened[0].query().startsWith(QStringLiteral("id=")));
    EXPECT_TRUE(desktop.opened[0].query().contains(QStringLiteral("067A")));
    EXPECT_EQ(desktop.opened[1], QUrl(QStringLiteral("https://nssdc.gsfc.nasa.gov/planetary/factsheet/marsfact.html")));

    // Another host from the settings.
    app_.Profile().WriteString("SERVICES", "NSSDC_HOST", "archive.example.org");
    desktop.opened.clear();
    ShowObjectNssdcPage(MakeSatelliteId(25544));
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0].host(), QStringLiteral("archive.example.org"));
    // An empty setting counts as unset, so this brings back the default host.
    app_.Profile().WriteString("SERVICES", "NSSDC_HOST", "");
}

TEST_F(ObjectPagesTest, PageThatCannotOpenIsReportedOnce)
{
    ReportRecorder reports; // no desktop handler here
    ShowObjectNssdcPage(MakeSatelliteId(25544));
    // One line in all: the failure is not reported again by a second layer.
    ASSERT_EQ(reports.Lines().size(), 1u);
    EXPECT_TRUE(reports.HasWarningWith("/nmc/spacecraftDisplay.do?id="));
}

TEST_F(ObjectPagesTest, InformationOfSatellitesAndBodies)
{
    UrlCatcher desktop;
    std::vector<uint32_t> selected;
    int shown = 0;
    bool selectResult = true;
    // The hooks hold references to this test's locals, so they must be taken out before it ends.
    // The first selects the satellite and tells whether that worked; the second shows the dialog.
    SetSatelliteInformationHooks({[&](uint32_t number) {
                                      selected.push_back(number);
                                      return selectResult;
                                  },
                                  [&] { ++shown; }});
    ShowObjectInformation(MakeSatelliteId(25544));
    // The next satellite is still passed to the selection, and so recorded, but the dialog is not
    // shown for it.
    selectResult = false;
    ShowObjectInformation(MakeSatelliteId(40001));
    ShowObjectInformation(MakeSPICEBodyId(4));
    ShowObjectInformation(MakeSPICEBodyId(123456)); // no such body
    ShowObjectInformation(MakeObserverId(1));
    SetSatelliteInformationHooks({});
    ShowObjectInformation(MakeSatelliteId(25544)); // no dialog installed: nothing

    EXPECT_EQ(selected, (std::vector<uint32_t>{25544, 40001}));
    EXPECT_EQ(shown, 1) << "shown only after a successful selection";
    // The body opens a web page instead of the dialog; the unknown body and the observer open
    // nothing.
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("https://en.wikipedia.org/wiki/Mars"))});
}

} // namespace
