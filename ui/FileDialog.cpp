/*
 * Wraps a Qt file dialog whose types and options are collected first and handed over only when it
 * is shown. Show prepares the dialog, lets the derived class fill the panel, runs the dialog
 * modally and, once a choice is confirmed, has the panel read back. The path getters give results
 * only after such a confirmed Show. With an unknown dialog class no dialog exists, and the calls
 * that need one return false or an empty string.
 */
#include "ui/FileDialog.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// What a dialog starts with, as the system's dialogs do.
constexpr unsigned kOpenDefaults =
    file_dialog_option::kPathMustExist | file_dialog_option::kFileMustExist | file_dialog_option::kNoChangeDir;
constexpr unsigned kSaveDefaults = file_dialog_option::kOverwritePrompt | file_dialog_option::kNoReadOnlyReturn |
                                   file_dialog_option::kPathMustExist | file_dialog_option::kNoChangeDir;

bool IsKnownClass(FileDialogClass dialogClass)
{
    return dialogClass == FileDialogClass::Open || dialogClass == FileDialogClass::Save;
}

} // namespace

// The dialog window: its acceptance asks the owner first.
class SkyvaneFileDialog::Window final : public QFileDialog {
public:
    explicit Window(SkyvaneFileDialog& owner) : owner_(owner) {}
    void accept() override
    {
        if (owner_.BeforeAccept())
            QFileDialog::accept();
    }

private:
    // The owner holds this window through dialog_, so the reference stays valid for the window's
    // whole life.
    SkyvaneFileDialog& owner_;
};

QString FileDialogNameFilter(const QString& name, const QString& pattern)
{
    // "Csv files (*.csv)" carries its patterns for the eye; the dialog takes
    // them from the brackets, so they must be the pattern's own.
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QString label = name;
    label.remove(trailingPatterns);
    QStringList patterns;
    for (const QString& part : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        patterns << part.trimmed();
    if (label.isEmpty())
        label = patterns.join(QLatin1Char(' '));
    // For example "Images (*.png;*.jpg)" with "*.png;*.jpg" loses its bracket and becomes "Images
    // (*.png *.jpg)". Both arguments go in at once, so a "%2" inside a label is not taken for a
    // placeholder.
    return QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' ')));
}

QString DefaultExtensionOf(const QString& pattern)
{
    // With several patterns the last one decides: "*.png;*.jpg" gives "jpg", and "*.*" gives "*",
    // which PrepareDialog does not use as a suffix.
    const qsizetype dot = pattern.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : pattern.mid(dot + 1);
}

SkyvaneFileDialog::SkyvaneFileDialog(FileDialogClass dialogClass) : class_(dialogClass)
{
    if (!IsKnownClass(dialogClass))
        return;
    dialog_ = std::make_unique<Window>(*this);
    // A native dialog has no widget layout to take the panel, so this must come before layout() is
    // asked for below.
    dialog_->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog_->setAcceptMode(dialogClass == FileDialogClass::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    options_ = dialogClass == FileDialogClass::Save ? kSaveDefaults : kOpenDefaults;

    // The hooks' panel spans the foot of the dialog's grid, below the type list.
    panel_ = new QWidget(dialog_.get());
    panel_->setObjectName(QStringLiteral("customControls"));
    panel_->hide();
    if (auto* grid = qobject_cast<QGridLayout*>(dialog_->layout()))
        grid->addWidget(panel_, grid->rowCount(), 0, 1, grid->columnCount());
    else if (dialog_->layout())
        dialog_->layout()->addWidget(panel_);
}

// Defined here because the header only declares QFileDialog, and unique_ptr needs the complete
// type to delete it.
SkyvaneFileDialog::~SkyvaneFileDialog() = default;

bool SkyvaneFileDialog::AddFilter(const QString& name, const QString& pattern, bool isDefault)
{
    if (!dialog_)
        return false;
    filters_.emplace_back(name, pattern);
    if (isDefault) {
        // The position of the type just added; a later default replaces an earlier one together
        // with its extension.
        defaultFilter_ = static_cast<int>(filters_.size()) - 1;
        defaultExtension_ = DefaultExtensionOf(pattern);
    }
    return true;
}

bool SkyvaneFileDialog::AddOptions(unsigned options)
{
    if (!dialog_)
        return false;
    options_ |= options;
    return true;
}

void SkyvaneFileDialog::PrepareDialog()
{
    using namespace file_dialog_option;
    QStringList nameFilters;
    for (const auto& [name, pattern] : filters_)
        nameFilters << FileDialogNameFilter(name, pattern);
    if (!nameFilters.isEmpty())
        dialog_->setNameFilters(nameFilters);
    if (defaultFilter_ >= 0) {
        // The selection goes by text, so it uses the very string built for the list above, not the
        // name given to AddFilter.
        dialog_->selectNameFilter(nameFilters.value(defaultFilter_));
        // "*.*" names no extension to add to a typed name.
        const bool wildcard = defaultExtension_.contains(QLatin1Char('*')) || defaultExtension_.contains(QLatin1Char('?'));
        dialog_->setDefaultSuffix(wildcard ? QString() : defaultExtension_);
    }

    if (class_ == FileDialogClass::Save) {
        dialog_->setFileMode(QFileDialog::AnyFile);
        dialog_->setOption(QFileDialog::DontConfirmOverwrite, !(options_ & kOverwritePrompt));
    } else if (options_ & kPickFolders) {
        dialog_->setFileMode(QFileDialog::Directory);
    } else if (options_ & kAllowMultiSelect) {
        dialog_->setFileMode(QFileDialog::ExistingFiles);
    } else {
        dialog_->setFileMode((options_ & kFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
}

bool SkyvaneFileDialog::Show(QWidget* owner)
{
    if (!dialog_)
        return false;
    // Forgets an earlier success, so the getters return nothing after a cancelled second Show.
    confirmed_ = false;
    PrepareDialog();
    AddCustomControls(panel_);
    // The base hook adds nothing, and an empty panel then stays hidden.
    panel_->setVisible(!panel_->findChildren<QWidget*>().isEmpty());

    // Modal to the owner while shown; this object keeps owning the dialog.
    const Qt::WindowFlags flags = dialog_->windowFlags();
    // The flags are passed along because setParent without them would turn the dialog into a plain
    // child widget of the owner.
    dialog_->setParent(owner, flags);
    dialog_->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    const int result = dialog_->exec();
    // Detached again so that the owner's destruction cannot delete a dialog that dialog_ also
    // deletes.
    dialog_->setParent(nullptr, flags);

    if (result != QDialog::Accepted || dialog_->selectedFiles().isEmpty())
        return false;
    // Set before the hook runs, so that ReadCustomControls can already ask for the chosen path.
    confirmed_ = true;
    ReadCustomControls(panel_);
    return true;
}

QString SkyvaneFileDialog::GetPathName() const
{
    if (!dialog_ || !confirmed_)
        return {};
    return dialog_->selectedFiles().value(0);
}

bool SkyvaneFileDialog::GetPathNames(QStringList& paths) const
{
    if (!dialog_ || class_ != FileDialogClass::Open)
        return false;
    // A save dialog leaves the caller's list untouched; an open dialog empties it even when
    // nothing was confirmed.
    paths.clear();
    if (!confirmed_)
        return false;
    for (const QString& path : dialog_->selectedFiles())
        if (!path.isEmpty())
            paths << path;
    return !paths.isEmpty();
}

void SkyvaneFileDialog::AddCustomControls(QWidget*) {}

void SkyvaneFileDialog::ReadCustomControls(QWidget*) {}
