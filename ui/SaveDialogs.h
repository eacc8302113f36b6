#pragma once
// The image and movie save dialogs: the program's file dialog with the
// picture size, the time stamp and (for movies) duration, frame period,
// acceleration, rapid mode and the compressor, remembered in the profile
// sections SAVE_IMAGE / SAVE_IMAGE_GL and SAVE_MOVIE. Each dialog reaches its
// controls through Qt's signals, so several may exist at once. OK is refused,
// naming the field, for a value the view cannot render. User-interface thread.

#include "ui/FileDialog.h"
#include "ui/SaveOptions.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class ColorButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class ProfileStore;

// One file type per image format this build writes, aliases folded.
struct ImageFileType {
    QString name;    // "JPEG"
    QString pattern; // "*.JPG;*.JPEG"
    QString format;  // the writer's format name, "jpeg"
};
std::vector<ImageFileType> ImageFileTypes();

// The path with the type's first extension (lower case) added unless it
// already ends in one of the pattern's extensions, ignoring case.
QString PathWithTypeExtension(const QString& path, const QString& pattern);
// The file an image is written to and the type that writes it (an index
// into types): a name ending in an extension of one of the types keeps it
// and is written by that type (the chosen one first, "orbit.jpg" with PNG
// chosen is a JPEG); any other name gets the chosen type's extension. With
// no chosen type (-1 or beyond the list) the trimmed path, type -1.
struct ImageSaveTarget {
    QString path;
    int type = -1;
};
ImageSaveTarget ImageSaveTargetFor(const QString& path, const std::vector<ImageFileType>& types, int chosen);
// The path ending in ".avi" (any case kept).
QString MoviePathWithExtension(const QString& path);
// The frame size for a view rectangle; "Same size" and "Same aspect ratio"
// fall back to the typed size for an empty rectangle.
QSize FrameSizeFor(bool sameSize, bool sameAspect, int width, int height, const QRect& clientRect);
// A whole number in [low, high], or none: the trimmed text is ASCII decimal
// digits, a minus sign allowed before them (the time-stamp font size may be
// negative), and nothing else (no plus sign, point, exponent or other
// script's digits). Catalogue numbers, which take no sign, are read by
// ParseUnsignedDigits (model/core/Numbers.h).
std::optional<int> ParseSignedDigits(const QString& text, int low, int high);
// The movie information boxes ("---" when it cannot be computed).
QString FramesPerSecondText(std::optional<int> periodMs, std::optional<int> acceleration);
QString VideoLengthText(std::optional<int> durationMinutes, std::optional<int> acceleration, bool indefinite);

// The controls both dialogs share: the size group and the time-stamp group.
struct FrameControls {
    QCheckBox* sameSize = nullptr;
    QCheckBox* sameAspect = nullptr;
    QLabel* widthLabel = nullptr;
    QLineEdit* width = nullptr;
    QLabel* heightLabel = nullptr;
    QLineEdit* height = nullptr;
    QCheckBox* timestamp = nullptr;
    QLabel* fontSizeLabel = nullptr;
    QLineEdit* fontSize = nullptr;
    ColorButton* color = nullptr;
};

class SaveImageDlg : public SkyvaneFileDialog {
public:
    // The frame's options as a view receives them.
    SaveImageOptions GetImageOptions(const QRect& clientRect) const;
    uint32_t GetTimestampColor() const { return options_.timestampColor; }
    const QString& Folder() const { return folder_; }
    const FrameControls& Controls() const { return controls_; }
    // The view's client rectangle: OK refuses a width whose "Same aspect
    // ratio" height would pass the size limit.
    void SetClientRect(const QRect& rect) { clientRect_ = rect; }

    virtual void LoadSettings();
    virtual void SaveSettings();

protected:
    SaveImageDlg(ProfileStore& profile, const char* section, const SaveImageOptions& defaults, const QString& folder);

    // Builds the two groups into the layout; the movie dialog places its own
    // groups between them.
    void AddSizeGroup(QWidget* panel);
    void AddTimestampGroup(QWidget* panel);
    // The dialog's own question before replacing a file is left out: it
    // would ask about the name typed, not about the file written.
    void TakeOverReplaceQuestion();
    // OK passes once Validate does and, when the file that will be written
    // (TargetPath of the choice) exists, the user agreed to replace it.
    bool BeforeAccept() override;
    virtual bool Validate();
    virtual QString TargetPath(const QString& chosen) const = 0;
    void ReadFrameControls();
    void UpdateSizeEnabled();
    // Reports the bad field and puts the focus there.
    bool Refuse(QLineEdit* field, int messageId, const QString& fieldName);

    void AddCustomControls(QWidget* panel) override;
    void ReadCustomControls(QWidget* panel) override;

    ProfileStore& profile_;
    const char* section_;
    QString folder_;
    bool sameSize_ = false;
    bool sameAspect_ = false;
    SaveImageOptions options_;
    FrameControls controls_;
    QRect clientRect_;
};

class SaveImageGLDlg : public SaveImageDlg {
public:
    explicit SaveImageGLDlg(ProfileStore& profile);

    // The writer format of the chosen type ("" without one).
    QString GetEncoder() const;
    QString GetFileName() const;
    const std::vector<ImageFileType>& Types() const { return types_; }

    void LoadSettings() override;
    void SaveSettings() override;

protected:
    void ReadCustomControls(QWidget* panel) override;
    QString TargetPath(const QString& chosen) const override;

private:
    // The type selected in the dialog's list now (0-based, -1 none).
    int SelectedType() const;
    ImageSaveTarget Target() const;

    std::vector<ImageFileType> types_;
    int type_ = 0; // 1-based; 0 none
};

class SaveMovieDlg : public SaveImageDlg {
public:
    explicit SaveMovieDlg(ProfileStore& profile);

    SaveMovieOptions GetMovieOptions(const QRect& clientRect) const;
    QString GetFileName() const;

    void LoadSettings() override;
    void SaveSettings() override;

    QComboBox* DurationKind() const { return durationKind_; }
    QLineEdit* Duration() const { return duration_; }
    QLineEdit* FramePeriod() const { return period_; }
    QLineEdit* Acceleration() const { return acceleration_; }
    QLineEdit* VideoLength() const { return length_; }
    QLineEdit* FramesPerSecond() const { return fps_; }
    QCheckBox* RapidMode() const { return rapid_; }

protected:
    void AddCustomControls(QWidget* panel) override;
    void ReadCustomControls(QWidget* panel) override;
    bool Validate() override;
    QString TargetPath(const QString& chosen) const override;

private:
    void UpdateVideoInformation();

    SaveMovieOptions movie_;
    QComboBox* durationKind_ = nullptr;
    QLineEdit* duration_ = nullptr;
    QLineEdit* period_ = nullptr;
    QLineEdit* acceleration_ = nullptr;
    QLineEdit* length_ = nullptr;
    QLineEdit* fps_ = nullptr;
    QCheckBox* rapid_ = nullptr;
};
