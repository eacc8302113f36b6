// The Window menu's list of open views and the keys that step through them,
// on the real main window.

#include "app/frame/WindowList.h"
#include "frame_test_support.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace frametest;
using apptest::DrainEvents;

namespace {

class WindowListTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        frame_->resize(900, 700);
        frame_->show();
        QApplication::setActiveWindow(frame_.get());
        DrainEvents();
    }

    // n views titled "View 1" ... "View n", opened in that order.
    std::vector<QMdiSubWindow*> OpenViews(int n)
    {
        std::vector<QMdiSubWindow*> windows;
        for (int i = 1; i <= n; ++i) {
            QMdiSubWindow* window = frame_->AddMdiView(new TestView(QStringLiteral("v%1").arg(i)));
            window->setWindowTitle(QStringLiteral("View %1").arg(i));
            windows.push_back(window);
        }
        DrainEvents();
        return windows;
    }

    QMenu* WindowMenu() const
    {
        for (QAction* action : frame_->menuBar()->actions())
            if (action->text() == QStringLiteral("&Window"))
                return action->menu();
        return nullptr;
    }

    // The entries after "Borders", as the open menu shows them.
    QStringList ListEntries(QMenu* menu, QString* checked = nullptr) const
    {
        QStringList texts;
        bool after = false;
        for (QAction* action : menu->actions()) {
            if (after && !action->isSeparator()) {
                texts << action->text();
                if (checked && action->isChecked())
                    *checked = action->text();
            }
            if (action->text() == QStringLiteral("&Borders"))
                after = true;
        }
        return texts;
    }

    QMdiSubWindow* Active() const { return frame_->MdiArea()->currentSubWindow(); }

    // Window > More Windows... as the keys choose it: the list of "Select
    // Window", or null when it did not open.
    QListWidget* OpenSelectWindow()
    {
        QMenu* menu = WindowMenu();
        menu->popup(frame_->mapToGlobal(QPoint(10, 10)));
        DrainEvents();
        QTest::keyClick(menu, Qt::Key_M);
        DrainEvents();
        auto* dialog = frame_->findChild<QDialog*>(QStringLiteral("SelectWindow"));
        return dialog ? dialog->findChild<QListWidget*>(QStringLiteral("Windows")) : nullptr;
    }

    // The key goes where a user's key goes: to the widget with the focus.
    void Press(const QKeySequence& key)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame_.get();
        QTest::keySequence(target, key);
        DrainEvents();
    }
};

TEST_F(WindowListTest, TheMenuNumbersTheViewsInTheOrderTheyOpenedAndChecksTheActiveOne)
{
    QMenu* menu = WindowMenu();
    ASSERT_NE(menu, nullptr);
    // No view, no list.
    menu->popup(frame_->mapToGlobal(QPoint(10, 10)));
    DrainEvents();
    EXPECT_TRUE(ListEntries(menu).isEmpty());
    menu->hide();

    const auto windows = OpenViews(10);
    windows[3]->setWindowTitle(QStringLiteral("Passes & Eclipses"));
    frame_->MdiArea()->setActiveSubWindow(windows[1]);
    DrainEvents();

    menu->popup(frame_->mapToGlobal(QPoint(10, 10)));
    DrainEvents();
    QString checked;
    const QStringList entries = ListEntries(menu, &checked);
    const QStringList want = {QStringLiteral("&1 View 1"), QStringLiteral("&2 View 2"),
                              QStringLiteral("&3 View 3"), QStringLiteral("&4 Passes && Eclipses"),
                              QStringLiteral("&5 View 5"), QStringLiteral("&6 View 6"),
                              QStringLiteral("&7 View 7"), QStringLiteral("&8 View 8"),
                              QStringLiteral("&9 View 9"), QStringLiteral("&More Windows...")};
    EXPECT_EQ(entries.join(QLatin1Char('|')).toStdString(), want.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(checked.toStdString(), "&2 View 2");

    // The active view past the ninth takes the ninth place, checked.
    menu->hide();
    frame_->MdiArea()->setActiveSubWindow(windows[9]);
    DrainEvents();
    menu->popup(frame_->mapToGlobal(QPoint(10, 10)));
    DrainEvents();
    checked.clear();
    const QStringList tenth = ListEntries(menu, &checked);
    ASSERT_EQ(tenth.size(), 10);
    EXPECT_EQ(tenth[7].toStdString(), "&8 View 8");
    EXPECT_EQ(tenth[8].toStdString(), "&9 View 10");
    EXPECT_EQ(checked.toStdString(), "&9 View 10");
    menu->hide();

    // Its number chooses a view, as the mnemonic of an open menu does; a
    // minimised view comes back.
    windows[6]->showMinimized();
    DrainEvents();
    menu->hide();
    menu->popup(frame_->mapToGlobal(QPoint(10, 10)));
    DrainEvents();
    QTest::keyClick(menu, Qt::Key_7);
    DrainEvents();
    EXPECT_EQ(Active(), windows[6]);
    EXPECT_FALSE(windows[6]->isMinimized());
    EXPECT_FALSE(menu->isVisible());

    // Closed views leave the list; it never keeps an entry of its own.
    for (int i = 9; i >= 2; --i)
        windows[static_cast<size_t>(i)]->close();
    DrainEvents();
    menu->popup(frame_->mapToGlobal(QPoint(10, 10)));
    DrainEvents();
    EXPECT_EQ(ListEntries(menu).join(QLatin1Char('|')).toStdString(), "&1 View 1|&2 View 2");
    menu->hide();
}

TEST_F(WindowListTest, CtrlF6AndCtrlTabGoToTheNextViewAndWithShiftToThePrevious)
{
    const auto windows = OpenViews(10);
    struct Step {
        const char* key;
        size_t from;
        size_t to;
    };
    const Step steps[] = {
        {"Ctrl+F6", 2, 3},       {"Ctrl+Shift+F6", 3, 2}, {"Ctrl+Tab", 2, 3},
        {"Ctrl+Shift+Tab", 3, 2}, {"Ctrl+F6", 9, 0},      {"Ctrl+Shift+F6", 0, 9},
        {"Ctrl+Tab", 9, 0},       {"Ctrl+Shift+Tab", 0, 9},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        MdiWindowList::Activate(windows[step.from]);
        DrainEvents();
        ASSERT_EQ(Active(), windows[step.from]);
        Press(QKeySequence(QString::fromLatin1(step.key)));
        EXPECT_EQ(Active(), windows[step.to]) << "at " << Active()->windowTitle().toStdString();
    }
    // Ten presses go round once, whatever the focus holds inside the view.
    MdiWindowList::Activate(windows[4]);
    DrainEvents();
    for (int i = 0; i < 10; ++i)
        Press(QKeySequence(QStringLiteral("Ctrl+F6")));
    EXPECT_EQ(Active(), windows[4]);

    // In full screen the menu bar is hidden; the keys still work.
    frame_->SetFullScreenMode(true);
    DrainEvents();
    Press(QKeySequence(QStringLiteral("Ctrl+Tab")));
    EXPECT_EQ(Active(), windows[5]);
    frame_->SetFullScreenMode(false);
}

TEST_F(WindowListTest, MoreWindowsListsThemAllAndActivatesTheChosenOne)
{
    const auto windows = OpenViews(12);
    MdiWindowList::Activate(windows[4]);
    DrainEvents();
    QMenu* menu = WindowMenu();
    ASSERT_NE(menu, nullptr);
    menu->popup(frame_->mapToGlobal(QPoint(10, 10)));
    DrainEvents();
    QTest::keyClick(menu, Qt::Key_M);
    DrainEvents();

    auto* dialog = frame_->findChild<QDialog*>(QStringLiteral("SelectWindow"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select Window"));
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("Windows"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 12);
    EXPECT_EQ(list->item(11)->text(), QStringLiteral("View 12"));
    // The active view is the one selected.
    EXPECT_EQ(list->currentRow(), 4);

    // Down to the twelfth and Enter.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    DrainEvents();
    EXPECT_EQ(Active(), windows[11]);
    EXPECT_EQ(frame_->findChild<QDialog*>(QStringLiteral("SelectWindow")), nullptr);

    // Cancel changes nothing.
    menu->popup(frame_->mapToGlobal(QPoint(10, 10)));
    DrainEvents();
    QTest::keyClick(menu, Qt::Key_M);
    DrainEvents();
    dialog = frame_->findChild<QDialog*>(QStringLiteral("SelectWindow"));
    ASSERT_NE(dialog, nullptr);
    list = dialog->findChild<QListWidget*>(QStringLiteral("Windows"));
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Escape);
    DrainEvents();
    EXPECT_EQ(Active(), windows[11]);
}

// "Select Window" is as wide as the longest title, and no wider than the
// screen: a title longer than that ends in "...".
TEST_F(WindowListTest, SelectWindowIsAsWideAsItsTitlesWithinTheScreen)
{
    auto windows = OpenViews(12);
    const QString longTitle = QStringLiteral("Passes - Zurich, Quito, Tromso and Sydney - 2025-03-14 12:00:00 UTC");
    windows[3]->setWindowTitle(longTitle);
    QListWidget* list = OpenSelectWindow();
    ASSERT_NE(list, nullptr);
    const int titleWidth = list->fontMetrics().horizontalAdvance(longTitle);
    EXPECT_GE(list->visualItemRect(list->item(3)).width(), titleWidth) << "the whole title shows";
    EXPECT_GE(list->viewport()->width(), titleWidth);
    QTest::keyClick(list, Qt::Key_Escape);
    DrainEvents();

    // Far longer than the screen: the dialog stays on it.
    windows[3]->setWindowTitle(longTitle.repeated(20));
    list = OpenSelectWindow();
    ASSERT_NE(list, nullptr);
    const QRect screen = list->window()->screen()->availableGeometry();
    EXPECT_LE(list->window()->frameGeometry().width(), screen.width());
    EXPECT_GE(list->viewport()->width(), screen.width() * 3 / 4) << "as wide as it can be";
    QTest::keyClick(list, Qt::Key_Escape);
    DrainEvents();
}

// "Select Window" is as tall as its list, within the screen: every title in
// sight when they fit, else as many as the screen's height holds.
TEST_F(WindowListTest, SelectWindowIsAsTallAsItsListWithinTheScreen)
{
    auto windows = OpenViews(12);
    QListWidget* list = OpenSelectWindow();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 12);
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "every title in sight";
    EXPECT_LE(list->visualItemRect(list->item(11)).bottom(), list->viewport()->height() - 1);
    QTest::keyClick(list, Qt::Key_Escape);
    DrainEvents();

    // More than the screen holds: the dialog stays on it, as tall as it can.
    for (int i = 13; i <= 60; ++i)
        windows.push_back(frame_->AddMdiView(new TestView(QStringLiteral("v%1").arg(i))));
    DrainEvents();
    list = OpenSelectWindow();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 60);
    const QRect screen = list->window()->screen()->availableGeometry();
    const int rowHeight = list->visualItemRect(list->item(0)).height();
    ASSERT_GT(60 * rowHeight, screen.height()) << "the screen is to be too low for them all";
    EXPECT_LE(list->window()->frameGeometry().height(), screen.height());
    EXPECT_GE(list->window()->frameGeometry().height(), screen.height() * 3 / 4) << "as tall as it can be";
    QTest::keyClick(list, Qt::Key_Escape);
    DrainEvents();
}

} // namespace
