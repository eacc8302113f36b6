// The view font: the size rules, the page controls with the substitute of a
// face that is not installed, and the document attributes.

#include "sheet_test_support.h"

#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"
#include "views/framework/output/FontSettings.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>

namespace sheettest {
namespace {

class ViewFontTest : public SheetFixture {};

// The expected sizes fit one formula: width / 400 rounded, plus 6, plus the font's own size, with
// a floor of 6. For size 5 and width 1400 that is 3.5 rounded to 4, plus 6, plus 5, giving 15.
TEST_F(ViewFontTest, SizeRules)
{
    struct Case {
        int size;
        int width;
        int scaled;
    };
    // Widths 200 and 1000 land on 0.5 and 2.5, where rounding half to even would give 0 and 2, so
    // these two cases pin the rounding mode; 600 and 1400 come out the same either way.
    const Case scaled[] = {
        {0, 1000, 9},   // 2.5 rounds away from zero
        {-20, 200, 6},  // never below 6
        {0, 0, 6},      {0, 200, 7}, {5, 1400, 15}, {0, 600, 8}, {-3, 1000, 6}, {-2, 1000, 7},
    };
    for (const Case& c : scaled) {
        FontSettings font;
        font.size = c.size;
        EXPECT_EQ(ViewFont::ScaledFontSize(font, QRect(0, 0, c.width, 100)), c.scaled) << c.size << " " << c.width;
    }
    // These fit size + 10 with the same floor: -4 reaches 6 exactly, -3 is the first above it, and
    // -8 would be 2 but is held at 6.
    const std::pair<int, int> minimum[] = {{-8, 6}, {2, 12}, {-4, 6}, {-3, 7}, {0, 10}};
    for (const auto& [size, expected] : minimum) {
        FontSettings font;
        font.size = size;
        EXPECT_EQ(ViewFont::MinFontSize(font), expected) << size;
    }
}

TEST_F(ViewFontTest, TheViewDrawsWithTheCommittedFont)
{
    SheetView* view = MakeView(QStringLiteral("Font"));
    EXPECT_EQ(view->EditedFont().size, 0);
    EXPECT_FALSE(view->EditedFont().faceName.isEmpty());
    // The worker is stopped first, so the commits below run without it.
    view->HandOver().Worker().Stop();
    view->EditedFont().size = -8;
    view->Commit();
    EXPECT_EQ(view->GetMinFontSize(), 6);
    EXPECT_EQ(view->GetScaledFontSize(QRect(0, 0, 1000, 10)), 6);
    view->EditedFont().size = 2;
    view->Commit();
    EXPECT_EQ(view->GetMinFontSize(), 12);
    // At width 1000 the unadjusted size is 9, so size 2 gives 11, while -8 above would give 1 and
    // is raised to 6.
    EXPECT_EQ(view->GetScaledFontSize(QRect(0, 0, 1000, 10)), 11);
}

TEST_F(ViewFontTest, ThePageShowsAndReadsTheFont)
{
    const QStringList families = QFontDatabase::families();
    // first() and last() below need a non-empty list, so the test ends here when there are no
    // families.
    ASSERT_FALSE(families.isEmpty());
    SheetView* view = MakeView(QStringLiteral("Page"));
    view->EditedFont() = {families.last(), true, false, -3};
    view->Sheet().ShowProperties(true, 0, true);
    Drain();
    ViewPropertyPage* page = view->Own();
    auto* face = page->Control<QComboBox>(ViewFont::kFaceComboId);
    auto* size = page->Control<QLineEdit>(ViewFont::kSizeEditId);
    auto* bold = page->Control<QCheckBox>(ViewFont::kBoldCheckId);
    auto* italic = page->Control<QCheckBox>(ViewFont::kItalicCheckId);
    ASSERT_TRUE(face && size && bold && italic);
    EXPECT_EQ(face->currentText(), families.last());
    EXPECT_EQ(size->text(), QStringLiteral("-3"));
    EXPECT_TRUE(bold->isChecked());
    EXPECT_FALSE(italic->isChecked());
    // Filling the controls from the font must not count as an edit by the user.
    EXPECT_FALSE(page->IsModified());

    face->setCurrentIndex(0);
    size->setText(QStringLiteral("4"));
    italic->setChecked(true);
    bold->setChecked(false);
    EXPECT_TRUE(page->IsModified());
    ASSERT_TRUE(view->Sheet().ExistingPropertySheet()->ApplyAllPages());
    // Apply carries the controls into the edited font. The parentheses keep the commas of the
    // braced value from splitting the macro's arguments.
    EXPECT_EQ(view->EditedFont(), (FontSettings{families.first(), false, true, 4}));

    // A size out of range is refused and says so; the font stays.
    size->setText(QStringLiteral("500"));
    EXPECT_FALSE(view->ReadFontControls());
    EXPECT_TRUE(page->LastRefusal().contains(QString::fromUtf8(LoadStringText(IDS_FIELD_FONT_SIZE))));
    EXPECT_EQ(view->EditedFont().size, 4);
}

TEST_F(ViewFontTest, AFaceThatIsNotInstalledSelectsItsSubstitute)
{
    SheetView* view = MakeView(QStringLiteral("Substitute"));
    view->Sheet().ShowProperties(true, 0, true);
    Drain();
    auto* face = view->Own()->Control<QComboBox>(ViewFont::kFaceComboId);
    ASSERT_NE(face, nullptr);
    const QString missing = QStringLiteral("Skyvane Missing Face");
    ASSERT_EQ(face->findText(missing, Qt::MatchExactly), -1);
    // QFontInfo reports the family Qt really uses for the missing name, which is the entry the
    // combo box should show.
    const QString substitute = QFontInfo(QFont(missing)).family();
    const int expected = face->findText(substitute, Qt::MatchExactly);
    // Start from the last entry, so that a selection made by SetFontControls can be seen. If the
    // substitute is not in the list either, this entry has to stay selected.
    face->setCurrentIndex(face->count() - 1);
    FontSettings font{missing, false, false, 0};
    view->SetFontControls(font);
    if (expected >= 0)
        EXPECT_EQ(face->currentIndex(), expected) << substitute.toStdString();
    else
        EXPECT_EQ(face->currentIndex(), face->count() - 1);
    // The saved name itself stays.
    EXPECT_EQ(font.faceName, missing);
    // An empty name becomes the system face.
    FontSettings empty;
    // The font is passed by reference and may be changed: here the name is filled in, while the
    // missing name above was left alone.
    view->SetFontControls(empty);
    EXPECT_EQ(empty.faceName, ViewFont::SystemFaceName());
}

TEST_F(ViewFontTest, FontAttributesRoundTripThroughTheDocument)
{
    SheetView* view = MakeView(QStringLiteral("Saved"));
    view->EditedFont() = {QStringLiteral("Some Face"), true, true, -7};
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Views");
    view->SaveToXml(root);
    pugi::xml_node properties = root.first_child().child("Properties");
    ASSERT_TRUE(properties);
    std::vector<std::string> names;
    // Collected in document order, so the comparison checks the order of the attributes as well as
    // their names.
    for (pugi::xml_attribute attribute : properties.attributes())
        if (std::string(attribute.name()).rfind("FONT_", 0) == 0)
            names.emplace_back(attribute.name());
    EXPECT_EQ(names, (std::vector<std::string>{"FONT_NAME", "FONT_SIZE", "FONT_BOLD", "FONT_ITALIC"}));
    EXPECT_STREQ(properties.attribute("FONT_SIZE").value(), "-7");
    EXPECT_STREQ(properties.attribute("FONT_BOLD").value(), "1");

    auto* copy = new SheetView();
    copy->LoadFromXml(root.first_child());
    EXPECT_EQ(copy->EditedFont(), view->EditedFont());
    delete copy;

    struct Case {
        const char* xml;
        FontSettings expected;
    };
    const FontSettings start{QStringLiteral("Start"), false, true, 3};
    // An absent attribute keeps the starting value, but unreadable text such as "abc" sets the
    // size to 0, not 3. Bold "2" counts as true, which pugixml's own as_bool would not accept.
    // 4294967286 is 2^32 - 10, so it reads as -10 in 32 signed bits.
    const Case cases[] = {
        {"<Properties/>", start},
        {"<Properties FONT_BOLD=\"2\" FONT_ITALIC=\"0\"/>", {QStringLiteral("Start"), true, false, 3}},
        {"<Properties FONT_NAME=\"\" FONT_SIZE=\"4294967286\"/>", {QString(), false, true, -10}},
        {"<Properties FONT_SIZE=\"abc\"/>", {QStringLiteral("Start"), false, true, 0}},
    };
    for (const Case& c : cases) {
        pugi::xml_document element;
        ASSERT_TRUE(element.load_string(c.xml));
        // Each case needs a fresh copy, because Load leaves fields without an attribute untouched
        // and values would carry over from the case before.
        FontSettings font = start;
        ViewFont::Load(font, element.first_child());
        EXPECT_EQ(font, c.expected) << c.xml;
    }
}

} // namespace
} // namespace sheettest
