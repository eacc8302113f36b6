// Opening links: the browser table, the programs of each kind found on PATH
// (fake scripts here), the address a browser program may get, the desktop
// handler as fallback, and the warnings when nothing opened an address.

#include "ui/WebPage.h"
#include "app/dialogs/Browser.h"
#include "app/dialogs/Help.h"
#include "dialog_test_support.h"
#include "model/core/StringTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using dialogtest::FakeBrowsers;
using dialogtest::ReportRecorder;
using dialogtest::WaitUntil;
using dialogtest::UrlCatcher;

// Row order and browserId are two different things: the ids run 0, 2, 1, 4, 3, so the second row
// (Firefox) has id 2. Code that takes a row index for a kind would swap Firefox with Chrome and
// Edge with the default. The last row has an empty progId.
TEST(Browser, TableInTheEditorsOrder)
{
    // The loop runs to the table's size but reads arrays of five, so a longer table has to stop
    // the test here.
    ASSERT_EQ(BrowserTable.size(), 5u);
    const int ids[] = {0, 2, 1, 4, 3};
    const char* progIds[] = {"IE.HTTP", "FirefoxHTML", "ChromeHTML", "MSEdgeHTM", ""};
    const char* names[] = {"Internet Explorer (opens the desktop's browser)", "Firefox", "Chrome", "Edge", "<Default>"};
    for (size_t i = 0; i < BrowserTable.size(); ++i) {
        EXPECT_EQ(BrowserTable[i].browserId, ids[i]);
        EXPECT_STREQ(BrowserTable[i].progId, progIds[i]);
        EXPECT_STREQ(LoadStringText(BrowserTable[i].displayNameId), names[i]);
    }
}

// The lists give the program names in order of preference; the second half looks them up on a PATH
// that holds just the scripts added here.
TEST(Browser, ProgramsOfEachKind)
{
    EXPECT_EQ(BrowserProgramNames(browser_kind::kFirefox), (QStringList{"firefox", "firefox-esr"}));
    EXPECT_EQ(BrowserProgramNames(browser_kind::kChrome), (QStringList{"google-chrome", "chromium"}));
    EXPECT_EQ(BrowserProgramNames(browser_kind::kEdge), (QStringList{"microsoft-edge"}));
    // 9 and -1 are no browserId of the table: an unknown kind has an empty list, like the two
    // kinds that have no program of their own.
    for (int kind : {browser_kind::kInternetExplorer, browser_kind::kDefault, 9, -1})
        EXPECT_TRUE(BrowserProgramNames(kind).isEmpty()) << kind;

    FakeBrowsers browsers;
    // Empty before a script is added: a Firefox installed on the test machine is not found.
    EXPECT_TRUE(FindBrowserProgram(browser_kind::kFirefox).isEmpty());
    browsers.Add(QStringLiteral("firefox-esr"));
    browsers.Add(QStringLiteral("chromium"));
    EXPECT_EQ(FindBrowserProgram(browser_kind::kFirefox), browsers.Folder() + "/firefox-esr");
    EXPECT_EQ(FindBrowserProgram(browser_kind::kChrome), browsers.Folder() + "/chromium");
    // Added last but found first, so the order of the names decides and not the order in which the
    // programs appeared.
    browsers.Add(QStringLiteral("firefox"));
    EXPECT_EQ(FindBrowserProgram(browser_kind::kFirefox), browsers.Folder() + "/firefox") << "firefox first";
    EXPECT_TRUE(FindBrowserProgram(browser_kind::kEdge).isEmpty());
}

TEST(Browser, FallbackAddressAndSchemeTest)
{
    struct Case {
        const char* url;
        const char* address;
        bool scheme;
    } cases[] = {
        {"https://example.org/a", "https://example.org/a", true},
        {"  www.example.org  ", "http://www.example.org", true},
        {"example.org/x?y=1", "http://example.org/x?y=1", true},
        {"-P evil", "http://-P evil", true},
        {"--new-tab://x", "--new-tab://x", false},
        {"ftp://files.example.org", "ftp://files.example.org", true},
        {"mailto:a@b", "http://mailto:a@b", true},
        {"://x", "://x", false},
        {"1http://x", "1http://x", false},
        {"", "http://", true},
    };
    for (const Case& c : cases) {
        const QString address = BrowserFallbackAddress(QString::fromUtf8(c.url));
        EXPECT_EQ(address.toStdString(), c.address) << c.url;
        EXPECT_EQ(BeginsWithSchemeAndSlashes(address), c.scheme) << c.url;
    }
}

TEST(Browser, FirefoxGetsTheUrlAsItsOnlyArgumentUnchanged)
{
    FakeBrowsers browsers;
    browsers.Add(QStringLiteral("firefox"));
    UrlCatcher desktop;
    // A shell that read one of the addresses with touch in them would create this file; its
    // absence after the loop shows that the text went to the program directly.
    const QString marker = QDir(browsers.Folder()).filePath(QStringLiteral("pwned"));
    const QString urls[] = {
        QStringLiteral("https://example.org/page"),
        QStringLiteral("https://example.org/a b c"),
        QStringLiteral("https://example.org/?q=\"quoted\"&r='single'"),
        QStringLiteral("https://example.org/;touch %1;").arg(marker),
        QStringLiteral("https://example.org/$(touch %1)").arg(marker),
        QStringLiteral("https://example.org/`touch %1`").arg(marker),
        QStringLiteral("https://example.org/a|b&c>d<e"),
    };
    for (const QString& url : urls) {
        ASSERT_TRUE(OpenUrlInBrowser(url, browser_kind::kFirefox)) << url.toStdString();
        const std::optional<QStringList> args = browsers.Arguments(QStringLiteral("firefox"));
        ASSERT_TRUE(args.has_value()) << url.toStdString();
        // Compared as a list of one: an address split at its blanks, such as "a b c", would arrive
        // as several arguments.
        EXPECT_EQ(*args, QStringList{url});
    }
    EXPECT_FALSE(QFile::exists(marker)) << "no shell ever saw a link";
    // With the program found, the desktop handler is not called in addition.
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST(Browser, AddressWithoutSchemeGetsHttpForTheBrowserToo)
{
    FakeBrowsers browsers;
    browsers.Add(QStringLiteral("firefox"));
    ASSERT_TRUE(OpenUrlInBrowser(QStringLiteral(" www.example.org "), browser_kind::kFirefox));
    const std::optional<QStringList> args = browsers.Arguments(QStringLiteral("firefox"));
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, QStringList{QStringLiteral("http://www.example.org")});
}

TEST(Browser, OptionLikeAddressesNeverReachTheBrowser)
{
    FakeBrowsers browsers;
    browsers.Add(QStringLiteral("firefox"));
    UrlCatcher desktop;
    ReportRecorder reports;
    const char* addresses[] = {"-P evil", "--new-instance", " -url http://x", "--profile=/tmp/x http://a",
                               "--new-tab://example.org", "-x://y"};
    // The results are not checked here because they differ from address to address; the sum of
    // openings and warnings below accounts for all six.
    for (const char* address : addresses)
        OpenUrlInBrowser(QString::fromUtf8(address), browser_kind::kFirefox);
    // A start would already be under way: the desktop handler ran after it.
    ASSERT_TRUE(OpenUrlInBrowser(QStringLiteral("https://example.org/last"), browser_kind::kFirefox));
    const std::optional<QStringList> last = browsers.Arguments(QStringLiteral("firefox"));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(*last, QStringList{QStringLiteral("https://example.org/last")}) << "the only start was the last one";
    // Each went to the desktop handler, or was reported when that could not
    // take it either.
    EXPECT_EQ(static_cast<size_t>(desktop.opened.size()) + reports.Lines().size(), std::size(addresses));
    // These two have "://" after a text that is no scheme, so they stay as typed, and the warning
    // shows them in that form.
    EXPECT_TRUE(reports.HasWarningWith("--new-tab://example.org"));
    EXPECT_TRUE(reports.HasWarningWith("-x://y"));
}

TEST(Browser, MissingProgramAndOtherKindsFallBackToTheDesktop)
{
    FakeBrowsers browsers;
    // Firefox is there on purpose: a missing Chrome or Edge must lead to the desktop handler and
    // not to a browser of another kind.
    browsers.Add(QStringLiteral("firefox"));
    UrlCatcher desktop;
    struct Case {
        int kind;
        const char* url;
        const char* opened;
    } cases[] = {
        {browser_kind::kChrome, "https://example.org/c", "https://example.org/c"},
        {browser_kind::kEdge, "example.org/e", "http://example.org/e"},
        {browser_kind::kInternetExplorer, "https://example.org/ie", "https://example.org/ie"},
        {browser_kind::kDefault, "https://example.org/d", "https://example.org/d"},
        {17, "  https://example.org/unknown ", "https://example.org/unknown"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the size check below means exactly one opening per call.
        desktop.opened.clear();
        ASSERT_TRUE(OpenUrlInBrowser(QString::fromUtf8(c.url), c.kind)) << c.kind;
        ASSERT_EQ(desktop.opened.size(), 1) << c.kind;
        EXPECT_EQ(desktop.opened[0], QUrl(QString::fromUtf8(c.opened))) << c.kind;
    }
    EXPECT_FALSE(browsers.Ran(QStringLiteral("firefox")));
}

TEST(Browser, NothingToOpenTheAddressIsAWarningNamingIt)
{
    FakeBrowsers browsers; // empty PATH
    // Firefox is not on PATH and the catcher takes https alone, so an http address finds neither a
    // program nor a handler.
    UrlCatcher desktop({QStringLiteral("https")}); // no handler for http here
    ReportRecorder reports;
    EXPECT_FALSE(OpenUrlInBrowser(QStringLiteral("http://nobody.example/x"), browser_kind::kFirefox));
    EXPECT_TRUE(reports.HasWarningWith("'http://nobody.example/x'"));
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST(WebPage, NothingOpenedIsAWarningNamingTheAddress)
{
    // Declared outside the inner block so that it records the failure inside it and the one after
    // it.
    ReportRecorder reports;
    int error = 0;
    {
        UrlCatcher desktop;
        // Refused although a desktop handler is present: the address does not reach it.
        EXPECT_FALSE(OpenWebPage(QStringLiteral("javascript:alert(1)"), &error));
        EXPECT_EQ(error, kWebPageNotOpened);
        EXPECT_TRUE(desktop.opened.isEmpty());
        // The error still holds the code of the failed call; a successful one sets it back to 0.
        EXPECT_TRUE(OpenWebPage(QStringLiteral("www.corvane.example"), &error));
        EXPECT_EQ(error, 0);
    }
    // No handler at all on this platform: the page cannot open.
    EXPECT_FALSE(OpenWebPage(QStringLiteral("https://example.org/nothing"), &error));
    EXPECT_EQ(error, kWebPageNotOpened);
    EXPECT_TRUE(reports.HasWarningWith("javascript:alert(1)"));
    EXPECT_TRUE(reports.HasWarningWith("https://example.org/nothing"));
    // Two failures, two lines: the page that opened in between adds none.
    EXPECT_EQ(reports.Lines().size(), 2u);
}

// The program's desktop: the watched opener on while it lives.
class WatchedOpener {
public:
    WatchedOpener() { SetDesktopOpenerWatched(true); }
    // Switches the watch off instead of restoring an earlier state, so of two nested objects the
    // inner one would end it for both.
    ~WatchedOpener() { SetDesktopOpenerWatched(false); }
};

// A web page (the About box, an object's NSSDC page), a web link of the
// Websites menu and a help page each go to xdg-open as its one argument;
// when xdg-open is missing or fails, the message log names the address, so
// the user can copy it into a browser.
TEST(DesktopOpener, XdgOpenGetsTheAddressAndEveryFailureNamesIt)
{
    // The contents page must exist, or the help opener would fail before it gets to xdg-open.
    dialogtest::ProgramFolder program({"Contents.htm"});
    const QString helpUrl = QUrl::fromLocalFile(program.HelpFile("Contents.htm")).toString();
    WatchedOpener watched;
    struct Opener {
        const char* name;
        std::function<bool()> open;
        QString argument; // what xdg-open gets
        QString shown;    // what the warning names
    };
    const Opener openers[] = {
        {"web page", [] { return OpenWebPage(QStringLiteral(" www.example.org/page ")); },
         QStringLiteral("https://www.example.org/page"), QStringLiteral("https://www.example.org/page")},
        {"web link", [] { return OpenUrlInBrowser(QStringLiteral("example.org/link"), browser_kind::kDefault); },
         QStringLiteral("http://example.org/link"), QStringLiteral("http://example.org/link")},
        {"help page", [] { return ShowHelpContents(); }, helpUrl, helpUrl},
    };
    // A process cannot end with a negative status, so -1 is free to mean that xdg-open is not on
    // PATH.
    constexpr int kNotInstalled = -1;
    // Status 3 has a wording of its own; 4 stands for a failure that is reported by its number.
    const struct {
        int status;
        const char* warning; // null: none
    } outcomes[] = {
        {0, nullptr},
        {3, "no browser or desktop handler accepted it"},
        {4, "xdg-open ended with status 4"},
        {kNotInstalled, "xdg-open, which hands pages to the desktop's browser, is not installed"},
    };
    for (const auto& outcome : outcomes) {
        for (const Opener& opener : openers) {
            SCOPED_TRACE(std::string(opener.name) + ", xdg-open status " + std::to_string(outcome.status));
            // A new PATH and a new recorder in each round keep the arguments and warnings of one
            // opener from counting for the next.
            FakeBrowsers path; // PATH holds only what is added
            if (outcome.status != kNotInstalled)
                path.Add(QStringLiteral("xdg-open"), outcome.status);
            ReportRecorder reports;
            // The result only tells whether xdg-open was started. With status 3 or 4 the opener
            // still returns true, and the failure shows up later as a warning.
            EXPECT_EQ(opener.open(), outcome.status != kNotInstalled);
            if (outcome.status != kNotInstalled) {
                // Arguments returns an optional; an empty one equals no list, so a script that did
                // not run fails here too.
                EXPECT_EQ(path.Arguments(QStringLiteral("xdg-open")), QStringList{opener.argument});
            }
            // Its end, and so its warning, is handled once it is taken from the event queue.
            ASSERT_TRUE(WaitUntil([] { return DesktopOpenersRunning() == 0; })) << "xdg-open ended";
            const auto lines = reports.Lines();
            if (!outcome.warning) {
                // The message is evaluated only when the check fails, and then there is a first
                // line to read.
                EXPECT_TRUE(lines.empty()) << lines.front().first;
                continue;
            }
            // Exactly one line: a failure is not reported a second time by the function that asked
            // for the page.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_TRUE(reports.HasWarningWith("'" + opener.shown.toStdString() + "'")) << lines[0].first;
            EXPECT_TRUE(reports.HasWarningWith(outcome.warning)) << lines[0].first;
        }
    }
}

} // namespace
