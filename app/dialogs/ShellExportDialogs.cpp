/*
 * Asks the user where and how to save a view's data, image or movie. A chooser runs its dialog
 * and, once it is accepted, hands the answers back through the return value or the reference
 * parameters. The image and movie choosers follow the same steps.
 */
#include "app/dialogs/ShellExportDialogs.h"

#include "app/application/SkyvaneApp.h"
#include "ui/FileDialog.h"
#include "ui/SaveDialogs.h"
#include "views/framework/ViewBase.h"

ShellExportDialogs& ShellExportDialogs::Instance()
{
    static ShellExportDialogs dialogs;
    return dialogs;
}

QString ShellExportDialogs::ChooseSaveFile(const std::vector<std::pair<QString, QString>>& types, int defaultType)
{
    SkyvaneFileDialog dialog(FileDialogClass::Save);
    // An index outside the list, such as -1, marks no type as the default.
    for (size_t i = 0; i < types.size(); ++i)
        dialog.AddFilter(types[i].first, types[i].second, static_cast<int>(i) == defaultType);
    dialog.AddOptions(file_dialog_option::kOverwritePrompt | file_dialog_option::kNoReadOnlyReturn);
    // An empty path tells the caller that the user cancelled.
    return dialog.Show(nullptr) ? dialog.GetPathName() : QString();
}

bool ShellExportDialogs::ChooseImage(ViewBase& view, const QRect& clientRect, QString& path, QString& encoder,
                                     SaveImageOptions& options)
{
    // The dialog needs the application's profile, so without an application nothing is shown.
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return false;
    SaveImageGLDlg dialog(app->Profile());
    dialog.SetClientRect(clientRect);
    if (!dialog.Show(view.window()))
        return false;
    encoder = dialog.GetEncoder();
    path = dialog.GetFileName();
    options = dialog.GetImageOptions(clientRect);
    // Reached only after acceptance: a cancelled dialog stores no settings and leaves the caller's
    // variables untouched.
    dialog.SaveSettings();
    return true;
}

bool ShellExportDialogs::ChooseMovie(ViewBase& view, const QRect& clientRect, QString& path, SaveMovieOptions& options)
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return false;
    SaveMovieDlg dialog(app->Profile());
    dialog.SetClientRect(clientRect);
    if (!dialog.Show(view.window()))
        return false;
    path = dialog.GetFileName();
    options = dialog.GetMovieOptions(clientRect);
    dialog.SaveSettings();
    return true;
}
