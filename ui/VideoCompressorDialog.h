#pragma once
// The video compressor chooser: the encoders of the AVI codec table that the
// movie module can record (MovieModule.h), with quality, key-frame interval
// and data rate enabled by what the chosen encoder uses. It reads and returns an options record; OK in
// Choose assigns the application's options at once, Cancel leaves them.
// User-interface thread.

#include "ui/video/AviCompressionOptions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

class VideoCompressorDialog : public QDialog {
    Q_OBJECT
public:
    explicit VideoCompressorDialog(QWidget* parent = nullptr);

    void SetOptions(const AviCompressionOptions& options);
    // The record the controls describe; parameter bytes carried over while the
    // compressor stays the one the options were set with.
    AviCompressionOptions Options() const;

    // Runs the dialog on the application's options; true (and assigned) on OK.
    // Without the movie module its error names it and no dialog is shown.
    static bool Choose(QWidget* parent);

private:
    void UpdateEnabled();

    QComboBox* compressor_ = nullptr;
    QSpinBox* quality_ = nullptr;
    QCheckBox* keyFramesOn_ = nullptr;
    QSpinBox* keyFrames_ = nullptr;
    QCheckBox* dataRateOn_ = nullptr;
    QSpinBox* dataRate_ = nullptr;
    AviCompressionOptions initial_;
};
