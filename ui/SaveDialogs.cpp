#include "ui/SaveDialogs.h"

#include "model/core/ProfileStore.h"
#include "ui/AppText.h"
#include "ui/ColorButton.h"
#include "ui/VideoCompressorDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr int kMaxPixels = 16384;
constexpr int kMaxFontSize = 100;

// Our descriptions of the formats, in the order they are listed; the rest
// follow alphabetically under their own names.
struct KnownFormat {
    const char* format;
    const char* name;
    int order;
};
constexpr KnownFormat kKnownFormats[] = {
    {"bmp", "BMP", 0}, {"jpg", "JPEG", 1}, {"jpeg", "JPEG", 1},
    {"tif", "TIFF", 2}, {"tiff", "TIFF", 2}, {"png", "PNG", 3},
};

QString ReadFolder(const ProfileStore& profile, const char* section, QStandardPaths::StandardLocation location)
{
    const QString fallback = QStandardPaths::writableLocation(location);
    const QString folder = QString::fromStdString(profile.GetString(section, "FOLDER", fallback.toStdString()));
    return folder.isEmpty() ? fallback : folder;
}

int ReadRanged(const ProfileStore& profile, const char* section, const char* key, int fallback, int low, int high)
{
    const int value = profile.GetInt(section, key, fallback);
    return value < low || value > high ? fallback : value;
}

// The widest texts the boxes hold: the limits of their values.
const QString& WidestPixels()
{
    static const QString text = QString::number(kMaxPixels);
    return text;
}
const QString& WidestFontSize()
{
    static const QString text = QString::number(-kMaxFontSize);
    return text;
}
const QString& WidestWholeNumber()
{
    static const QString text = QString::number(INT32_MAX);
    return text;
}
const QString& WidestFramesPerSecond()
{
    static const QString text = QString::number(1000LL * INT32_MAX);
    return text;
}

// Wide enough to show the text whole: a layout may not squeeze it below.
void FitToWidest(QLineEdit* box, const QString& widest)
{
    const QMargins margins = box->textMargins();
    // The line edit keeps 2 pixels each side inside its frame, and a cursor.
    const int textWidth = box->fontMetrics().horizontalAdvance(widest) + margins.left() + margins.right() + 2 * 2 + 1;
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QSize contents(textWidth, box->fontMetrics().height() + margins.top() + margins.bottom());
    box->setMinimumWidth(box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, box).width());
}

QLineEdit* NumberBox(int value, const char* name, const QString& widest, QWidget* parent)
{
    auto* box = new QLineEdit(QString::number(value), parent);
    box->setObjectName(QString::fromLatin1(name));
    FitToWidest(box, widest);
    return box;
}

QString FieldName(const QLabel* label)
{
    QString name = label->text();
    name.remove(QLatin1Char(':'));
    return name.trimmed();
}

} // namespace

std::vector<ImageFileType> ImageFileTypes()
{
    struct Group {
        int order;
        QString name;
        QStringList extensions;
        QString format;
    };
    std::map<QString, Group> groups;
    for (const QByteArray& raw : QImageWriter::supportedImageFormats()) {
        const QString format = QString::fromLatin1(raw).toLower();
        const KnownFormat* known = nullptr;
        for (const KnownFormat& k : kKnownFormats)
            if (format == QLatin1String(k.format))
                known = &k;
        const QString name = known ? QString::fromLatin1(known->name) : format.toUpper();
        Group& group = groups[name];
        if (group.extensions.isEmpty()) {
            group.order = known ? known->order : 100;
            group.name = name;
            group.format = format;
        }
        group.extensions << format.toUpper();
    }
    std::vector<Group> ordered;
    for (auto& [name, group] : groups) {
        // Short spellings first: *.JPG;*.JPEG, *.TIF;*.TIFF.
        std::sort(group.extensions.begin(), group.extensions.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        if (group.name == QLatin1String("JPEG"))
            group.format = QStringLiteral("jpeg");
        else if (group.name == QLatin1String("TIFF"))
            group.format = QStringLiteral("tiff");
        ordered.push_back(group);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Group& a, const Group& b) { return a.order != b.order ? a.order < b.order : a.name < b.name; });
    std::vector<ImageFileType> types;
    for (const Group& group : ordered) {
        QStringList patterns;
        for (const QString& extension : group.extensions)
            patterns << QStringLiteral("*.") + extension;
        types.push_back({group.name, patterns.join(QLatin1Char(';')), group.format});
    }
    return types;
}

namespace {

// ".png" and ".jpg" of "*.PNG;*.JPG", as written.
QStringList PatternExtensions(const QString& pattern)
{
    QStringList extensions;
    for (QString part : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        part.remove(QLatin1Char('*'));
        if (!part.trimmed().isEmpty())
            extensions << part.trimmed();
    }
    return extensions;
}

bool EndsInOneOf(const QString& path, const QStringList& extensions)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString tail = path.mid(dot);
    return std::any_of(extensions.begin(), extensions.end(),
                       [&tail](const QString& extension) { return tail.compare(extension, Qt::CaseInsensitive) == 0; });
}

} // namespace

QString PathWithTypeExtension(const QString& path, const QString& pattern)
{
    const QString trimmed = path.trimmed();
    const QStringList extensions = PatternExtensions(pattern);
    if (extensions.isEmpty() || EndsInOneOf(trimmed, extensions))
        return trimmed;
    return trimmed + extensions.front().toLower();
}

ImageSaveTarget ImageSaveTargetFor(const QString& path, const std::vector<ImageFileType>& types, int chosen)
{
    const QString trimmed = path.trimmed();
    if (chosen < 0 || chosen >= static_cast<int>(types.size()))
        return {trimmed, -1};
    // Only the file's own name counts: a folder "a.png" names no type.
    const QString name = QFileInfo(trimmed).fileName();
    if (EndsInOneOf(name, PatternExtensions(types[static_cast<size_t>(chosen)].pattern)))
        return {trimmed, chosen};
    for (size_t i = 0; i < types.size(); ++i)
        if (EndsInOneOf(name, PatternExtensions(types[i].pattern)))
            return {trimmed, static_cast<int>(i)};
    return {PathWithTypeExtension(trimmed, types[static_cast<size_t>(chosen)].pattern), chosen};
}

QString MoviePathWithExtension(const QString& path)
{
    return PathWithTypeExtension(path, QStringLiteral("*.avi"));
}

QSize FrameSizeFor(bool sameSize, bool sameAspect, int width, int height, const QRect& clientRect)
{
    // A minimised view has no size to copy or ratio to keep.
    if (clientRect.width() <= 0 || clientRect.height() <= 0)
        return {width, height};
    if (sameSize)
        return clientRect.size();
    if (sameAspect) {
        const double ratio = static_cast<double>(clientRect.height()) / clientRect.width();
        return {width, static_cast<int>(std::ceil(ratio * width - 1e-9))};
    }
    return {width, height};
}

std::optional<int> ParseSignedDigits(const QString& text, int low, int high)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 11)
        return std::nullopt;
    for (qsizetype i = 0; i < trimmed.size(); ++i)
        if (!(trimmed[i] >= QLatin1Char('0') && trimmed[i] <= QLatin1Char('9')) &&
            !(i == 0 && trimmed[i] == QLatin1Char('-')))
            return std::nullopt;
    bool ok = false;
    const long long value = trimmed.toLongLong(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return static_cast<int>(value);
}

QString FramesPerSecondText(std::optional<int> periodMs, std::optional<int> acceleration)
{
    if (!periodMs || !acceleration || *periodMs == 0)
        return QStringLiteral("---");
    const long long numerator = 1000LL * *acceleration;
    return QString::number(static_cast<long long>(std::ceil(static_cast<double>(numerator) / *periodMs)));
}

QString VideoLengthText(std::optional<int> durationMinutes, std::optional<int> acceleration, bool indefinite)
{
    if (indefinite || !durationMinutes || !acceleration || *acceleration == 0)
        return QStringLiteral("---");
    return QString::number(static_cast<long long>(std::ceil(static_cast<double>(*durationMinutes) / *acceleration)));
}

// --- SaveImageDlg ---------------------------------------------------------

SaveImageDlg::SaveImageDlg(ProfileStore& profile, const char* section, const SaveImageOptions& defaults,
                           const QString& folder)
    : SkyvaneFileDialog(FileDialogClass::Save), profile_(profile), section_(section), folder_(folder),
      options_(defaults)
{
}

SaveImageOptions SaveImageDlg::GetImageOptions(const QRect& clientRect) const
{
    SaveImageOptions options = options_;
    const QSize size = FrameSizeFor(sameSize_, sameAspect_, options.width, options.height, clientRect);
    options.width = size.width();
    options.height = size.height();
    return options;
}

void SaveImageDlg::LoadSettings()
{
    const SaveImageOptions defaults = options_;
    sameSize_ = ReadRanged(profile_, section_, "SAMESIZE", 0, 0, 1) != 0;
    sameAspect_ = ReadRanged(profile_, section_, "SAMEASPECT", 0, 0, 1) != 0;
    options_.width = ReadRanged(profile_, section_, "XSIZE", defaults.width, 1, kMaxPixels);
    options_.height = ReadRanged(profile_, section_, "YSIZE", defaults.height, 1, kMaxPixels);
    options_.timestamp = ReadRanged(profile_, section_, "TIMESTAMP", defaults.timestamp, 0, 1);
    options_.timestampFontSize =
        ReadRanged(profile_, section_, "TIMESTAMP_FONTSIZE", defaults.timestampFontSize, -kMaxFontSize, kMaxFontSize);
    options_.timestampColor = static_cast<uint32_t>(ReadRanged(profile_, section_, "TIMESTAMP_COLOR",
                                                               static_cast<int>(defaults.timestampColor), 0, 0xFFFFFF));
}

void SaveImageDlg::SaveSettings()
{
    const QString path = GetPathName();
    if (!path.isEmpty())
        folder_ = QFileInfo(path).absolutePath();
    profile_.WriteString(section_, "FOLDER", folder_.toStdString());
    profile_.WriteInt(section_, "SAMESIZE", sameSize_ ? 1 : 0);
    profile_.WriteInt(section_, "SAMEASPECT", sameAspect_ ? 1 : 0);
    profile_.WriteInt(section_, "XSIZE", options_.width);
    profile_.WriteInt(section_, "YSIZE", options_.height);
    profile_.WriteInt(section_, "TIMESTAMP", options_.timestamp);
    profile_.WriteInt(section_, "TIMESTAMP_FONTSIZE", options_.timestampFontSize);
    profile_.WriteInt(section_, "TIMESTAMP_COLOR", static_cast<int>(options_.timestampColor));
}

void SaveImageDlg::AddSizeGroup(QWidget* panel)
{
    auto* group = new QGroupBox(panel);
    auto* grid = new QGridLayout(group);
    FrameControls& c = controls_;
    c.sameSize = new QCheckBox(Text(IDS_SAVEDLG_SAME_SIZE), group);
    c.sameSize->setChecked(sameSize_);
    c.sameAspect = new QCheckBox(Text(IDS_SAVEDLG_SAME_ASPECT), group);
    c.sameAspect->setChecked(sameAspect_);
    c.widthLabel = new QLabel(Text(IDS_SAVEDLG_WIDTH), group);
    c.width = NumberBox(options_.width, "width", WidestPixels(), group);
    c.heightLabel = new QLabel(Text(IDS_SAVEDLG_HEIGHT), group);
    c.height = NumberBox(options_.height, "height", WidestPixels(), group);
    c.widthLabel->setBuddy(c.width);
    c.heightLabel->setBuddy(c.height);
    grid->addWidget(c.sameSize, 0, 0, 1, 2);
    grid->addWidget(c.sameAspect, 1, 0, 1, 2);
    grid->addWidget(c.widthLabel, 2, 0);
    grid->addWidget(c.width, 2, 1);
    grid->addWidget(c.heightLabel, 3, 0);
    grid->addWidget(c.height, 3, 1);
    panel->layout()->addWidget(group);
    QObject::connect(c.sameSize, &QCheckBox::toggled, group, [this] { UpdateSizeEnabled(); });
    QObject::connect(c.sameAspect, &QCheckBox::toggled, group, [this] { UpdateSizeEnabled(); });
    QObject::connect(GetFileDialog(), &QFileDialog::directoryEntered, group, [this] { UpdateSizeEnabled(); });
    UpdateSizeEnabled();
}

void SaveImageDlg::AddTimestampGroup(QWidget* panel)
{
    auto* group = new QGroupBox(Text(IDS_SAVEDLG_TIMESTAMP), panel);
    auto* grid = new QGridLayout(group);
    FrameControls& c = controls_;
    c.timestamp = new QCheckBox(Text(IDS_SAVEDLG_ADD), group);
    c.timestamp->setChecked(options_.timestamp != 0);
    c.fontSizeLabel = new QLabel(Text(IDS_SAVEDLG_FONT_SIZE), group);
    c.fontSize = NumberBox(options_.timestampFontSize, "fontSize", WidestFontSize(), group);
    c.fontSizeLabel->setBuddy(c.fontSize);
    c.color = new ColorButton(group);
    c.color->setObjectName(QStringLiteral("timestampColor"));
    c.color->NameAfter(group->title());
    c.color->SetColor(options_.timestampColor);
    grid->addWidget(c.timestamp, 0, 0, 1, 2);
    grid->addWidget(c.fontSizeLabel, 1, 0);
    grid->addWidget(c.fontSize, 1, 1);
    grid->addWidget(c.color, 1, 2);
    panel->layout()->addWidget(group);
    // All three start enabled and follow "Add" once it is toggled.
    QObject::connect(c.timestamp, &QCheckBox::toggled, group, [this](bool on) {
        controls_.fontSizeLabel->setEnabled(on);
        controls_.fontSize->setEnabled(on);
        controls_.color->setEnabled(on);
        options_.timestamp = on ? 1 : 0;
    });
    QObject::connect(c.color, &ColorButton::clicked, group, [this] {
        const QColor chosen = QColorDialog::getColor(ColorFromRef(options_.timestampColor), GetFileDialog());
        if (!chosen.isValid())
            return;
        options_.timestampColor = RefFromColor(chosen);
        controls_.color->SetColor(options_.timestampColor);
    });
}

void SaveImageDlg::UpdateSizeEnabled()
{
    FrameControls& c = controls_;
    if (!c.sameSize)
        return;
    const bool same = c.sameSize->isChecked();
    const bool aspect = c.sameAspect->isChecked();
    c.sameAspect->setEnabled(!same);
    c.widthLabel->setEnabled(!same);
    c.width->setEnabled(!same);
    c.heightLabel->setEnabled(!same && !aspect);
    c.height->setEnabled(!same && !aspect);
    sameSize_ = same;
    sameAspect_ = aspect;
}

void SaveImageDlg::TakeOverReplaceQuestion()
{
    GetFileDialog()->setOption(QFileDialog::DontConfirmOverwrite, true);
}

bool SaveImageDlg::BeforeAccept()
{
    if (!Validate())
        return false;
    QFileDialog* dialog = GetFileDialog();
    const QString chosen = dialog->selectedFiles().value(0);
    // A chosen folder is opened by the dialog, nothing is written yet.
    if (chosen.isEmpty() || QFileInfo(chosen).isDir() || !(Options() & file_dialog_option::kOverwritePrompt))
        return true;
    const QFileInfo target(TargetPath(chosen));
    if (!target.exists())
        return true;
    const QString question = Text(IDS_SAVEDLG_REPLACE).replace(QStringLiteral("%s"), target.fileName());
    return QMessageBox::warning(dialog, Text(IDS_SAVEDLG_CAPTION), question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

bool SaveImageDlg::Refuse(QLineEdit* field, int messageId, const QString& fieldName)
{
    QMessageBox::warning(GetFileDialog(), Text(IDS_SAVEDLG_CAPTION), Text(messageId).replace(QStringLiteral("%s"), fieldName));
    field->setFocus();
    field->selectAll();
    return false;
}

bool SaveImageDlg::Validate()
{
    const FrameControls& c = controls_;
    if (c.width && c.width->isEnabled() && !ParseSignedDigits(c.width->text(), 1, kMaxPixels))
        return Refuse(c.width, IDS_SAVEDLG_BAD_SIZE, FieldName(c.widthLabel));
    if (c.height && c.height->isEnabled() && !ParseSignedDigits(c.height->text(), 1, kMaxPixels))
        return Refuse(c.height, IDS_SAVEDLG_BAD_SIZE, FieldName(c.heightLabel));
    // The height "Same aspect ratio" makes from the width has the same limit.
    if (c.width && c.width->isEnabled() && c.sameAspect && c.sameAspect->isEnabled() && c.sameAspect->isChecked()) {
        const std::optional<int> width = ParseSignedDigits(c.width->text(), 1, kMaxPixels);
        if (width && FrameSizeFor(false, true, *width, 1, clientRect_).height() > kMaxPixels)
            return Refuse(c.width, IDS_SAVEDLG_BAD_ASPECT_HEIGHT, FieldName(c.widthLabel));
    }
    if (c.fontSize && c.fontSize->isEnabled() && !ParseSignedDigits(c.fontSize->text(), -kMaxFontSize, kMaxFontSize))
        return Refuse(c.fontSize, IDS_SAVEDLG_BAD_FONT_SIZE, FieldName(c.fontSizeLabel));
    return true;
}

void SaveImageDlg::ReadFrameControls()
{
    const FrameControls& c = controls_;
    if (!c.sameSize)
        return;
    sameSize_ = c.sameSize->isChecked();
    sameAspect_ = c.sameAspect->isChecked();
    // A disabled box may hold anything: its stored value stays.
    if (auto value = ParseSignedDigits(c.width->text(), 1, kMaxPixels))
        options_.width = *value;
    if (auto value = ParseSignedDigits(c.height->text(), 1, kMaxPixels))
        options_.height = *value;
    if (auto value = ParseSignedDigits(c.fontSize->text(), -kMaxFontSize, kMaxFontSize))
        options_.timestampFontSize = *value;
    options_.timestamp = c.timestamp->isChecked() ? 1 : 0;
}

void SaveImageDlg::AddCustomControls(QWidget* panel)
{
    // GetFileName adds the extension of the type chosen at the end; the
    // dialog's own suffix would follow the type it opened with.
    GetFileDialog()->setDefaultSuffix(QString());
    if (!panel->layout())
        new QHBoxLayout(panel);
    AddSizeGroup(panel);
    AddTimestampGroup(panel);
    TakeOverReplaceQuestion();
}

void SaveImageDlg::ReadCustomControls(QWidget*)
{
    ReadFrameControls();
}

// --- SaveImageGLDlg -------------------------------------------------------

SaveImageGLDlg::SaveImageGLDlg(ProfileStore& profile)
    : SaveImageDlg(profile, "SAVE_IMAGE", SaveImageOptions{800, 600, 0, 0, 0xFFFFFF},
                   ReadFolder(profile, "SAVE_IMAGE", QStandardPaths::PicturesLocation)),
      types_(ImageFileTypes())
{
    LoadSettings();
    const int initial = type_ >= 1 && type_ <= static_cast<int>(types_.size()) ? type_ - 1 : 0;
    for (size_t i = 0; i < types_.size(); ++i)
        AddFilter(types_[i].name, types_[i].pattern, static_cast<int>(i) == initial);
    if (QFileDialog* dialog = GetFileDialog())
        dialog->setDirectory(folder_);
}

void SaveImageGLDlg::LoadSettings()
{
    SaveImageDlg::LoadSettings();
    type_ = profile_.GetInt("SAVE_IMAGE_GL", "TYPE", 0);
}

void SaveImageGLDlg::SaveSettings()
{
    SaveImageDlg::SaveSettings();
    if (type_ > 0)
        profile_.WriteInt("SAVE_IMAGE_GL", "TYPE", type_);
}

void SaveImageGLDlg::ReadCustomControls(QWidget* panel)
{
    SaveImageDlg::ReadCustomControls(panel);
    const int index = SelectedType();
    type_ = index < 0 ? 0 : index + 1;
}

int SaveImageGLDlg::SelectedType() const
{
    const QFileDialog* dialog = GetFileDialog();
    return dialog ? static_cast<int>(dialog->nameFilters().indexOf(dialog->selectedNameFilter())) : -1;
}

ImageSaveTarget SaveImageGLDlg::Target() const
{
    return ImageSaveTargetFor(GetPathName(), types_, type_ - 1);
}

QString SaveImageGLDlg::TargetPath(const QString& chosen) const
{
    return ImageSaveTargetFor(chosen, types_, SelectedType()).path;
}

QString SaveImageGLDlg::GetEncoder() const
{
    const int type = Target().type;
    return type < 0 ? QString() : types_[static_cast<size_t>(type)].format;
}

QString SaveImageGLDlg::GetFileName() const
{
    return Target().path;
}

// --- SaveMovieDlg ---------------------------------------------------------

SaveMovieDlg::SaveMovieDlg(ProfileStore& profile)
    : SaveImageDlg(profile, "SAVE_MOVIE", SaveImageOptions{1280, 720, 1, 14, 0xFFFFFF},
                   ReadFolder(profile, "SAVE_MOVIE", QStandardPaths::MoviesLocation))
{
    movie_.durationMinutes = 60;
    movie_.framePeriodMs = 1000;
    movie_.acceleration = 1;
    movie_.immediate = 0;
    AddFilter(Text(IDS_SAVEDLG_AVI_FILES), QStringLiteral("*.avi"), true);
    LoadSettings();
    if (QFileDialog* dialog = GetFileDialog())
        dialog->setDirectory(folder_);
}

void SaveMovieDlg::LoadSettings()
{
    SaveImageDlg::LoadSettings();
    const int duration = profile_.GetInt(section_, "DURATION", 60);
    movie_.durationMinutes = duration == -1 || (duration >= 1) ? duration : 60;
    movie_.framePeriodMs = ReadRanged(profile_, section_, "FRAMEPERIODMS", 1000, 1, INT32_MAX);
    movie_.acceleration = ReadRanged(profile_, section_, "ACCELERATION", 1, 1, INT32_MAX);
    movie_.immediate = ReadRanged(profile_, section_, "IMMEDIATE", 0, 0, 1);
}

void SaveMovieDlg::SaveSettings()
{
    SaveImageDlg::SaveSettings();
    profile_.WriteInt(section_, "DURATION", movie_.durationMinutes);
    profile_.WriteInt(section_, "FRAMEPERIODMS", movie_.framePeriodMs);
    profile_.WriteInt(section_, "ACCELERATION", movie_.acceleration);
    profile_.WriteInt(section_, "IMMEDIATE", movie_.immediate);
}

SaveMovieOptions SaveMovieDlg::GetMovieOptions(const QRect& clientRect) const
{
    SaveMovieOptions options = movie_;
    static_cast<SaveImageOptions&>(options) = GetImageOptions(clientRect);
    return options;
}

QString SaveMovieDlg::GetFileName() const
{
    return MoviePathWithExtension(GetPathName());
}

QString SaveMovieDlg::TargetPath(const QString& chosen) const
{
    return MoviePathWithExtension(chosen);
}

void SaveMovieDlg::AddCustomControls(QWidget* panel)
{
    if (!panel->layout())
        new QHBoxLayout(panel);
    AddSizeGroup(panel);

    auto* timing = new QGroupBox(panel);
    auto* grid = new QGridLayout(timing);
    durationKind_ = new QComboBox(timing);
    durationKind_->addItem(Text(IDS_SAVEDLG_MINUTES));
    durationKind_->addItem(Text(IDS_SAVEDLG_INDEFINITE));
    durationKind_->setCurrentIndex(movie_.durationMinutes < 0 ? 1 : 0);
    duration_ = NumberBox(movie_.durationMinutes < 0 ? 60 : movie_.durationMinutes, "duration", WidestWholeNumber(), timing);
    period_ = NumberBox(movie_.framePeriodMs, "framePeriod", WidestWholeNumber(), timing);
    acceleration_ = NumberBox(movie_.acceleration, "acceleration", WidestWholeNumber(), timing);
    length_ = new QLineEdit(timing);
    length_->setObjectName(QStringLiteral("videoLength"));
    length_->setReadOnly(true);
    length_->setEnabled(false);
    FitToWidest(length_, WidestWholeNumber());
    fps_ = new QLineEdit(timing);
    fps_->setObjectName(QStringLiteral("framesPerSecond"));
    fps_->setReadOnly(true);
    fps_->setEnabled(false);
    FitToWidest(fps_, WidestFramesPerSecond());
    rapid_ = new QCheckBox(Text(IDS_SAVEDLG_RAPID_MODE), timing);
    rapid_->setChecked(movie_.immediate != 0);
    int row = 0;
    auto* durationLabel = new QLabel(Text(IDS_SAVEDLG_DURATION), timing);
    // The label names the choice and the number of minutes beside it.
    durationLabel->setBuddy(durationKind_);
    duration_->setAccessibleName(AccessibleText(durationLabel->text()));
    grid->addWidget(durationLabel, row, 0);
    grid->addWidget(durationKind_, row, 1);
    grid->addWidget(duration_, row++, 2);
    const std::pair<int, QLineEdit*> rows[] = {{IDS_SAVEDLG_FRAME_PERIOD, period_},
                                               {IDS_SAVEDLG_ACCELERATION, acceleration_},
                                               {IDS_SAVEDLG_VIDEO_LENGTH, length_},
                                               {IDS_SAVEDLG_FRAMES_PER_SECOND, fps_}};
    for (const auto& [text, box] : rows) {
        auto* label = new QLabel(Text(text), timing);
        label->setBuddy(box);
        grid->addWidget(label, row, 0, 1, 2);
        grid->addWidget(box, row++, 2);
    }
    grid->addWidget(rapid_, row, 0, 1, 3);
    panel->layout()->addWidget(timing);

    AddTimestampGroup(panel);
    auto* compression = new QGroupBox(Text(IDS_SAVEDLG_COMPRESSION), panel);
    auto* configure = new QPushButton(Text(IDS_SAVEDLG_CONFIGURE), compression);
    configure->setObjectName(QStringLiteral("configure"));
    configure->setAutoDefault(false);
    (new QHBoxLayout(compression))->addWidget(configure);
    panel->layout()->addWidget(compression);

    // The duration box follows the choice once it changes.
    QObject::connect(durationKind_, &QComboBox::currentIndexChanged, timing,
                     [this](int index) { duration_->setEnabled(index == 0); });
    for (QLineEdit* box : {duration_, period_, acceleration_, controls_.width, controls_.height, controls_.fontSize})
        QObject::connect(box, &QLineEdit::textChanged, timing, [this] { UpdateVideoInformation(); });
    QObject::connect(GetFileDialog(), &QFileDialog::directoryEntered, timing, [this] { UpdateVideoInformation(); });
    // The chooser assigns the application's options at once, whatever this
    // dialog's answer.
    QObject::connect(configure, &QPushButton::clicked, timing, [this] { VideoCompressorDialog::Choose(GetFileDialog()); });
    UpdateVideoInformation();
    TakeOverReplaceQuestion();
}

void SaveMovieDlg::UpdateVideoInformation()
{
    const auto period = ParseSignedDigits(period_->text(), INT32_MIN, INT32_MAX);
    const auto acceleration = ParseSignedDigits(acceleration_->text(), INT32_MIN, INT32_MAX);
    const auto duration = ParseSignedDigits(duration_->text(), INT32_MIN, INT32_MAX);
    fps_->setText(FramesPerSecondText(period, acceleration));
    length_->setText(VideoLengthText(duration, acceleration, durationKind_->currentIndex() == 1));
}

bool SaveMovieDlg::Validate()
{
    if (!SaveImageDlg::Validate())
        return false;
    if (durationKind_->currentIndex() == 0 && !ParseSignedDigits(duration_->text(), 1, INT32_MAX))
        return Refuse(duration_, IDS_SAVEDLG_BAD_DURATION, Text(IDS_SAVEDLG_DURATION));
    if (!ParseSignedDigits(period_->text(), 1, INT32_MAX))
        return Refuse(period_, IDS_SAVEDLG_BAD_PERIOD, Text(IDS_SAVEDLG_FRAME_PERIOD).remove(QLatin1Char(':')));
    if (!ParseSignedDigits(acceleration_->text(), 1, INT32_MAX))
        return Refuse(acceleration_, IDS_SAVEDLG_BAD_ACCELERATION,
                      Text(IDS_SAVEDLG_ACCELERATION).remove(QLatin1Char(':')));
    return true;
}

void SaveMovieDlg::ReadCustomControls(QWidget* panel)
{
    SaveImageDlg::ReadCustomControls(panel);
    if (durationKind_->currentIndex() == 1)
        movie_.durationMinutes = -1;
    else if (auto value = ParseSignedDigits(duration_->text(), 1, INT32_MAX))
        movie_.durationMinutes = *value;
    if (auto value = ParseSignedDigits(period_->text(), 1, INT32_MAX))
        movie_.framePeriodMs = *value;
    if (auto value = ParseSignedDigits(acceleration_->text(), 1, INT32_MAX))
        movie_.acceleration = *value;
    movie_.immediate = rapid_->isChecked() ? 1 : 0;
}
