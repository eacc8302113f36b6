/*
 * Holds the fallback dialogs and the switch that decides who answers a command. Callers fetch the
 * dialogs through CurrentViewExportDialogs for each use, so an installation or removal takes
 * effect at the next dialog. The fallback image and movie choices return false, which callers
 * treat like a cancel.
 */
#include "views/framework/output/ViewOutputCommands.h"

#include "views/framework/ViewBase.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <atomic>

namespace {

ViewExportDialogs& DefaultDialogs()
{
    static ViewExportDialogs dialogs;
    return dialogs;
}

// Not owned. The release store pairs with the acquire loads, so a thread that sees the pointer
// also sees the finished object behind it.
std::atomic<ViewExportDialogs*> installed{nullptr};

} // namespace

// ---- Default dialogs -------------------------------------------------------------

bool ViewExportDialogs::ChoosePrinter(ViewBase& view, QPrinter& printer)
{
    QPrintDialog dialog(&printer, view.window());
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    return dialog.exec() == QDialog::Accepted;
}

QString ViewExportDialogs::ChooseSaveFile(const std::vector<std::pair<QString, QString>>& types, int defaultType)
{
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Turning the "don't confirm" option off is what keeps the overwrite prompt.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    QStringList filters;
    for (const auto& [name, pattern] : types) {
        QString patterns = pattern;
        // Qt separates the patterns of one filter with spaces: "*.png;*.jpg" becomes "*.png
        // *.jpg".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A name ending in ")" already carries its pattern; otherwise "Tables" with "*.csv"
        // becomes "Tables (*.csv)".
        filters << (name.endsWith(QLatin1Char(')')) ? name : QStringLiteral("%1 (%2)").arg(name, patterns));
    }
    dialog.setNameFilters(filters);
    // An index out of range selects no filter and sets no suffix.
    if (defaultType >= 0 && defaultType < static_cast<int>(types.size())) {
        dialog.selectNameFilter(filters[defaultType]);
        const QString& pattern = types[static_cast<size_t>(defaultType)].second;
        const int dot = pattern.lastIndexOf(QLatin1Char('.'));
        // "*.csv" gives the suffix "csv"; "*.*" gives "*", which is no extension and is skipped.
        if (dot >= 0 && pattern.mid(dot + 1) != QLatin1String("*"))
            dialog.setDefaultSuffix(pattern.mid(dot + 1));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

bool ViewExportDialogs::ChooseImage(ViewBase&, const QRect&, QString&, QString&, SaveImageOptions&)
{
    return false;
}

bool ViewExportDialogs::ChooseMovie(ViewBase&, const QRect&, QString&, SaveMovieOptions&)
{
    return false;
}

void SetViewExportDialogs(ViewExportDialogs* dialogs)
{
    installed.store(dialogs, std::memory_order_release);
}

bool ViewExportDialogsInstalled()
{
    return installed.load(std::memory_order_acquire) != nullptr;
}

ViewExportDialogs& CurrentViewExportDialogs()
{
    if (ViewExportDialogs* dialogs = installed.load(std::memory_order_acquire))
        return *dialogs;
    return DefaultDialogs();
}
