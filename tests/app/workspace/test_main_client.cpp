// The MDI client: dropped documents open in drop order, the other files go
// to one import as a list (a name holding ", " stays whole), vanished files
// are skipped with a warning naming them, and a right click shows the Window menu only with a view.

#include "workspace_test_support.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <fstream>

namespace {

using wstest::Drain;

// Drops files on the workspace's client and checks what came of them: the views made, the recent
// files, the import calls recorded by the hooks and the warnings. Write puts small real files into
// a temporary folder and Document supplies the text of a one-view document, so a path that was
// never written stands for a vanished file. The last test builds the client's Window menu directly
// and runs one of its commands through the hooks.
class MainClientTest : public wstest::WorkspaceFixture {
protected:
    QString Write(const QString& name, const std::string& text)
    {
        const QString path = dir_.path() + "/" + name;
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the path is used.
        std::ofstream(path.toStdString(), std::ios::binary) << text;
        return path;
    }
    static std::string Document(const char* viewName)
    {
        return std::string("<Skyvane><Views><TestView NAME=\"") + viewName + "\"/></Views></Skyvane>";
    }
    QTemporaryDir dir_;
};

TEST_F(MainClientTest, DocumentsOpenInDropOrderAndOtherFilesGoToOneImport)
{
    const QString first = Write("first.skv", Document("one"));
    const QString tles = Write("a.tle", "x");
    // The upper-case extension must still count as a document; otherwise this file would turn up
    // in the import list.
    const QString second = Write("second.SKV", Document("two"));
    const QString comma = Write("with, comma.txt", "y");
    const QString csv = Write("c.csv", "z");
    const QString vanished = dir_.path() + "/gone.tle";

    QMimeData mime;
    // Documents, other files and the vanished one are interleaved, so both the sorting into kinds
    // and the order within each kind show in the results.
    mime.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(tles), QUrl::fromLocalFile(vanished),
                  QUrl::fromLocalFile(second), QUrl::fromLocalFile(comma), QUrl::fromLocalFile(csv)});
    workspace_->Client()->DropMimeData(&mime);
    Drain();

    std::vector<std::string> names;
    for (wstest::TestView* view : wstest::TestViewFactories::Made())
        names.push_back(view->Name().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
    // The document opened last gives the workspace its path, and the recent files list it first:
    // second at 0, first at 1.
    EXPECT_EQ(workspace_->Document().Path(), second);
    EXPECT_EQ(app_->RecentFiles().GetPath(0), second.toStdString());
    EXPECT_EQ(app_->RecentFiles().GetPath(1), first.toStdString());
    // Three files remain for the import once two documents and the vanished file are taken out,
    // and they arrive in one call.
    ASSERT_EQ(hooks_.imports.size(), 1u);
    EXPECT_EQ(hooks_.imports[0],
              (std::vector<std::string>{tles.toStdString(), comma.toStdString(), csv.toStdString()}));
    EXPECT_EQ(warnings_, std::vector<std::string>{"The dropped file '" + vanished.toStdString() +
                                                  "' no longer exists; nothing was read from it."});
}

TEST_F(MainClientTest, OnlyDocumentsStartNoImport)
{
    // The missing file is the only one that is not a document, so nothing is left to import and
    // the hook must not be called with an empty list.
    workspace_->Client()->DropFiles({Write("only.skv", Document("solo")), dir_.path() + "/missing.csv"});
    EXPECT_TRUE(hooks_.imports.empty());
    EXPECT_EQ(wstest::TestViewFactories::Made().size(), 1u);
}

// Regression: a file that vanished between the drag and the drop was skipped
// without a word, and a drop of only such files did nothing visible at all.
TEST_F(MainClientTest, AFileGoneBeforeTheDropIsNamedInAWarning)
{
    // A vanished document is held back like any other file: no view is made for it, and each path
    // gets its own warning.
    const QString document = dir_.path() + "/gone.skv";
    const QString elements = dir_.path() + "/gone, too.tle";
    workspace_->Client()->DropFiles({document, elements});
    Drain();
    EXPECT_TRUE(hooks_.imports.empty());
    EXPECT_TRUE(wstest::TestViewFactories::Made().empty());
    EXPECT_EQ(warnings_, (std::vector<std::string>{
                             "The dropped file '" + document.toStdString() + "' no longer exists; nothing was read from it.",
                             "The dropped file '" + elements.toStdString() + "' no longer exists; nothing was read from it."}));
}

TEST_F(MainClientTest, RightClickShowsTheWindowMenuOnlyWithAnActiveView)
{
    // Without a view the result is null, so a caller must check it before showing the menu.
    EXPECT_EQ(workspace_->Client()->BuildWindowMenu(), nullptr);
    MakeView("active");
    QMenu* menu = workspace_->Client()->BuildWindowMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    // Seven entries are the disabled title, a separator and five commands; the loop below
    // therefore starts at index 2.
    ASSERT_EQ(actions.size(), 7);
    EXPECT_FALSE(actions[0]->isEnabled()) << "the title";
    EXPECT_TRUE(actions[1]->isSeparator());
    std::vector<int> commands;
    for (int i = 2; i < actions.size(); ++i)
        commands.push_back(actions[i]->data().toInt());
    using namespace command_id;
    EXPECT_EQ(commands, (std::vector<int>{kCascade, kTileHorizontally, kTileVertically, kArrangeIcons, kBorders}));
    // Triggering the entry must reach the hooks with the same id that the action carries as its
    // data.
    actions[2]->trigger();
    EXPECT_EQ(hooks_.commands, std::vector<int>{command_id::kCascade});
    // The menu belongs to the caller, which has to delete it.
    delete menu;
}

} // namespace
