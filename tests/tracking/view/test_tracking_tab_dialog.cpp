// The tab base of the tracking settings page in a real sheet-like dialog:
// Enter moves the focus and keeps the sheet open, Escape is the sheet's,
// typing marks the page modified except while it is loading.
#include "tests/app/event_pump.h"
#include "tracking/view/TrackingTabDialog.h"

#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Stands in for the settings page until it exists.
class TestSettingsPage final : public QWidget, public TrackingSettingsPageLink {
public:
    // The tab reports each edit here through the page's TrackingSettingsPageLink interface. While
    // loading is true the report is dropped, so filling the fields by code leaves modified as it
    // was.
    void ControlChanged() override
    {
        if (!loading)
            modified = true;
    }
    bool loading = false;
    bool modified = false;
};

class TestTab final : public TrackingTabDialog {
public:
    using TrackingTabDialog::TrackingTabDialog;
    QString GetTabTitle() const override { return QStringLiteral("Offsets"); }
    // Sheet calls this itself after constructing the tab, since the layout and the two fields do
    // not exist until then.
    void BuildControls() override
    {
        auto* layout = new QVBoxLayout(this);
        first = new QLineEdit(this);
        second = new QLineEdit(this);
        layout->addWidget(first);
        layout->addWidget(second);
        // Both fields report to the base class, which passes the change on to an ancestor page if
        // there is one.
        connect(first, &QLineEdit::textChanged, this, &TrackingTabDialog::OnControlChanged);
        connect(second, &QLineEdit::textChanged, this, &TrackingTabDialog::OnControlChanged);
        SetWindowCreated(true);
    }
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
};

// The dialog is a plain member and the widgets are its descendants, so the raw pointers hold as
// long as the Sheet does and need no delete.
struct Sheet {
    Sheet()
    {
        auto* layout = new QVBoxLayout(&dialog);
        tabs = new QTabWidget(&dialog);
        layout->addWidget(tabs);
        // The page starts without a parent; addTab() below gives it to the tab widget, and with it
        // the tab inside.
        page = new TestSettingsPage;
        auto* pageLayout = new QVBoxLayout(page);
        tab = new TestTab(page);
        tab->BuildControls();
        pageLayout->addWidget(tab);
        tabs->addTab(page, tab->GetTabTitle());
        dialog.show();
        dialog.activateWindow();
        // Focus is asked for once the dialog is shown and activated, because focusWidget() reports
        // a widget only in the active window.
        tab->first->setFocus();
        apptest::Drain();
    }
    QDialog dialog;
    QTabWidget* tabs = nullptr;
    TestSettingsPage* page = nullptr;
    TestTab* tab = nullptr;
};

TEST(TrackingTabDialog, EnterMovesTheFocusAndKeepsTheSheetOpen)
{
    Sheet sheet;
    EXPECT_TRUE(sheet.tab->IsWindowCreated());
    QTest::keyClick(sheet.tab->first, Qt::Key_Return);
    apptest::Drain();
    EXPECT_TRUE(sheet.dialog.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), sheet.tab->second);
}

TEST(TrackingTabDialog, EscapeIsTheSheetsEscape)
{
    Sheet sheet;
    QTest::keyClick(sheet.tab->first, Qt::Key_Escape);
    apptest::Drain();
    EXPECT_FALSE(sheet.dialog.isVisible());
    EXPECT_EQ(sheet.dialog.result(), QDialog::Rejected);
}

TEST(TrackingTabDialog, TypingMarksThePageModifiedExceptWhileLoading)
{
    Sheet sheet;
    sheet.page->loading = true;
    // setText() emits textChanged just as typing does, so only the loading flag keeps the page
    // unmodified here.
    sheet.tab->first->setText("12");
    EXPECT_FALSE(sheet.page->modified);
    sheet.page->loading = false;
    QTest::keyClicks(sheet.tab->first, "3");
    EXPECT_TRUE(sheet.page->modified);
}

TEST(TrackingTabDialog, MoveToTabOriginKeepsTheSize)
{
    Sheet sheet;
    const QSize size = sheet.tab->size();
    sheet.tab->MoveToTabOrigin(QPoint(7, 9));
    // Position and size are read straight after the move, before another layout pass could place
    // the tab again.
    EXPECT_EQ(sheet.tab->pos(), QPoint(7, 9));
    EXPECT_EQ(sheet.tab->size(), size);
}

TEST(TrackingTabDialog, WithoutASettingsPageAChangeReachesNothing)
{
    TestTab tab;
    tab.BuildControls();
    tab.first->setText("x"); // no ancestor: nothing happens, no crash
    SUCCEED();
}

} // namespace
