#pragma once
// Drives the modal compressor chooser from a test: `act` runs on the open
// dialog on the event loop's next turn (it ends the dialog with OK or Cancel).

#include "ui/VideoCompressorDialog.h"

#include <QApplication>
#include <QTimer>

#include <functional>

inline bool ChooseWith(std::function<void(VideoCompressorDialog&)> act)
{
    QTimer::singleShot(0, [act] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<VideoCompressorDialog*>(widget); dialog && dialog->isVisible())
                act(*dialog);
    });
    return VideoCompressorDialog::Choose(nullptr);
}
