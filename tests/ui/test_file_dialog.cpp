// The file dialog: types, the default type and extension, options, the hook
// panel, and what an unknown dialog class does (nothing).

#include "ui/FileDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

// Runs the check on the dialog once it is shown, then closes it (accepting
// when the check returns true).
void WhenShown(const std::function<bool(QFileDialog*)>& check)
{
    // A zero timer fires once an event loop runs, which here is the dialog's own, so WhenShown
    // must be called before the blocking Show. The check is copied into the lambda because
    // WhenShown has returned by then; locals that the check refers to are still alive, since the
    // caller is waiting inside Show.
    QTimer::singleShot(0, [check] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Without a modal file dialog there is nothing to close; the assertion fails the test and
        // leaves the lambda.
        ASSERT_NE(dialog, nullptr);
        if (check(dialog))
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, which checks the name
        else
            dialog->reject();
    });
}

TEST(FileDialog, DefaultExtensionIsTheTextAfterTheLastDot)
{
    struct Case {
        const char* pattern;
        const char* extension;
    } cases[] = {
        {"*.png;*.jpg", "jpg"}, {"*", ""}, {"*.skv", "skv"}, {"*.tar.gz", "gz"}, {"*.*", "*"}, {"", ""},
    };
    // The extension is cut from the whole pattern, not from its first part: "*.png;*.jpg" gives
    // jpg and "*.tar.gz" gives gz. Without a dot it is empty, and "*.*" gives a plain star.
    for (const Case& c : cases) {
        SkyvaneFileDialog dialog(FileDialogClass::Save);
        ASSERT_TRUE(dialog.AddFilter(QStringLiteral("Files"), QString::fromUtf8(c.pattern), true));
        EXPECT_EQ(dialog.DefaultExtension().toStdString(), c.extension) << c.pattern;
        // Filters are counted from 0, so the single filter added as the default has index 0.
        EXPECT_EQ(dialog.DefaultFilter(), 0);
    }
}

TEST(FileDialog, NameFiltersCarryThePatterns)
{
    struct Case {
        const char* name;
        const char* pattern;
        const char* filter;
    } cases[] = {
        {"Skyvane Files (*.skv)", "*.skv", "Skyvane Files (*.skv)"},
        {"Text Files(*.txt)", "*.txt", "Text Files (*.txt)"},
        {"Images", "*.png;*.jpg", "Images (*.png *.jpg)"},
        {"All files (*.*)", "*.*", "All files (*.*)"},
        {"", "*.csv", "*.csv (*.csv)"},
    };
    // A name that already ends in its pattern is not given a second one, but a missing blank
    // before the bracket is put in. Semicolons become the blanks Qt uses between patterns, and an
    // empty name is replaced by the pattern itself.
    for (const Case& c : cases)
        EXPECT_EQ(FileDialogNameFilter(c.name, c.pattern).toStdString(), c.filter) << c.name;
}

TEST(FileDialog, ThreeFiltersWithTheSecondAsDefault)
{
    SkyvaneFileDialog dialog(FileDialogClass::Save);
    ASSERT_TRUE(dialog.AddFilter(QStringLiteral("Bitmap (*.bmp)"), QStringLiteral("*.bmp"), false));
    ASSERT_TRUE(dialog.AddFilter(QStringLiteral("PNG (*.png)"), QStringLiteral("*.png"), true));
    ASSERT_TRUE(dialog.AddFilter(QStringLiteral("JPEG (*.jpg)"), QStringLiteral("*.jpg"), false));
    EXPECT_EQ(dialog.DefaultFilter(), 1);
    EXPECT_EQ(dialog.DefaultExtension(), QStringLiteral("png"));

    QTemporaryDir folder;
    // Filled while the dialog is open and compared after Show has returned.
    QString selected, suffix;
    QStringList filters;
    WhenShown([&](QFileDialog* shown) {
        selected = shown->selectedNameFilter();
        filters = shown->nameFilters();
        suffix = shown->defaultSuffix();
        // The folder is set before the file is selected, because the bare name "orbit" is taken
        // relative to the dialog's current directory.
        shown->setDirectory(folder.path());
        shown->selectFile(QStringLiteral("orbit"));
        return true;
    });
    ASSERT_TRUE(dialog.Show(nullptr));
    // The default filter is preselected, not the first in the list, and its extension becomes the
    // suffix Qt appends.
    EXPECT_EQ(selected, QStringLiteral("PNG (*.png)"));
    EXPECT_EQ(filters.size(), 3);
    EXPECT_EQ(suffix, QStringLiteral("png"));
    // A name typed without an extension gets the default's.
    EXPECT_EQ(dialog.GetPathName(), folder.filePath(QStringLiteral("orbit.png")));
}

TEST(FileDialog, LaterDefaultReplacesAnEarlierOne)
{
    SkyvaneFileDialog dialog(FileDialogClass::Open);
    // Both filters ask to be the default and the last call wins, moving the index from 0 to 1 and
    // the extension from a to b together.
    dialog.AddFilter(QStringLiteral("A"), QStringLiteral("*.a"), true);
    dialog.AddFilter(QStringLiteral("B"), QStringLiteral("*.b"), true);
    EXPECT_EQ(dialog.DefaultFilter(), 1);
    EXPECT_EQ(dialog.DefaultExtension(), QStringLiteral("b"));
}

TEST(FileDialog, ShowsWithoutFiltersAndCancelGivesNothing)
{
    SkyvaneFileDialog dialog(FileDialogClass::Open);
    // Set inside the handler, so it tells a dialog that was shown and cancelled from one that
    // never opened; Show returns false for both.
    bool shown = false;
    WhenShown([&](QFileDialog*) {
        shown = true;
        return false;
    });
    EXPECT_FALSE(dialog.Show(nullptr));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialog.GetPathName().isEmpty());
    // Starts with an old entry to show that a failing GetPathNames empties the list and does not
    // leave former paths behind.
    QStringList paths{QStringLiteral("stale")};
    EXPECT_FALSE(dialog.GetPathNames(paths));
    EXPECT_TRUE(paths.isEmpty());
}

TEST(FileDialog, UnknownClassFailsEveryCallAndShowsNothing)
{
    // The value 7 is neither Open nor Save. The object can still be built, but it has no dialog
    // behind it, so the getters give null and the calls report false.
    SkyvaneFileDialog dialog(static_cast<FileDialogClass>(7));
    EXPECT_EQ(dialog.GetFileDialog(), nullptr);
    EXPECT_EQ(dialog.GetCustomize(), nullptr);
    EXPECT_FALSE(dialog.AddFilter(QStringLiteral("A"), QStringLiteral("*.a"), true));
    EXPECT_FALSE(dialog.AddOptions(file_dialog_option::kAllowMultiSelect));
    // No handler is queued here, so a dialog that did open would wait for a user and hang the
    // test.
    EXPECT_FALSE(dialog.Show(nullptr)) << "returns at once: no dialog to wait for";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(dialog.GetPathName().isEmpty());
    QStringList paths;
    EXPECT_FALSE(dialog.GetPathNames(paths));
}

TEST(FileDialog, OptionsChooseTheFileMode)
{
    using namespace file_dialog_option;
    struct Case {
        const char* what;
        FileDialogClass cls;
        // Option bits added to what the dialog class already has; 0 tests the class by itself.
        unsigned options;
        QFileDialog::FileMode mode;
        bool confirmOverwrite;
    } cases[] = {
        {"open", FileDialogClass::Open, 0, QFileDialog::ExistingFile, true},
        {"open many", FileDialogClass::Open, kAllowMultiSelect, QFileDialog::ExistingFiles, true},
        {"open folder", FileDialogClass::Open, kPickFolders, QFileDialog::Directory, true},
        {"save", FileDialogClass::Save, 0, QFileDialog::AnyFile, true},
    };
    for (const Case& c : cases) {
        SkyvaneFileDialog dialog(c.cls);
        ASSERT_TRUE(dialog.AddOptions(c.options));
        // Masked with the requested bits, because a dialog may have further options set from the
        // start. For 0 this holds trivially.
        EXPECT_EQ(dialog.Options() & c.options, c.options);
        QFileDialog::FileMode mode{};
        // Starts as the opposite of what the rows expect, so the comparison also proves that the
        // handler ran.
        bool confirm = false;
        WhenShown([&](QFileDialog* shown) {
            mode = shown->fileMode();
            confirm = !shown->testOption(QFileDialog::DontConfirmOverwrite);
            // These tests depend on Qt's own widget dialog: a native one has no child widgets to
            // search or to put a panel into.
            EXPECT_TRUE(shown->testOption(QFileDialog::DontUseNativeDialog));
            // The mode has been read by now, so the dialog is cancelled and no file has to exist.
            return false;
        });
        dialog.Show(nullptr);
        EXPECT_EQ(mode, c.mode) << c.what;
        EXPECT_EQ(confirm, c.confirmOverwrite) << c.what;
    }
}

TEST(FileDialog, MultipleSelectionGivesEveryPathInOrder)
{
    QTemporaryDir folder;
    // The files must really exist, since Qt accepts names in an open dialog only if it finds them.
    for (const char* name : {"a.txt", "b.txt"})
        std::ofstream(folder.filePath(QString::fromUtf8(name)).toStdString()) << "x";
    SkyvaneFileDialog dialog(FileDialogClass::Open);
    dialog.AddFilter(QStringLiteral("Text Files (*.txt)"), QStringLiteral("*.txt"), true);
    dialog.AddOptions(file_dialog_option::kAllowMultiSelect);
    WhenShown([&](QFileDialog* shown) {
        shown->setDirectory(folder.path());
        // "fileNameEdit" is the object name Qt gives the name field inside its dialog. Typing
        // there replaces selecting rows in the list.
        auto* edit = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(edit, nullptr);
        // Several names are typed in Qt's own form, each in quotes with a blank between. The guard
        // keeps a failed lookup from becoming a crash, as EXPECT does not stop the lambda.
        if (edit)
            edit->setText(QStringLiteral("\"a.txt\" \"b.txt\""));
        return true;
    });
    ASSERT_TRUE(dialog.Show(nullptr));
    QStringList paths;
    ASSERT_TRUE(dialog.GetPathNames(paths));
    EXPECT_EQ(paths, (QStringList{folder.filePath(QStringLiteral("a.txt")), folder.filePath(QStringLiteral("b.txt"))}));

    SkyvaneFileDialog save(FileDialogClass::Save);
    EXPECT_FALSE(save.GetPathNames(paths)) << "only an open dialog has several";
}

// With SKYVANE_SCREENSHOT_DIR set, the shown dialog is saved there.
void SaveScreenshot(QWidget* widget, const char* name)
{
    // Does nothing when the variable is unset. The result of the save is not checked, so a folder
    // that cannot be written does not fail a test.
    if (const char* folder = std::getenv("SKYVANE_SCREENSHOT_DIR"))
        widget->grab().save(QString::fromUtf8(folder) + '/' + QString::fromUtf8(name));
}

// A derived dialog as the image save dialog is one: a check box in the panel.
class OptionDialog final : public SkyvaneFileDialog {
public:
    OptionDialog() : SkyvaneFileDialog(FileDialogClass::Save) {}
    // Null until AddCustomControls has run; afterwards the panel owns the box as its parent, so it
    // is not deleted here.
    QCheckBox* box = nullptr;
    // Counts the calls of the read hook, to tell a confirmed dialog from a cancelled one.
    int reads = 0;
    bool checked = false;

protected:
    void AddCustomControls(QWidget* panel) override
    {
        // The dialog can be shown more than once. Without this guard a second call would make
        // another box and try to put a second layout on the same panel, which Qt refuses.
        if (box)
            return;
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        box = new QCheckBox(QStringLiteral("Include the legend"), panel);
        layout->addWidget(box);
    }
    void ReadCustomControls(QWidget*) override
    {
        ++reads;
        // Copies the state out of the widget when the dialog is confirmed. It relies on
        // AddCustomControls having created the box first.
        checked = box->isChecked();
    }
};

TEST(FileDialog, HooksAddControlsToThePanelAndReadThemOnConfirm)
{
    QTemporaryDir folder;
    OptionDialog dialog;
    dialog.AddFilter(QStringLiteral("PNG (*.png)"), QStringLiteral("*.png"), true);
    bool panelShown = false;
    WhenShown([&](QFileDialog* shown) {
        panelShown = dialog.GetCustomize()->isVisible() && dialog.box && dialog.box->isVisible();
        EXPECT_TRUE(shown->isAncestorOf(dialog.box));
        // Changed while the dialog is open, so the value read later must come from the live widget
        // and not from its start state.
        dialog.box->setChecked(true);
        shown->setDirectory(folder.path());
        SaveScreenshot(shown, "file-dialog-with-panel.png");
        shown->selectFile(QStringLiteral("map"));
        return true;
    });
    ASSERT_TRUE(dialog.Show(nullptr));
    EXPECT_TRUE(panelShown);
    // Read exactly once per confirmation.
    EXPECT_EQ(dialog.reads, 1);
    EXPECT_TRUE(dialog.checked);

    // Shows the same object a second time, now cancelled, so the count has to stay at 1.
    WhenShown([](QFileDialog*) { return false; });
    EXPECT_FALSE(dialog.Show(nullptr));
    EXPECT_EQ(dialog.reads, 1) << "a cancelled dialog reads nothing";
}

TEST(FileDialog, EmptyPanelStaysHidden)
{
    SkyvaneFileDialog dialog(FileDialogClass::Save);
    // Starts true, so the expected false can only come from the handler having run.
    bool panelVisible = true;
    WhenShown([&](QFileDialog*) {
        panelVisible = dialog.GetCustomize()->isVisible();
        return false;
    });
    dialog.Show(nullptr);
    EXPECT_FALSE(panelVisible);
}

} // namespace
