// Names of any length in a document: titles, tabs, labels and tool tips show
// at most a shown length, while the name itself is kept whole and saved as
// it was read. Pins the fault where a view named with 100,000 characters made
// opening take many times as long.

#include "workspace_test_support.h"

#include "model/core/Xml.h"
#include "views/framework/ShownText.h"
#include "views/framework/objects/ViewTooltips.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QToolTip>

#include <fstream>

namespace {

using wstest::TestViewFactories;

TEST(ShownName, Table)
{
    const QString pair = QString::fromUtf8("\U0001F6F0"); // one character, two UTF-16 units
    struct Case {
        const char* what;
        QString name;
        QString want;
    };
    const Case cases[] = {
        {"short", QStringLiteral("ISS (ZARYA)"), QStringLiteral("ISS (ZARYA)")},
        {"exactly the most", QString(kMaxShownNameChars, QLatin1Char('a')), QString(kMaxShownNameChars, QLatin1Char('a'))},
        {"one more", QString(kMaxShownNameChars + 1, QLatin1Char('a')),
         QString(kMaxShownNameChars - 1, QLatin1Char('a')) + QChar(0x2026)},
        {"a surrogate pair at the cut is not split", QString(kMaxShownNameChars - 2, QLatin1Char('a')) + pair + pair,
         QString(kMaxShownNameChars - 2, QLatin1Char('a')) + QChar(0x2026)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownName(c.name), c.want) << c.what;

    EXPECT_EQ(ShownName(std::string("NOAA 19")), "NOAA 19");
    const std::string accents(200, 'x');
    EXPECT_EQ(ShownName(accents), std::string(kMaxShownNameChars - 1, 'x') + "\u2026");
    // Two-byte characters: cut between characters, never inside one.
    std::string e;
    for (int i = 0; i < 1000; ++i)
        e += "\u00e9";
    const std::string shown = ShownName(e);
    EXPECT_EQ(QString::fromStdString(shown).size(), kMaxShownNameChars);
    EXPECT_EQ(QString::fromStdString(shown).toStdString(), shown) << "valid UTF-8";
    std::string exact;
    for (int i = 0; i < kMaxShownNameChars; ++i)
        exact += "\u00e9";
    EXPECT_EQ(ShownName(exact), exact);
}

TEST(ShownName, AToolTipOfAHugeNameIsAFewLines)
{
    const QString tip = ViewToolTipText(QString(100000, QLatin1Char('N')) + QStringLiteral("\nAz 12.0 El 45.0"));
    EXPECT_LT(tip.size(), 1100);
    EXPECT_LE(tip.count(QLatin1Char('\n')), 40);
    EXPECT_TRUE(tip.endsWith(QStringLiteral("Az 12.0 El 45.0")));
}

class LongNameTest : public wstest::WorkspaceFixture {};

TEST_F(LongNameTest, AViewNamedWithAHundredThousandCharactersShowsAShortTitleAndKeepsItsName)
{
    const std::string name(100000, 'V');
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/long.skv").toStdString();
    std::ofstream(path, std::ios::binary) << "<Skyvane><Views><" << wstest::TestView::kClassName << " NAME=\"" << name
                                          << "\" SHOW=\"1\" LEFT=\"10\" TOP=\"10\" RIGHT=\"400\" BOTTOM=\"300\"/>"
                                          << "</Views></Skyvane>";
    ASSERT_TRUE(workspace_->Document().OpenDocument(QString::fromStdString(path)));
    wstest::Drain();
    ASSERT_EQ(TestViewFactories::Made().size(), 1u);
    wstest::TestView* view = TestViewFactories::Made().front();
    EXPECT_EQ(view->Name().size(), 100000) << "the name is kept whole";

    const QString title = FrameOf(view)->FrameWidget()->windowTitle();
    EXPECT_LE(title.size(), kMaxShownTitleChars);
    EXPECT_TRUE(title.startsWith(QStringLiteral("VVVV")));
    // The view's own title (name, date and zone) is cut at the name.
    view->Time().BuildTitle();
    wstest::Drain();
    EXPECT_LE(FrameOf(view)->FrameWidget()->windowTitle().size(), kMaxShownTitleChars);
    EXPECT_LE(view->Time().BuildTitleText().indexOf(QChar(0x2026)), kMaxShownNameChars);

    // Saved whole.
    const QString saved = dir.path() + "/saved.skv";
    ASSERT_TRUE(workspace_->Document().SaveDocument(saved));
    pugi::xml_document document;
    ASSERT_TRUE(LoadXmlFile(saved.toStdString(), document));
    EXPECT_NE(document.find_node([&name](const pugi::xml_node& node) {
        return std::string(node.attribute("NAME").value()) == name;
    }),
              pugi::xml_node());
}

} // namespace
