#pragma once
// The program's open and save dialog: a list of file types with one default
// (which also gives the extension added to a name typed without one), option
// bits, and two hooks through which a derived dialog (the image and movie
// save dialogs) adds controls to a panel below the file list and reads them
// back when the user confirms. Always Qt's own dialog, so the panel exists on
// every desktop. User-interface thread.

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QFileDialog;
class QWidget;

// Which dialog to make; any other value makes no dialog.
enum class FileDialogClass : int { Open = 0, Save = 1 };

// Option bits (the values of the system's file dialog options).
namespace file_dialog_option {
inline constexpr unsigned kOverwritePrompt = 0x2;
inline constexpr unsigned kStrictFileTypes = 0x4;
inline constexpr unsigned kNoChangeDir = 0x8;
inline constexpr unsigned kPickFolders = 0x20;
inline constexpr unsigned kForceFileSystem = 0x40;
inline constexpr unsigned kAllowMultiSelect = 0x200;
inline constexpr unsigned kPathMustExist = 0x800;
inline constexpr unsigned kFileMustExist = 0x1000;
inline constexpr unsigned kNoReadOnlyReturn = 0x8000;
} // namespace file_dialog_option

class SkyvaneFileDialog {
public:
    explicit SkyvaneFileDialog(FileDialogClass dialogClass);
    virtual ~SkyvaneFileDialog();
    SkyvaneFileDialog(const SkyvaneFileDialog&) = delete;
    SkyvaneFileDialog& operator=(const SkyvaneFileDialog&) = delete;

    // Appends a type ("Images (*.png;*.jpg)", "*.png;*.jpg"). With isDefault
    // it becomes the selected type, and the text after the last '.' of its
    // pattern the default extension (none without a '.'). False without a
    // dialog.
    bool AddFilter(const QString& name, const QString& pattern, bool isDefault);
    // Adds option bits to the current ones; false without a dialog.
    bool AddOptions(unsigned options);
    unsigned Options() const { return options_; }

    // The dialog (null when none was made) and the panel of the hooks.
    QFileDialog* GetFileDialog() const { return dialog_.get(); }
    QWidget* GetCustomize() const { return panel_; }

    // Shows the dialog modally with the types, the default type and the
    // default extension; true when the user confirmed a choice.
    bool Show(QWidget* owner);

    // The chosen file; "" when there is none.
    QString GetPathName() const;
    // The chosen files of an open dialog, in order; false for a save dialog
    // or when nothing was chosen.
    bool GetPathNames(QStringList& paths) const;

    // For tests and the derived dialogs: the types as given, the default's
    // position (-1: none) and the default extension.
    const std::vector<std::pair<QString, QString>>& Filters() const { return filters_; }
    int DefaultFilter() const { return defaultFilter_; }
    const QString& DefaultExtension() const { return defaultExtension_; }

protected:
    // Derived dialogs add their controls to the panel before the dialog
    // shows, and read them back when the user confirms.
    virtual void AddCustomControls(QWidget* panel);
    virtual void ReadCustomControls(QWidget* panel);
    // Every way of confirming (OK, Enter, a double click on a file) passes
    // here before the dialog takes the choice; false keeps it open.
    virtual bool BeforeAccept() { return true; }

private:
    class Window;

    // Types and options as the dialog shows them (also what Show gives it).
    void PrepareDialog();

    std::unique_ptr<QFileDialog> dialog_;
    QWidget* panel_ = nullptr; // owned by the dialog
    FileDialogClass class_;
    std::vector<std::pair<QString, QString>> filters_;
    int defaultFilter_ = -1;
    QString defaultExtension_;
    unsigned options_ = 0;
    bool confirmed_ = false;
};

// "Name (*.a *.b)": the form of a type in the dialog's list. A name that
// already ends in its patterns in brackets is kept as it is.
QString FileDialogNameFilter(const QString& name, const QString& pattern);
// The text after the last '.' of a pattern ("" without one).
QString DefaultExtensionOf(const QString& pattern);
