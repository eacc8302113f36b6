#pragma once
// The questions the object editors ask (a Yes/No question, a warning to
// confirm), replaceable as a whole so that tests answer them. Without a
// replacement each is an application-modal message box.
// User-interface thread.

#include <QString>

#include <functional>

class QWidget;

struct EditorPrompts {
    // True for Yes.
    std::function<bool(QWidget* parent, const QString& text)> askYesNo;
    // A warning with OK alone.
    std::function<void(QWidget* parent, const QString& text)> showWarning;
};

// Replaces the prompts; a member left empty falls back to the message box.
void SetEditorPrompts(EditorPrompts prompts);

bool AskEditorYesNo(QWidget* parent, const QString& text);
void ShowEditorWarning(QWidget* parent, const QString& text);
