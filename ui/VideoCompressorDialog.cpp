/*
 * Lets the user pick an AVI encoder and its settings, converting between an options record and the
 * controls. SetOptions loads a record and keeps it in initial_; Options builds a new record from
 * the controls and takes the encoder's private bytes from initial_ if the encoder is unchanged.
 * The codec table entry of the selected encoder decides both which controls UpdateEnabled enables
 * and which values Options writes. Choose wraps this in a modal run on a copy of the application's
 * options.
 */
#include "ui/VideoCompressorDialog.h"

#include "ui/AppText.h"
#include "ui/ControlRows.h"
#include "ui/video/AviCodecTable.h"
#include "ui/video/MovieModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Marks the encoder's default quality in a record; the spin box shows it as -1.
constexpr uint32_t kDefaultQuality = 0xFFFFFFFF;

// The chooser's line for an encoder: libavcodec's long name and the FourCC.
QString CodecLabel(const AviCodecEntry& entry) {
    if (FourCCFromText(entry.fourCC) == FourCC("DIB "))
        return Text(IDS_AVI_CHOOSER_UNCOMPRESSED);
    const QString name = QString::fromStdString(AviCodecLongName(entry));
    return QStringLiteral("%1 (%2)").arg(name, QString::fromLatin1(entry.fourCC, 4));
}

// With nothing selected the data reads as 0, so callers must allow for a null entry.
const AviCodecEntry* EntryOf(const QComboBox* combo) {
    return FindAviCodec(combo->currentData().toUInt());
}

} // namespace

VideoCompressorDialog::VideoCompressorDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Text(IDS_AVI_CHOOSER_TITLE));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // The control pointers are null until this call and AddGridCells below have filled them, so
    // both must come before any use of the controls.
    AddFormRows(*form, {
        {Text(IDS_AVI_CHOOSER_COMPRESSOR), &compressor_, QStringLiteral("compressor")},
        {Text(IDS_AVI_CHOOSER_QUALITY), &quality_, QStringLiteral("quality")},
    });
    for (const AviCodecEntry& entry : AvailableAviCodecs())
        compressor_->addItem(CodecLabel(entry), QVariant::fromValue(FourCCFromText(entry.fourCC)));
    // Shown in percent as the system's dialog did; stored in 0-10000.
    quality_->setRange(-1, 100);
    // Qt shows this text in place of the number at the range's minimum, here -1.
    quality_->setSpecialValueText(Text(IDS_AVI_CHOOSER_DEFAULT_QUALITY));

    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    AddGridCells(*grid, {
        {&keyFramesOn_, Text(IDS_AVI_CHOOSER_KEY_FRAMES), QStringLiteral("keyFramesOn"), 0, 0},
        {&keyFrames_, QString(), QStringLiteral("keyFrames"), 0, 1},
        {&dataRateOn_, Text(IDS_AVI_CHOOSER_DATA_RATE), QStringLiteral("dataRateOn"), 1, 0},
        {&dataRate_, QString(), QStringLiteral("dataRate"), 1, 1},
    });
    grid->addWidget(new QLabel(Text(IDS_AVI_CHOOSER_FRAMES), this), 0, 2);
    grid->addWidget(new QLabel(Text(IDS_AVI_CHOOSER_KBPS), this), 1, 2);
    keyFrames_->setRange(1, 10000);
    dataRate_->setRange(1, 2000000);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(compressor_, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
    connect(keyFramesOn_, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(dataRateOn_, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    // Gives the controls a defined state even if the caller never sets options; it needs the
    // filled encoder list and the ranges set above.
    SetOptions(AviCompressionOptions());
}

void VideoCompressorDialog::SetOptions(const AviCompressionOptions& options) {
    initial_ = options;
    const AviCompressOptionsRecord record = options.Record();
    int index = compressor_->findData(QVariant::fromValue(record.handler));
    // An encoder that is not in the list falls back to the first entry.
    compressor_->setCurrentIndex(index >= 0 ? index : 0);
    // Division drops the remainder: 7550 shows as 75 and is written back as 7500. The default
    // marker and values above 10000 show as -1.
    quality_->setValue(record.quality == kDefaultQuality || record.quality > 10000 ? -1
                                                                                     : static_cast<int>(record.quality / 100));
    keyFramesOn_->setChecked(record.flags & avi_flags::kKeyFrames);
    // An interval of 0 shows as 15, and larger ones are capped at the spin box's maximum.
    keyFrames_->setValue(record.keyFrameEvery > 0 ? static_cast<int>(std::min<uint32_t>(record.keyFrameEvery, 10000)) : 15);
    dataRateOn_->setChecked(record.flags & avi_flags::kDataRate);
    // The record counts bytes and the control units of 1024 bytes, so 307200 shows as 300. Rates
    // below 1024 would come out as 0, under the control's minimum, and show as 300 instead.
    dataRate_->setValue(record.bytesPerSecond >= 1024 ? static_cast<int>(std::min<uint32_t>(record.bytesPerSecond / 1024, 2000000))
                                                       : 300);
    // Called directly because the setters signal only when a value changes.
    UpdateEnabled();
}

AviCompressionOptions VideoCompressorDialog::Options() const {
    const AviCompressOptionsRecord initial = initial_.Record();
    AviCompressOptionsRecord record;
    record.streamType = kStreamTypeVideo;
    record.handler = compressor_->currentData().toUInt();
    record.flags = avi_flags::kValid;
    const AviCodecEntry* entry = EntryOf(compressor_);
    // 75 percent is stored as 7500; -1, or an encoder without a quality setting, stores the
    // default marker.
    record.quality = entry && entry->usesQuality && quality_->value() >= 0 ? static_cast<uint32_t>(quality_->value()) * 100
                                                                           : kDefaultQuality;
    // A check box can stay ticked while disabled after a change of encoder, so the entry is tested
    // as well as the tick.
    if (entry && entry->usesKeyFrames && keyFramesOn_->isChecked()) {
        record.flags |= avi_flags::kKeyFrames;
        record.keyFrameEvery = static_cast<uint32_t>(keyFrames_->value());
    }
    if (entry && entry->usesDataRate && dataRateOn_->isChecked()) {
        record.flags |= avi_flags::kDataRate;
        // The control's maximum, 2000000 * 1024 = 2048000000, still fits in 32 bits.
        record.bytesPerSecond = static_cast<uint32_t>(dataRate_->value()) * 1024;
    }
    // The encoder's private options belong to the encoder they were made for.
    std::vector<uint8_t> parameters;
    if (record.handler == initial.handler)
        parameters = initial_.ParameterBytes();
    // The record only points into the vector, which must stay alive and unchanged until Assign has
    // run.
    record.parameters = parameters.empty() ? nullptr : parameters.data();
    record.parameterBytes = static_cast<uint32_t>(parameters.size());
    AviCompressionOptions options;
    options.Assign(record);
    return options;
}

// Each check box is set before the number beside it, because the number's state is read from the
// box: it needs the box both enabled and ticked.
void VideoCompressorDialog::UpdateEnabled() {
    const AviCodecEntry* entry = EntryOf(compressor_);
    quality_->setEnabled(entry && entry->usesQuality);
    keyFramesOn_->setEnabled(entry && entry->usesKeyFrames);
    keyFrames_->setEnabled(keyFramesOn_->isEnabled() && keyFramesOn_->isChecked());
    dataRateOn_->setEnabled(entry && entry->usesDataRate);
    dataRate_->setEnabled(dataRateOn_->isEnabled() && dataRateOn_->isChecked());
}

bool VideoCompressorDialog::Choose(QWidget* parent) {
    // The encoders are the movie module's: without it, its error and no chooser.
    if (!movie_module::Get())
        return false;
    VideoCompressorDialog dialog(parent);
    // The dialog edits a copy, so leaving it with Cancel has nothing to undo.
    dialog.SetOptions(ApplicationCompressionOptionsCopy());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return AssignApplicationCompressionOptions(dialog.Options());
}
