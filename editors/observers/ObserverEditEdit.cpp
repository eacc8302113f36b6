/*
 * Shows an observer's name, position, elevation and horizon mask in input fields and turns the
 * typed text back into values. The angle fields hold magnitudes; the hemisphere buttons supply the
 * sign. ShowObserver fills the page, and user edits are reported to the editor, which the Apply
 * and Cancel buttons call too. ReadValues parses and checks the fields without touching the
 * observer and stops at the first bad one. ApplyToObserver writes the values without checking
 * them, so they have to come from a successful ReadValues, and then notifies the frame and the
 * views.
 */
#include "editors/observers/ObserverEditEdit.h"

#include "editors/observers/ObserverEdit.h"
#include "model/core/ObjectId.h"
#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/Observer.h"
#include "model/core/StringTable.h"
#include "ui/AppMessages.h"
#include "ui/AppText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// The page is laid out by hand in pixels: kLeft is both the margin and the gap between controls,
// and row r starts at kLeft + r * kRowHeight, so row 2 starts at 56.
constexpr int kLeft = 8;
constexpr int kRowHeight = 24;
constexpr int kLabelWidth = 120;

// Text without the accelerator marks and the closing colon, to name a field.
QString FieldName(const QString& label)
{
    QString name = label;
    name.remove(QLatin1Char('&'));
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

// A small scanner of the C library's scan formats, in the C locale whatever
// the user's locale says.
class Scan {
public:
    // Only a view is kept: the text has to outlive the scan. The callers hold the UTF-8 bytes in a
    // local variable for that reason.
    explicit Scan(std::string_view text) : text_(text) {}

    // %d: blanks, an optional sign, digits.
    bool Int(int& value)
    {
        SkipBlanks();
        size_t at = pos_;
        const bool negative = at < text_.size() && text_[at] == '-';
        // The sign is taken by hand because std::from_chars accepts neither a leading plus nor
        // leading blanks.
        if (at < text_.size() && (text_[at] == '-' || text_[at] == '+'))
            ++at;
        long magnitude = 0;
        const auto [end, error] = std::from_chars(text_.data() + at, text_.data() + text_.size(), magnitude);
        // The limit keeps the cast to int below in range. On failure value is untouched and pos_
        // has moved past blanks at most.
        if (error != std::errc() || magnitude > 1000000000L)
            return false;
        value = static_cast<int>(negative ? -magnitude : magnitude);
        pos_ = static_cast<size_t>(end - text_.data());
        return true;
    }
    // %f or the decimal number at the start: blanks, an optional sign, the number.
    bool Real(double& value)
    {
        SkipBlanks();
        size_t at = pos_;
        const bool negative = at < text_.size() && text_[at] == '-';
        if (at < text_.size() && (text_[at] == '-' || text_[at] == '+'))
            ++at;
        double magnitude = 0;
        // from_chars reads a point as the decimal mark in any locale. It also accepts exponents
        // ("1e3") and the words "inf" and "nan", which is why the parsers test the result with
        // isfinite.
        const auto [end, error] = std::from_chars(text_.data() + at, text_.data() + text_.size(), magnitude);
        if (error != std::errc())
            return false;
        value = negative ? -magnitude : magnitude;
        pos_ = static_cast<size_t>(end - text_.data());
        return true;
    }
    // Blanks are not skipped first, so that a single blank can itself be the separator of the "139
    // 42 30" form. The position moves only on a match, which lets an optional mark be tried and
    // ignored.
    bool Literal(std::string_view literal)
    {
        if (text_.substr(pos_, literal.size()) != literal)
            return false;
        pos_ += literal.size();
        return true;
    }
    // An optional sign after blanks; true for a minus.
    bool Minus()
    {
        SkipBlanks();
        if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+'))
            return text_[pos_++] == '-';
        return false;
    }
    // Only blanks left.
    bool AtEnd()
    {
        SkipBlanks();
        return pos_ == text_.size();
    }

private:
    void SkipBlanks()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
    }
    std::string_view text_;
    size_t pos_ = 0;
};

// Degrees and minutes at least, with the separators given, then optional
// seconds (single precision) and the optional closing mark; nothing else may
// follow. A sign before the degrees is the whole angle's. Minutes and seconds
// lie below 60: "139 75" is a typing slip, not 140 degrees 15 minutes; a text
// of the form with 60 or more sets outOfRange.
std::optional<double> ScanDms(std::string_view text, std::string_view afterDegrees, std::string_view afterMinutes,
                              bool& outOfRange, std::string_view closing = {})
{
    Scan scan(text);
    // The sign is taken apart from the degrees because an int cannot hold minus zero: "-0 30" has
    // to give -0.5, not 0.5.
    const bool negative = scan.Minus();
    int degrees = 0;
    int minutes = 0;
    // Minus has already used up one sign, so in "--5" Int returns -5 and the text is refused.
    // Minutes are whole numbers: "139:42.5" stops at the point and fails the end test below.
    if (!scan.Int(degrees) || degrees < 0 || !scan.Literal(afterDegrees) || !scan.Int(minutes) || minutes < 0)
        return std::nullopt;
    double seconds = 0;
    // Both the mark after the minutes and the seconds may be missing: "139:42", "139:42:" and
    // "139:42:30" all pass. Seconds are read only when something follows the mark.
    if (scan.Literal(afterMinutes) && !scan.AtEnd()) {
        if (!scan.Real(seconds) || seconds < 0)
            return std::nullopt;
        if (!closing.empty())
            scan.Literal(closing);
    }
    if (!scan.AtEnd())
        return std::nullopt;
    // Tested only after the end test, so that outOfRange is set just for text that fits the form
    // completely. The flag is never cleared here; the caller starts it at false.
    if (minutes >= 60 || seconds >= 60) {
        outOfRange = true;
        return std::nullopt;
    }
    // For 139:42:30 this is 139 + 0.7 + 0.00833, about 139.70833.
    const double magnitude = degrees + minutes / 60.0 + static_cast<float>(seconds) / 3600.0;
    return negative ? -magnitude : magnitude;
}

// The position as the fields show it. An apply of untouched fields reads
// the shown text back, which may differ from the stored value in its last
// bits: that is no move.
std::string ShownPosition(const Observer& observer)
{
    return observer.FormatLongitudeMagnitude() + (observer.IsEastLongitude() ? " E " : " W ") +
           observer.FormatLatitudeMagnitude() + (observer.IsNorthLatitude() ? " N " : " S ") +
           observer.FormatAltitude();
}

} // namespace

// Builds the controls at fixed places; resizeEvent later stretches them to the page's width. The
// object names are the numeric control ids as text.
ObserverEditEdit::ObserverEditEdit(ObserverEdit& editor, const HorizonMasks* masks, QWidget* parent)
    : QWidget(parent), editor_(editor), masks_(masks)
{
    setObjectName(QString::number(kDialogId));
    const auto label = [this](int textId, int row) {
        auto* text = new QLabel(Text(textId), this);
        text->setGeometry(kLeft, kLeft + row * kRowHeight, kLabelWidth, kRowHeight - 4);
        return text;
    };
    const auto field = [this](const char* id, int row, int left) {
        auto* line = new QLineEdit(this);
        line->setObjectName(QLatin1String(id));
        line->setGeometry(left, kLeft + row * kRowHeight, 160, kRowHeight - 4);
        // textChanged is also emitted for setText, so filling the page in ShowObserver reaches
        // OnPageChanged as well as typing does; the editor has to tell the two apart.
        connect(line, &QLineEdit::textChanged, this, [this] { editor_.OnPageChanged(); });
        return line;
    };
    const auto radio = [this](const char* id, int textId, int row, int left) {
        auto* button = new QRadioButton(Text(textId), this);
        button->setObjectName(QLatin1String(id));
        button->setGeometry(left, kLeft + row * kRowHeight, 70, kRowHeight - 4);
        // clicked, unlike toggled, comes only from the user: the setChecked calls in ShowObserver
        // report no change.
        connect(button, &QRadioButton::clicked, this, [this] { editor_.OnPageChanged(); });
        return button;
    };
    const int radioLeft = kLeft + kLabelWidth;
    // The two 70 pixel radio buttons start at 128 and 200 and end at 270, which leaves a gap of 8
    // before the magnitude field at 278.
    const int magnitudeLeft = radioLeft + 150;
    // Each label is its field's buddy: a screen reader names the field by it.
    QLabel* locationLabel = label(IDS_OBSEDIT_LOCATION, 0);
    name_ = field("1002", 0, kLeft + kLabelWidth);
    locationLabel->setBuddy(name_);
    QLabel* longitudeLabel = label(IDS_OBSEDIT_LONGITUDE, 1);
    east_ = radio("1054", IDS_OBSEDIT_EAST, 1, radioLeft);
    west_ = radio("1056", IDS_OBSEDIT_WEST, 1, radioLeft + 72);
    longitude_ = field("1003", 1, magnitudeLeft);
    longitudeLabel->setBuddy(longitude_);
    QLabel* latitudeLabel = label(IDS_OBSEDIT_LATITUDE, 2);
    north_ = radio("1059", IDS_OBSEDIT_NORTH, 2, radioLeft);
    south_ = radio("1060", IDS_OBSEDIT_SOUTH, 2, radioLeft + 72);
    latitude_ = field("1004", 2, magnitudeLeft);
    latitudeLabel->setBuddy(latitude_);
    elevationLabel_ = label(IDS_OBSEDIT_ELEVATION, 3);
    elevation_ = field("1007", 3, kLeft + kLabelWidth);
    elevation_->resize(80, elevation_->height());
    elevationLabel_->setBuddy(elevation_);
    QLabel* maskLabel = label(IDS_OBSEDIT_HORIZON_MASK, 4);
    // Each pair of hemisphere buttons is a group of its own.
    auto* longitudes = new QButtonGroup(this);
    // Radio buttons with the same parent exclude each other by default; without the two groups,
    // choosing North would uncheck East.
    longitudes->addButton(east_);
    longitudes->addButton(west_);
    auto* latitudes = new QButtonGroup(this);
    latitudes->addButton(north_);
    latitudes->addButton(south_);

    mask_ = new QComboBox(this);
    mask_->setObjectName(QStringLiteral("1206"));
    mask_->setGeometry(kLeft + kLabelWidth, kLeft + 4 * kRowHeight, 160, kRowHeight - 2);
    maskLabel->setBuddy(mask_);
    // activated is emitted for the user's choice only, so selecting an entry from code neither
    // marks the page as changed nor runs OnMaskChosen.
    connect(mask_, &QComboBox::activated, this, [this] { OnMaskChosen(); });
    selectMask_ = new QPushButton(QStringLiteral("..."), this);
    selectMask_->setObjectName(QStringLiteral("1208"));
    selectMask_->setAccessibleName(AccessibleText(IDS_OBSEDIT_EDIT_MASK));
    selectMask_->setGeometry(mask_->geometry().right() + kLeft, mask_->y(), 30, kRowHeight - 2);
    connect(selectMask_, &QPushButton::clicked, this, [this] { OnSelectMask(); });
    cancel_ = new QPushButton(Text(IDS_OBSEDIT_CANCEL), this);
    cancel_->setObjectName(QStringLiteral("1063"));
    apply_ = new QPushButton(Text(IDS_OBSEDIT_APPLY), this);
    apply_->setObjectName(QStringLiteral("1062"));
    const int buttonTop = kLeft + 5 * kRowHeight + 4;
    cancel_->setGeometry(kLeft, buttonTop, 80, kRowHeight + 2);
    apply_->setGeometry(kLeft + 88, buttonTop, 80, kRowHeight + 2);
    // Push buttons in a dialog are auto-default, and Enter could then click one of them. Enter in
    // the text fields is handled by PreTranslateKey instead.
    for (QPushButton* button : {cancel_, apply_, selectMask_})
        button->setAutoDefault(false);
    connect(apply_, &QPushButton::clicked, this, [this] { editor_.ApplyEdit(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { editor_.CancelEdit(); });

    elevation_->setMaxLength(5);
    RefillHorizonMaskCombo();
    // Nothing is chosen to open yet.
    selectMask_->setEnabled(false);
    // Set last: resizeEvent uses the controls made above and does nothing until they all exist.
    initialised_ = true;
}

QString ObserverEditEdit::NoMaskText() const { return Text(IDS_NONE_CHOICE); }

// Fills the page from the observer, or with empty fields, East, North and no mask for null. The
// texts come from the observer's own formatting functions, the same ones ShownPosition compares
// when the values are applied.
void ObserverEditEdit::ShowObserver(const Observer* observer)
{
    if (!observer) {
        for (QLineEdit* line : {name_, longitude_, latitude_, elevation_})
            line->clear();
        east_->setChecked(true);
        north_->setChecked(true);
        SelectMaskText(NoMaskText());
        return;
    }
    name_->setText(QString::fromStdString(observer->GetName()));
    // setText leaves the cursor at the end; moving it to the start shows the beginning of a long
    // name.
    name_->setCursorPosition(0);
    longitude_->setText(QString::fromStdString(observer->FormatLongitudeMagnitude()));
    latitude_->setText(QString::fromStdString(observer->FormatLatitudeMagnitude()));
    elevation_->setText(QString::fromStdString(observer->FormatAltitude()));
    (observer->IsEastLongitude() ? east_ : west_)->setChecked(true);
    (observer->IsNorthLatitude() ? north_ : south_)->setChecked(true);
    const QString maskName = QString::fromStdString(observer->GetHorizonMaskName());
    const QString shown = maskName.isEmpty() ? NoMaskText() : maskName;
    // A mask name that is not in the list is shown as no mask, with the button beside the list
    // disabled since there is nothing to open.
    const int index = mask_->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 || maskName.isEmpty()) {
        SelectMaskText(NoMaskText());
        selectMask_->setEnabled(false);
    } else {
        mask_->setCurrentIndex(index);
        selectMask_->setEnabled(true);
    }
}

// Reads the number at the start and ignores what follows it: "120 m" gives 120. Text without a
// leading number, infinities and NaN give nullopt.
std::optional<double> ObserverEditEdit::ParseNumber(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    Scan scan(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    double value = 0;
    if (!scan.Real(value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Returns a magnitude in [0, 360): the sign is dropped because the hemisphere buttons decide it,
// and 370 becomes 10. Nullopt means refused; minutesOutOfRange, which may be null, then tells
// whether the cause was 60 or more minutes or seconds.
std::optional<double> ObserverEditEdit::ParseAngle(const QString& text, bool* minutesOutOfRange)
{
    const QByteArray bytes = text.toUtf8();
    const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
    bool outOfRange = false;
    // The three forms are tried in turn: degree and minute marks, colons, blanks. The degree sign
    // is spelled as its two UTF-8 bytes because the text was converted to UTF-8 above.
    std::optional<double> value = ScanDms(view, "\xC2\xB0", "'", outOfRange, "\"");
    if (!value)
        value = ScanDms(view, ":", ":", outOfRange);
    if (!value)
        value = ScanDms(view, " ", " ", outOfRange);
    if (minutesOutOfRange)
        *minutesOutOfRange = outOfRange;
    // Leaves before the decimal attempt, so the caller can report the range error rather than "not
    // a number".
    if (outOfRange)
        return std::nullopt;
    if (!value) {
        // A decimal number, a degree sign at most after it: "139d42m" or
        // "139,7" is no angle, rather than 139 degrees.
        Scan scan(view);
        double number = 0;
        if (scan.Real(number)) {
            scan.Literal("\xC2\xB0");
            if (scan.AtEnd())
                value = number;
        }
    }
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return std::fmod(std::fabs(*value), 360.0);
}

// Checks the fields from top to bottom. A refusal carries the widget at fault and the message for
// it; values is filled only at the very end, when every field has passed.
ObserverEditEdit::Check ObserverEditEdit::ReadValues() const
{
    Check check;
    const auto refuse = [&check](QWidget* field, QString error) {
        check.field = field;
        check.error = std::move(error);
        return check;
    };
    const auto notNumber = [](int labelId) {
        return QString::fromStdString(
            FormatStringId(IDS_OBSEDIT_FIELD_NOT_NUMBER, FieldName(Text(labelId)).toStdString().c_str()));
    };
    // Why an angle was refused: 60 minutes or more, or no angle at all.
    const auto notAngle = [&notNumber](int labelId, bool sixtyOrMore) {
        return sixtyOrMore ? QString::fromStdString(FormatStringId(IDS_OBSEDIT_MINUTES_RANGE,
                                                                   FieldName(Text(labelId)).toStdString().c_str()))
                           : notNumber(labelId);
    };
    bool sixtyOrMore = false;
    Values values;
    values.name = name_->text().toStdString();
    if (name_->text().isEmpty())
        return refuse(name_, Text(IDS_OBSEDIT_NAME_EMPTY));
    const std::optional<double> longitude = ParseAngle(longitude_->text(), &sixtyOrMore);
    if (!longitude)
        return refuse(longitude_, notAngle(IDS_OBSEDIT_LONGITUDE, sixtyOrMore));
    const std::optional<double> latitude = ParseAngle(latitude_->text(), &sixtyOrMore);
    if (!latitude)
        return refuse(latitude_, notAngle(IDS_OBSEDIT_LATITUDE, sixtyOrMore));
    if (*latitude > 90.0)
        return refuse(latitude_, Text(IDS_OBSEDIT_LATITUDE_RANGE));
    const std::optional<double> altitude = ParseNumber(elevation_->text());
    if (!altitude)
        return refuse(elevation_, notNumber(IDS_OBSEDIT_ELEVATION));
    // A longitude is kept in (-180, 180]: what the page shows reads back the same.
    double east = east_->isChecked() ? *longitude : -*longitude;
    // The magnitude is below 360, so one turn is enough to bring the longitude into range: 200
    // East becomes -160, shown as 160 West, and 180 West becomes 180 East.
    if (east > 180.0)
        east -= 360.0;
    else if (east <= -180.0)
        east += 360.0;
    values.longitudeDeg = east;
    values.latitudeDeg = north_->isChecked() ? *latitude : -*latitude;
    values.altitudeM = *altitude;
    const QString mask = mask_->currentText();
    // The no-mask entry is a display text, not a mask name: it leaves maskName empty, the same
    // value the observer returns when it has no mask.
    if (mask.compare(NoMaskText(), Qt::CaseInsensitive) != 0)
        values.maskName = mask.toStdString();
    check.values = std::move(values);
    return check;
}

// Writes the values, then sends only the notifications the change calls for. Hooks that are not
// set are skipped.
void ObserverEditEdit::ApplyToObserver(Observer& observer, const Values& values)
{
    EditorHooks& hooks = editor_.Hooks();
    // The old name and position text have to be read before SetNameAndPosition overwrites them;
    // the comparisons below depend on them.
    const std::string oldName = observer.GetName();
    const std::string oldPosition = ShownPosition(observer);
    GeodeticPosition position;
    position.SetLongitudeDeg(values.longitudeDeg);
    position.SetLatitudeDeg(values.latitudeDeg);
    position.SetAltitude(values.altitudeM);
    observer.SetNameAndPosition(values.name, position);
    const ObjectId id = MakeObserverId(observer.GetId());
    const bool maskChanged = values.maskName != observer.GetHorizonMaskName();
    if (maskChanged)
        observer.SetHorizonMaskName(values.maskName, true);
    // A new place changes the observer's passes and sky as much as a new
    // mask does: the views computing for it recalculate now, not at their
    // next clock tick (which the user may have set a minute and more away).
    if ((maskChanged || ShownPosition(observer) != oldPosition) && hooks.postToAllViews)
        hooks.postToAllViews(UWM_OBSERVER_SETTINGS_CHANGED, id, 0);
    if ((maskChanged || values.name != oldName) && hooks.postToFrame)
        hooks.postToFrame(UWM_DATA_CHANGED, id, 0, {});
    // The observer bar and the observers page are refreshed on each apply, even when nothing
    // differs.
    if (hooks.refreshObserverBar)
        hooks.refreshObserverBar(5);
    if (hooks.postToAllViews)
        hooks.postToAllViews(UWM_REFRESH_OBSERVERS_PAGE, observer.GetId(), 5);
}

// Cancel is also available while a group is selected, without any change on the page; Apply needs
// a modified page.
void ObserverEditEdit::EnableFields(bool enable)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{name_, longitude_, latitude_, elevation_, east_, west_,
                                                            north_, south_, mask_})
        widget->setEnabled(enable);
    cancel_->setEnabled(enable && (editor_.IsPageModified() || editor_.IsGroupSelected()));
    apply_->setEnabled(enable && editor_.IsPageModified());
}

void ObserverEditEdit::EnableApplyCancel(bool enable)
{
    apply_->setEnabled(enable);
    cancel_->setEnabled(enable);
}

void ObserverEditEdit::FocusName()
{
    // Focus given with OtherFocusReason does not select the text by itself; selecting it first
    // lets typing replace the whole name.
    name_->selectAll();
    name_->setFocus(Qt::OtherFocusReason);
}

// Rebuilds the list from the collection, or with the no-mask entry alone when masks_ is null. The
// selection is lost, so RefillHorizonMaskCombo wraps this to restore it.
void ObserverEditEdit::FillHorizonMaskCombo()
{
    mask_->clear();
    QStringList names{NoMaskText()};
    if (masks_) {
        HorizonMasks::Position position{};
        masks_->BeginIteration(position);
        std::string name;
        CSharedPtr<HorizonMask> mask;
        while (masks_->GetNextAssoc(position, name, mask))
            names << QString::fromStdString(name);
        // Closes the iteration opened by BeginIteration; the two calls have to stay paired.
        masks_->EndIteration();
    }
    // The list sorts its entries.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // The no-mask entry is sorted in with the names and need not be first, so it has to be
        // found by its text, never by index 0.
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    mask_->addItems(names);
}

// Falls back to the no-mask entry when the text is not in the list, for example after its mask was
// deleted.
void ObserverEditEdit::SelectMaskText(const QString& text)
{
    int index = mask_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = mask_->findText(NoMaskText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    mask_->setCurrentIndex(index < 0 ? 0 : index);
}

void ObserverEditEdit::RefillHorizonMaskCombo()
{
    // Read before the refill, which clears the list. It is empty on the first call from the
    // constructor, when the combo has no entries yet.
    const QString selected = mask_->currentText();
    const QSignalBlocker blocker(mask_);
    FillHorizonMaskCombo();
    SelectMaskText(selected.isEmpty() ? NoMaskText() : selected);
}

// Replaces the entry in place and keeps it selected if it was. The list is not sorted again, so
// the new name stays at the old position until the next refill.
void ObserverEditEdit::RenameHorizonMaskItem(const QString& oldName, const QString& newName)
{
    const int index = mask_->findText(oldName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    // Noted before the insertion, which shifts the current index. With the entry at 2, the new
    // name goes in at 2, the old one moves to 3 and is removed there, and 2 is selected again.
    const bool selected = mask_->currentIndex() == index;
    const QSignalBlocker blocker(mask_);
    mask_->insertItem(index, newName);
    mask_->removeItem(index + 1);
    if (selected)
        mask_->setCurrentIndex(index);
}

void ObserverEditEdit::OnMaskChosen()
{
    if (mask_->currentIndex() >= 0)
        selectMask_->setEnabled(mask_->currentText() != NoMaskText());
    editor_.OnPageChanged();
}

void ObserverEditEdit::OnSelectMask()
{
    const QString text = mask_->currentText();
    // Tested here as well as through the button's state, because a refill can fall back to the
    // no-mask entry without changing that state.
    if (mask_->currentIndex() < 0 || text == NoMaskText())
        return;
    if (EditorHooks& hooks = editor_.Hooks(); hooks.postToFrame)
        hooks.postToFrame(UWM_SELECT_HORIZON_MASK, 0, 0, MessagePayload::Of(text.toStdString()));
}

// Gives Enter and Esc in the four text fields the meaning of Apply and Cancel, and puts focus,
// selection and cursor back afterwards. Other keys and other widgets return false and are left to
// the caller.
bool ObserverEditEdit::PreTranslateKey(QObject* watched, QKeyEvent* event)
{
    auto* line = qobject_cast<QLineEdit*>(watched);
    if (!line || (line != name_ && line != longitude_ && line != latitude_ && line != elevation_))
        return false;
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!enter && key != Qt::Key_Escape)
        return false;
    // Saved before the apply or cancel, since refilling a field with setText drops its selection
    // and moves its cursor.
    const int start = line->selectionStart();
    const int length = line->selectionLength();
    const int cursor = line->cursorPosition();
    // With nothing to apply the key still counts as handled. Apply's state decides for both keys,
    // Esc included.
    if (!apply_->isEnabled())
        return true;
    if (enter)
        editor_.ApplyEdit();
    else
        editor_.CancelEdit();
    // A refused apply has focused the faulty field: leave it there.
    if (enter && editor_.IsPageModified())
        return true;
    line->setFocus(Qt::OtherFocusReason);
    if (start >= 0 && length > 0)
        line->setSelection(start, length);
    else
        line->setCursorPosition(std::min(cursor, static_cast<int>(line->text().size())));
    // The text may have become shorter: a cursor at 12 in a field that now holds 8 characters goes
    // to 8.
    return true;
}

// Stretches the fields to the right edge, keeping the left margin there too. Elevation and the two
// buttons at the bottom keep their size.
void ObserverEditEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!initialised_)
        return;
    const int margin = cancel_->x();
    const int right = width() - margin;
    // The button moves first because the mask list is then stretched up to it. At a width of 480
    // the button goes to 442 and the list, starting at 128, becomes 306 wide; no control shrinks
    // below 20.
    selectMask_->move(right - selectMask_->width(), selectMask_->y());
    mask_->resize(std::max(20, selectMask_->x() - margin - mask_->x()), mask_->height());
    for (QLineEdit* line : {name_, longitude_, latitude_})
        line->resize(std::max(20, right - line->x()), line->height());
    update();
}
