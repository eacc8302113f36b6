#pragma once
// The views' export dialogs in the running program: the CSV save dialog is
// the program's own file dialog (types, default extension, overwrite prompt).
// The image and movie dialogs keep the views' defaults until their own
// dialogs exist.

#include "views/framework/output/ViewOutputCommands.h"

class ShellExportDialogs final : public ViewExportDialogs {
public:
    QString ChooseSaveFile(const std::vector<std::pair<QString, QString>>& types, int defaultType) override;

    static ShellExportDialogs& Instance();
};
