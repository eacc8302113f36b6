#pragma once
// The views' export dialogs in the running program: the CSV save dialog is
// the program's own file dialog (types, default extension, overwrite prompt);
// the image and movie dialogs are the save dialogs of ui/SaveDialogs.h on the
// application's profile.

#include "views/framework/output/ViewOutputCommands.h"

class ShellExportDialogs final : public ViewExportDialogs {
public:
    QString ChooseSaveFile(const std::vector<std::pair<QString, QString>>& types, int defaultType) override;
    bool ChooseImage(ViewBase& view, const QRect& clientRect, QString& path, QString& encoder,
                     SaveImageOptions& options) override;
    bool ChooseMovie(ViewBase& view, const QRect& clientRect, QString& path, SaveMovieOptions& options) override;

    static ShellExportDialogs& Instance();
};
