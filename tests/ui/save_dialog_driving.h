#pragma once
// Driving the non-native image and movie save dialogs as a person would:
// the buttons, the named boxes, what to do once the dialog shows, and OK
// pressed expecting a refusal. Offscreen platform, user-interface thread.

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace savedlgtest {

inline QDialogButtonBox* Buttons(QFileDialog* dialog)
{
    return dialog->findChild<QDialogButtonBox*>();
}

inline QAbstractButton* OkButton(QFileDialog* dialog)
{
    for (QAbstractButton* button : Buttons(dialog)->buttons())
        if (Buttons(dialog)->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return button;
    return nullptr;
}

inline QLineEdit* Box(QFileDialog* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
}

// Runs `act` on the shown dialog; it returns true to press OK, false to cancel.
inline void WhenShown(const std::function<bool(QFileDialog*)>& act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (act(dialog))
            OkButton(dialog)->click();
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Presses OK expecting a refusal: the message that came up (closed at once).
inline QString PressOkRefused(QFileDialog* dialog)
{
    QString message;
    QTimer::singleShot(0, [&message] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            message = box->text();
            box->close();
        }
    });
    OkButton(dialog)->click();
    EXPECT_TRUE(dialog->isVisible());
    return message;
}

// Presses OK and answers a question that comes up with the button: its
// text ("" when none came up).
inline QString PressOkAnswering(QFileDialog* dialog, QMessageBox::StandardButton answer)
{
    QString message;
    QTimer::singleShot(0, [&message, answer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            message = box->text();
            if (QAbstractButton* button = box->button(answer))
                button->click();
            else
                box->close();
        }
    });
    OkButton(dialog)->click();
    return message;
}

inline void Name(QFileDialog* dialog, const QString& path)
{
    dialog->selectFile(path);
}

} // namespace savedlgtest
