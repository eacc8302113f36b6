// Web links: the file and its limits, the menu under "&Configure...", and the
// editor's rules for selection, Apply, Cancel, New, Delete and saving.

#include "app/tools/WebsiteEdit.h"
#include "TestPaths.h"
#include "app/dialogs/Browser.h"
#include "app/tools/Websites.h"
#include "model/core/StringIds.h"

#include "test_support.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Builds one element of the links file. A null type leaves the TYPE attribute out altogether. Name
// and URL go in without XML escaping, so callers must not pass quotes, ampersands or angle
// brackets.
std::string Link(const std::string& name, const std::string& url, const char* type = "3")
{
    std::string element = "<Website NAME=\"" + name + "\" URL=\"" + url + "\"";
    if (type)
        element += std::string(" TYPE=\"") + type + "\"";
    return element + "/>";
}

std::string Numbered(int first, int count)
{
    std::string links;
    for (int i = first; i < first + count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "L%02d", i);
        links += Link(name, "https://example.org/" + std::to_string(i));
    }
    return links;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Held in a static because the editor's hook returns a reference to it. The numbers are the values
// used in TYPE and differ from the positions in the list: TYPE 2 is Firefox, TYPE 3 is <Default>.
const WebBrowserAccess& TestBrowsers()
{
    static const WebBrowserAccess access = [] {
        WebBrowserAccess a;
        a.browsers = {{0, "Internet Explorer"}, {2, "Firefox"}, {1, "Chrome"}, {4, "Edge"}, {3, "<Default>"}};
        return a;
    }();
    return access;
}

// One editor over one collection in private folders.
class WebLinksBench {
public:
    // The links file has to be on disk before Load runs; an empty text writes none. The menu gets
    // two fixed entries, the command and a separator, which Menu() skips later.
    explicit WebLinksBench(const std::string& shippedXml)
    {
        if (!shippedXml.empty())
            std::ofstream(folder.Path() + "/Data/Websites.xml") << shippedXml;
        links.Load();
        menu.addAction("&Configure...")->setData(command_id::kConfigureWebsites);
        menu.addSeparator();
    }

    // Makes the editor on the first call and hands out the same one until Exit. The hooks capture
    // this, so the bench must stay at its address while the editor lives.
    WebsiteEdit& Editor()
    {
        if (!editor) {
            WebsiteEditHooks hooks;
            // The sign carries the kind of message, so one list of numbers checks both the text
            // and whether it was a warning.
            hooks.message = [this](int textId, bool warning) { messages.push_back(warning ? -textId : textId); };
            // Reads the member at the time of the call, so a test moves the editor's clock just by
            // assigning tick.
            hooks.tickMs = [this] { return tick; };
            hooks.browsers = []() -> const WebBrowserAccess& { return TestBrowsers(); };
            editor = std::make_unique<WebsiteEdit>(links, hooks);
        }
        return *editor;
    }
    // Destroys the editor. EdgeCases looks for the user file only after this, because changes are
    // expected on disk once the editor has gone.
    void Exit() { editor.reset(); }

    // Each row as "name|URL|browser".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        QTreeWidget* list = Editor().List();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            rows.push_back((row->text(0) + "|" + row->text(1) + "|" + row->text(2)).toStdString());
        }
        return rows;
    }
    // Returns "(none)" for an empty selection, so a failed comparison shows it plainly.
    std::string Selected()
    {
        const QList<QTreeWidgetItem*> rows = Editor().List()->selectedItems();
        return rows.isEmpty() ? std::string("(none)") : rows.front()->text(0).toStdString();
    }
    // The name must match exactly one row. The assertion leaves only this helper, so a calling
    // test goes on after a failure with its selection unchanged.
    void Select(const std::string& name)
    {
        QTreeWidget* list = Editor().List();
        const QList<QTreeWidgetItem*> rows = list->findItems(QString::fromStdString(name), Qt::MatchExactly, 0);
        ASSERT_EQ(rows.size(), 1) << name;
        list->setCurrentItem(rows.front());
    }
    QLineEdit* Field(const char* name) { return Editor().findChild<QLineEdit*>(name); }
    QPushButton* Button(const char* name) { return Editor().findChild<QPushButton*>(name); }
    // Sends key presses instead of setting the text, so the field sees the change as a person's
    // typing. Selecting everything first makes the first key replace the old value.
    void Type(const char* field, const std::string& text)
    {
        QLineEdit* edit = Field(field);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    // The web-link items of a Websites menu after BuildMenu.
    std::vector<std::string> Menu()
    {
        // Calls BuildMenu each time, as opening the menu would, so a call made halfway through a
        // test also fixes what the menu holds from then on.
        links.BuildMenu(&menu, [this](int command) { triggered.push_back(command); });
        std::vector<std::string> names;
        const QList<QAction*> actions = menu.actions();
        // Starts at 2 to pass over the "&Configure..." entry and the separator.
        for (int i = 2; i < actions.size(); ++i)
            names.push_back(actions[i]->text().toStdString());
        return names;
    }
    std::string UserFile() const { return folder.Path() + "/user/Websites.xml"; }

    // Declared before links and editor, so it is created first and destroyed after both.
    gptest::TempFolder folder;
    Websites links;
    std::unique_ptr<WebsiteEdit> editor;
    std::vector<int> messages; // warning messages negative
    std::vector<int> triggered;
    uint64_t tick = 100000;
    QMenu menu;
};

// Runs a table of cases, each on a fresh bench: open the editor, act, then compare rows, menu and
// messages, exit, and compare the saved file. An empty wantMenu means the menu is not checked,
// whereas an empty wantMessages means that no message may appear.
TEST(WebLinks, EdgeCases)
{
    struct Case {
        const char* what;
        std::string file;
        std::function<void(WebLinksBench&)> act;
        std::vector<std::string> wantRows;
        std::vector<std::string> wantMenu;
        std::vector<int> wantMessages;
        // Names in the written user file, or nullopt: no file written.
        std::optional<std::vector<std::string>> wantSaved;
    };
    // The file order Beta, Alpha, Gamma differs from the sorted order on purpose of the checks
    // below: rows and menu are expected sorted, while a saved file is expected to keep the order
    // of the links.
    const std::string three = "<Websites>" + Link("Beta", "https://b.example/") + Link("Alpha", "https://a.example/", "2") +
                              Link("Gamma", "https://g.example/", "1") + "</Websites>";
    std::vector<std::string> first20;
    // Leaves L00 to L20 without L03, which is 20 names. The first case has 3 + 1 + 21 = 25
    // elements, and its L03 has no URL, so it must not use up one of the 20 places.
    for (int i = 0; i < 21; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "L%02d", i);
        if (i != 3)
            first20.push_back(name);
    }
    std::vector<std::string> first20Rows;
    // stoi reads base ten and drops the padding, so "L04" becomes 4 and the URL matches what
    // Numbered wrote.
    for (const std::string& name : first20)
        first20Rows.push_back(name + "|https://example.org/" + std::to_string(std::stoi(name.substr(1))) + "|<Default>");

    // Rows and menu sort differently. With alpha, Beta and Alpha in the file, the rows compare
    // case and put capitals first: Alpha, Beta, alpha. The menu ignores case, so alpha and Alpha
    // tie and stay in file order ahead of Beta.
    const Case cases[] = {
        {"25 elements load the first 20 that have a URL",
         "<Websites>" + Numbered(0, 3) + Link("L03", "") + Numbered(4, 21) + "</Websites>", {}, first20Rows, first20, {},
         std::nullopt},
        {"a later element of the same name wins",
         "<Websites>" + Link("A", "https://first/") + Link("B", "https://b/") + Link("A", "https://second/", "2") +
             "</Websites>",
         {}, {"A|https://second/|Firefox", "B|https://b/|<Default>"}, {"A", "B"}, {}, std::nullopt},
        {"empty URL and foreign elements skipped, no TYPE is the default browser",
         "<Links>" + Link("Empty", "") + "<Other NAME=\"X\" URL=\"https://x/\"/>" + Link("NoType", "https://n/", nullptr) +
             "</Links>",
         {}, {"NoType|https://n/|<Default>"}, {"NoType"}, {}, std::nullopt},
        {"names differing in case are two links; equal names keep the file's order in the menu",
         "<Websites>" + Link("alpha", "https://1/") + Link("Beta", "https://2/") + Link("Alpha", "https://3/") +
             "</Websites>",
         {}, {"Alpha|https://3/|<Default>", "Beta|https://2/|<Default>", "alpha|https://1/|<Default>"},
         {"alpha", "Alpha", "Beta"}, {}, std::nullopt},
        {"renaming onto another link's name gives 61611 and changes nothing", three,
         [](WebLinksBench& b) {
             // The refused Apply keeps the typed name, selected so that the next key replaces it,
             // and disables Apply until then. The links stay as they were, yet the case still
             // expects a written file on exit, in the original order.
             b.Select("Beta");
             b.Type("name", "Gamma");
             EXPECT_TRUE(b.Button("apply")->isEnabled());
             QTest::mouseClick(b.Button("apply"), Qt::LeftButton);
             EXPECT_EQ(b.Field("name")->text(), "Gamma") << "typed values stay";
             EXPECT_EQ(b.Field("name")->selectedText(), "Gamma");
             EXPECT_FALSE(b.Button("apply")->isEnabled());
         },
         {"Alpha|https://a.example/|Firefox", "Beta|https://b.example/|<Default>", "Gamma|https://g.example/|Chrome"},
         {"Alpha", "Beta", "Gamma"}, {-IDS_WEBSITE_NAME_IN_USE}, std::vector<std::string>{"Beta", "Alpha", "Gamma"}},
        {"changing only the case of a name renames", three,
         [](WebLinksBench& b) {
             // A name that differs only in case must not count as taken by the link itself. The
             // renamed link moves to the end of the saved file: Alpha, Gamma, beta.
             b.Select("Beta");
             b.Type("name", "beta");
             b.Type("url", "https://new.example/");
             b.Editor().ExecuteCommand(command_id::kWebsiteApply);
         },
         {"Alpha|https://a.example/|Firefox", "beta|https://new.example/|<Default>", "Gamma|https://g.example/|Chrome"},
         {"Alpha", "beta", "Gamma"}, {}, std::vector<std::string>{"Alpha", "Gamma", "beta"}},
        {"a new link enters the menu after its Apply", three,
         [](WebLinksBench& b) {
             // Building the menu before New matters: the new link stays out of an already built
             // menu until its Apply. The last case never builds it first and so sees the unapplied
             // link.
             EXPECT_EQ(b.Menu(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
             b.Select("Beta");
             b.Editor().ExecuteCommand(command_id::kWebsiteNew);
             // The new row goes in front of the selected Beta, not to its sorted place, which is
             // why the expected rows run Alpha, Website (0), Beta, Gamma.
             EXPECT_EQ(b.Selected(), "Website (0)");
             EXPECT_EQ(b.Field("name")->text(), "Website (0)");
             EXPECT_EQ(b.Menu(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"})) << "not before Apply";
             b.Type("url", "https://w.example/");
             QTest::mouseClick(b.Button("apply"), Qt::LeftButton);
         },
         {"Alpha|https://a.example/|Firefox", "Website (0)|https://w.example/|<Default>",
          "Beta|https://b.example/|<Default>", "Gamma|https://g.example/|Chrome"},
         {"Alpha", "Beta", "Gamma", "Website (0)"}, {}, std::vector<std::string>{"Beta", "Alpha", "Gamma", "Website (0)"}},
        {"deleting a link and exiting writes the file without it", three,
         [](WebLinksBench& b) {
             // Traces the selection by index. Without Beta at index 1 the rows are Alpha and
             // Gamma, so index 1 is now Gamma; deleting that leaves no index 1, and the selection
             // falls back to Alpha.
             b.Select("Beta");
             b.Type("url", "https://pending/"); // pending edits do not prevent it
             b.Editor().ExecuteCommand(command_id::kWebsiteDelete);
             EXPECT_EQ(b.Selected(), "Gamma") << "the row now at the same index";
             EXPECT_FALSE(b.Editor().IsEditing());
             b.Editor().ExecuteCommand(command_id::kWebsiteDelete);
             EXPECT_EQ(b.Selected(), "Alpha") << "the last row when the deleted one was last";
         },
         {"Alpha|https://a.example/|Firefox"}, {"Alpha"}, {}, std::vector<std::string>{"Alpha"}},
        {"exiting without a change leaves the file untouched", three,
         [](WebLinksBench& b) {
             // Cancel puts the link's own URL back in the field, and as nothing reached the
             // collection, no user file may appear on exit.
             b.Select("Gamma");
             b.Type("url", "https://typed/");
             QTest::mouseClick(b.Button("cancel"), Qt::LeftButton);
             EXPECT_EQ(b.Field("url")->text(), "https://g.example/");
             b.Editor().OnOpen();
         },
         {"Alpha|https://a.example/|Firefox", "Beta|https://b.example/|<Default>", "Gamma|https://g.example/|Chrome"},
         {"Alpha", "Beta", "Gamma"}, {}, std::nullopt},
        {"with 20 links New does nothing", "<Websites>" + Numbered(0, 20) + "</Websites>",
         [](WebLinksBench& b) { b.Editor().ExecuteCommand(command_id::kWebsiteNew); },
         std::vector<std::string>(first20Rows.begin(), first20Rows.begin() + 3), {}, {}, std::nullopt},
        {"new names count on past the ones in use",
         "<Websites>" + Link("Website (0)", "https://0/") + Link("Website (2)", "https://2/") + "</Websites>",
         [](WebLinksBench& b) {
             // 0 and 2 are taken, so the first free number is 1. Until its Apply the new row shows
             // neither URL nor browser, but the saved file is expected to list it, after the two
             // older links.
             b.Editor().OnNewWebsite();
             EXPECT_EQ(b.Selected(), "Website (1)");
         },
         {"Website (1)||", "Website (0)|https://0/|<Default>", "Website (2)|https://2/|<Default>"},
         // The menu was never built, so it shows the new link too.
         {"Website (0)", "Website (1)", "Website (2)"}, {},
         std::vector<std::string>{"Website (0)", "Website (2)", "Website (1)"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebLinksBench bench(c.file);
        // Opens the editor even for cases without an action, so these also check that merely
        // opening and closing it writes no file.
        bench.Editor();
        if (c.act)
            c.act(bench);
        std::vector<std::string> rows = bench.Rows();
        // A test for the start of the title: renaming that case would switch this branch off. It
        // checks the full count of 20 and then compares only the first three rows, which are the
        // ones the case lists.
        if (std::string(c.what).rfind("with 20 links", 0) == 0) {
            EXPECT_EQ(rows.size(), 20u);
            rows.resize(3);
        }
        EXPECT_EQ(rows, c.wantRows);
        if (!c.wantMenu.empty()) {
            EXPECT_EQ(bench.Menu(), c.wantMenu);
        }
        EXPECT_EQ(bench.messages, c.wantMessages);
        bench.Exit();
        if (!c.wantSaved) {
            EXPECT_FALSE(fs::exists(bench.UserFile()));
            continue;
        }
        pugi::xml_document saved;
        ASSERT_TRUE(saved.load_file(bench.UserFile().c_str()));
        // The root element must be the very first text in the file, so an XML declaration in front
        // of it would fail.
        EXPECT_EQ(ReadAll(bench.UserFile()).rfind("<Websites>", 0), 0u) << "no declaration";
        std::vector<std::string> names;
        for (pugi::xml_node link : saved.child("Websites").children("Website"))
            names.push_back(link.attribute("NAME").value());
        EXPECT_EQ(names, *c.wantSaved);
    }
}

TEST(WebLinks, TheUserFileWinsOverTheShippedCopy)
{
    WebLinksBench bench("<Websites>" + Link("Shipped", "https://s/") + "</Websites>");
    // Written after the bench has already loaded the shipped copy, so the checks below use fresh
    // collections instead of the bench's own.
    std::ofstream(bench.UserFile()) << "<Websites>" + Link("Mine", "https://m/") + "</Websites>";
    Websites links;
    links.Load();
    WebsitePtr link;
    EXPECT_TRUE(links.Lookup("Mine", link));
    EXPECT_FALSE(links.Lookup("Shipped", link));
    // Damaged: nothing, no complaint.
    std::ofstream(bench.UserFile()) << "<Websites><Website";
    Websites damaged;
    damaged.Load();
    // Zero links shows that a damaged user file does not bring back the shipped copy, which is
    // still in place. The menu counts as outdated even so, since it has not been built for this
    // collection.
    EXPECT_EQ(damaged.Count(), 0u);
    EXPECT_TRUE(damaged.IsMenuOutdated());
}

// With an edit pending, clicks on another row must be refused while the message shows at most once
// in 5000 ms. The interval runs from the last message shown, not from the last click: 104999 is
// 4999 ms after the first one and stays quiet, 105000 shows the second.
TEST(WebLinks, AcceptOrCancelAtMostOnceInFiveSeconds)
{
    WebLinksBench bench("<Websites>" + Link("A", "https://a/") + Link("B", "https://b/") + "</Websites>");
    // The window is shown so that the rows have real positions for the mouse clicks below.
    bench.Editor().show();
    ASSERT_EQ(bench.Selected(), "A");
    bench.Type("url", "https://typed/");
    ASSERT_TRUE(bench.Editor().IsEditing());

    struct Step {
        uint64_t tick;
        size_t wantMessages;
    } steps[] = {
        {100000, 1},        // the first refusal shows the message
        {104999, 1},        // less than 5 s later: quiet
        {105000, 2},        // 5 s after the last message
        {105001, 2},
        {50, 3},            // the tick count went backwards: long enough ago
    };
    QTreeWidget* list = bench.Editor().List();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tick);
        bench.tick = s.tick;
        const QRect rowB = list->visualItemRect(list->topLevelItem(1));
        // Clicks go to the viewport, because it receives the list's mouse events and
        // visualItemRect gives its coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowB.center());
        EXPECT_EQ(bench.messages.size(), s.wantMessages);
        EXPECT_EQ(bench.Selected(), "A") << "the selection stays";
        EXPECT_EQ(bench.Field("url")->text(), "https://typed/");
    }
    for (int id : bench.messages)
        EXPECT_EQ(id, IDS_ACCEPT_OR_CANCEL_EDITS);

    // After Cancel the selection moves freely.
    QTest::mouseClick(bench.Button("cancel"), Qt::LeftButton);
    const QRect rowB = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowB.center());
    EXPECT_EQ(bench.Selected(), "B");
    EXPECT_EQ(bench.Field("url")->text(), "https://b/");
    // Still the three messages from the steps: a selection change without a pending edit adds
    // none.
    EXPECT_EQ(bench.messages.size(), 3u);
}

TEST(WebLinks, FieldsButtonsAndBrowserList)
{
    WebLinksBench bench("<Websites>" + Link("A", "https://a/", "1") + "</Websites>");
    WebsiteEdit& editor = bench.Editor();
    QComboBox* browser = editor.findChild<QComboBox*>("browser");
    ASSERT_EQ(browser->count(), 5);
    // Sorted by name as the box keeps them.
    EXPECT_EQ(browser->itemText(0), "<Default>");
    EXPECT_EQ(browser->itemText(1), "Chrome");
    EXPECT_EQ(browser->currentText(), "Chrome") << "the link's browser";
    EXPECT_FALSE(bench.Button("apply")->isEnabled());
    EXPECT_FALSE(bench.Button("cancel")->isEnabled());
    // Choosing a browser is an edit.
    browser->setCurrentIndex(browser->findData(4));
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it itself. The entry was found by its browser number, 4 for Edge, not by its
    // position.
    emit browser->activated(browser->currentIndex());
    EXPECT_TRUE(bench.Button("apply")->isEnabled());
    editor.OnApply();
    EXPECT_EQ(bench.Rows(), std::vector<std::string>{"A|https://a/|Edge"});
    // Deleting the only link empties and disables the fields.
    QTest::keyClick(editor.List(), Qt::Key_Delete);
    EXPECT_TRUE(bench.Rows().empty());
    EXPECT_FALSE(bench.Field("name")->isEnabled());
    EXPECT_EQ(bench.Field("name")->text(), "");
    EXPECT_FALSE(browser->isEnabled());
}

// Follows a link from its menu item to the browser. Command numbers are given in menu order from
// 32882, so Alpha gets 32882 and zeta 32883 although zeta comes first in the file.
TEST(WebLinks, MenuItemsOpenTheirLinkWithItsBrowser)
{
    WebLinksBench bench("<Websites>" + Link("zeta", "https://z/", "2") + Link("Alpha", "alpha.example/path", "4") +
                        "</Websites>");
    EXPECT_EQ(bench.Menu(), (std::vector<std::string>{"Alpha", "zeta"}));
    const QList<QAction*> actions = bench.menu.actions();
    // Two fixed entries plus two links.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[2]->data().toInt(), 32882);
    EXPECT_EQ(actions[3]->data().toInt(), 32883);
    // Triggering only reports the command number to the callback; the link is opened by
    // OnWebsiteCommand, which the test calls separately.
    actions[3]->trigger();
    ASSERT_EQ(bench.triggered, std::vector<int>{32883});

    std::vector<std::pair<std::string, int>> opened;
    // Stands in for the browser: it records the URL and browser number and reports success.
    auto open = [&](const std::string& url, int kind) {
        opened.emplace_back(url, kind);
        return true;
    };
    EXPECT_TRUE(bench.links.OnWebsiteCommand(32883, open));
    EXPECT_TRUE(bench.links.OnWebsiteCommand(32882, open));
    EXPECT_FALSE(bench.links.OnWebsiteCommand(32884, open)) << "no link has that item";
    // Two entries also prove that the unknown command 32884 did not reach the open callback. The
    // address without a scheme is passed on unchanged.
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, int>>{{"https://z/", 2}, {"alpha.example/path", 4}}));
    EXPECT_EQ(BrowserFallbackAddress("  alpha.example/path "), "http://alpha.example/path");
    EXPECT_EQ(BrowserFallbackAddress("ftp://x/"), "ftp://x/");

    // An unchanged collection leaves the menu as it is; a removal rebuilds it.
    EXPECT_FALSE(bench.links.IsMenuOutdated());
    // Removing a link marks the menu as outdated, so the next Menu() call rebuilds it without
    // zeta.
    bench.links.Remove("zeta");
    EXPECT_EQ(bench.Menu(), std::vector<std::string>{"Alpha"});
}

TEST(WebLinks, TheShippedFileIsWellFormed)
{
    pugi::xml_document document;
    std::string path = SKYVANE_SOURCE_DIR;
    path += "/resources/Data/Websites.xml";
    ASSERT_TRUE(document.load_file(path.c_str()));
    int count = 0;
    for (pugi::xml_node link : document.child("Websites").children("Website")) {
        ++count;
        EXPECT_EQ(std::string(link.attribute("URL").value()).rfind("https://", 0), 0u);
        EXPECT_FALSE(std::string(link.attribute("NAME").value()).empty());
    }
    // Also catches a wrong root element: the loop would then find nothing and leave the count at
    // 0. The upper bound is the number of links that Load accepts.
    EXPECT_GE(count, 3);
    EXPECT_LE(count, 20);
}

} // namespace
