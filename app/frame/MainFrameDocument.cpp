// The document seen from the main window: open, save and save as, the path
// questions tests answer, and element-set files dropped on the workspace.

#include "app/frame/MainFrameWindow.h"

#include "app/application/SkyvaneApp.h"
#include "app/frame/InstalledTools.h"
#include "app/workspace/Workspace.h"
#include "model/core/StringIds.h"
#include "ui/AppText.h"

#include <QFileDialog>

#include <utility>

namespace {

// Connects the main window's file commands to the workspace's document, which does the actual
// opening and saving. The path to open comes from the chooser in prompts_ if one is set, otherwise
// from the dialog here, and an empty path means that nothing was chosen. SetPrompts hands the same
// chooser to the document for saving.
QString ChooseDocumentPath(QWidget* parent, bool save)
{
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(Text(IDS_SKYVANE_FILES_FILTER));
    // A name typed without an ending gets this one: "orbit" becomes "orbit.skv".
    dialog.setDefaultSuffix(QStringLiteral("skv"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

bool CMainFrame::ImportElementSetFiles(const std::vector<std::string>& paths)
{
    return ImportDroppedElementSetFiles(*this, paths);
}

void CMainFrame::SetPrompts(FramePrompts prompts)
{
    prompts_ = std::move(prompts);
    // The lambda keeps its own copy of the chooser and passes true for saving. Without a chooser,
    // an earlier one is cleared.
    if (prompts_.chooseDocumentPath)
        workspace_->Document().SetSaveChooser(
            [choose = prompts_.chooseDocumentPath](QWidget* parent) { return choose(parent, true); });
    else
        workspace_->Document().SetSaveChooser({});
}

void CMainFrame::OpenDocumentCommand()
{
    const QString path = prompts_.chooseDocumentPath ? prompts_.chooseDocumentPath(this, false)
                                                     : ChooseDocumentPath(this, false);
    if (path.isEmpty())
        return;
    // Only a document that did open enters the recent list.
    if (OpenDocument(path))
        app_.AddToRecentFileList(path.toStdString());
}

bool CMainFrame::OpenDocument(const QString& path) { return workspace_->Document().OpenDocument(path); }

bool CMainFrame::OpeningDocument() const { return workspace_->OpeningViews(); }

QString CMainFrame::DocumentPath() const { return workspace_->Document().Path(); }

bool CMainFrame::HasUnsavedChanges(QString& path) const
{
    // Filled in whatever the result, so callers get the path even when nothing is unsaved.
    path = DocumentPath();
    // What the close question asks about, until it was answered.
    return !changesAnswered_ && app_.IsModified() && workspace_->HasViews();
}

bool CMainFrame::SaveDocument(bool saveAs)
{
    WorkspaceDocument& document = workspace_->Document();
    const bool saved = saveAs ? document.SaveAs(this) : document.Save(this);
    // A cancelled or failed save is not reported to the watcher.
    if (saved && closeWatcher_)
        closeWatcher_(CloseStage::Saved);
    return saved;
}
