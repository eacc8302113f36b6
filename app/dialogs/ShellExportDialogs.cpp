#include "app/dialogs/ShellExportDialogs.h"

#include "ui/FileDialog.h"

ShellExportDialogs& ShellExportDialogs::Instance()
{
    static ShellExportDialogs dialogs;
    return dialogs;
}

QString ShellExportDialogs::ChooseSaveFile(const std::vector<std::pair<QString, QString>>& types, int defaultType)
{
    SkyvaneFileDialog dialog(FileDialogClass::Save);
    for (size_t i = 0; i < types.size(); ++i)
        dialog.AddFilter(types[i].first, types[i].second, static_cast<int>(i) == defaultType);
    dialog.AddOptions(file_dialog_option::kOverwritePrompt | file_dialog_option::kNoReadOnlyReturn);
    return dialog.Show(nullptr) ? dialog.GetPathName() : QString();
}
