/*
 * Each prompt looks for an installed function at the moment it is called and otherwise opens a
 * message box, so a replacement counts from the next prompt on.
 */
#include "editors/EditorPrompts.h"

#include <QApplication>
#include <QMessageBox>

namespace {

EditorPrompts& Prompts()
{
    static EditorPrompts prompts;
    return prompts;
}

QString Caption() { return QApplication::applicationDisplayName(); }

} // namespace

void SetEditorPrompts(EditorPrompts prompts) { Prompts() = std::move(prompts); }

bool AskEditorYesNo(QWidget* parent, const QString& text)
{
    if (Prompts().askYesNo)
        return Prompts().askYesNo(parent, text);
    // No is the default button, and closing the box without Yes gives false.
    return QMessageBox::question(parent, Caption(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void ShowEditorWarning(QWidget* parent, const QString& text)
{
    if (Prompts().showWarning) {
        Prompts().showWarning(parent, text);
        return;
    }
    QMessageBox::warning(parent, Caption(), text);
}
