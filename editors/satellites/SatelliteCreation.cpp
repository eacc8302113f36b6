/*
 * Creates or replaces a user-defined satellite from typed orbital elements. The form is an array
 * of texts indexed by field: CheckSatelliteCreationForm judges it, BuildUserElementSet turns it
 * into an element set without checking again, and CreateUserSatellite calls both in that order
 * before it writes to the catalogue. None of these touches a widget. The dialog copies its line
 * edits into such a form, passes it on and shows a failure beside the field it names. Pasted or
 * dropped satellites take the opposite path, from the catalogue into the line edits, and are
 * stored only when the user creates them.
 */
#include "editors/satellites/SatelliteCreation.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/EditNumbers.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/instances/ClipboardFormats.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "ui/AppText.h"
#include "ui/ClipboardMime.h"
#include "ui/EditorControls.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>
#include <ctime>

namespace {

using Field = SatelliteCreationField;

constexpr const char* kHelpTopic = "ToolsSatelliteCreation.htm";
// The range the catalogue-number message states: the numbers lie strictly
// between these.
constexpr int kNumberBelow = 0;
// Used for the message text only. ReadCatalogNumber tests against the limits in Satellite, so a
// change there has to be matched here.
constexpr int kNumberAbove = 4194303;
// Seven digits hold every catalogue number; a longer text is out of range.
constexpr size_t kMaxNumberDigits = 7;

// The enum value is the position in the form, in fields_, in kFieldIds and in the dialog's label
// table, so all of them have to keep the same order. Field::None stands for no field and must not
// be passed.
int Index(Field field) { return static_cast<int>(field); }

const std::string& Value(const SatelliteCreationForm& form, Field field) { return form[Index(field)]; }

// The number at the start of the text, C locale; 0 when there is none.
double LeadingNumber(const std::string& text) { return CStrToD(text.c_str()); }

// ok keeps its default, which callers read as failure.
SatelliteCreationOutcome Failure(Field field, std::string message)
{
    SatelliteCreationOutcome outcome;
    outcome.field = field;
    outcome.message = std::move(message);
    return outcome;
}

// A number field: finite and within [lowest, highest] (highest excluded
// when open).
struct NumberCheck {
    Field field;
    double lowest;
    double highest;
    // True refuses the upper limit itself: an eccentricity of 1.0 fails, while an inclination of
    // 180.0 passes.
    bool openAbove;
    int messageId;
};

// The element checks after the name and the number, in the order they run.
constexpr NumberCheck kNumberChecks[] = {
    {Field::Eccentricity, 0.0, 1.0, true, IDS_SATCREATE_ECCENTRICITY},
    {Field::Inclination, 0.0, 180.0, false, IDS_SATCREATE_INCLINATION},
    {Field::RaOfAscNode, 0.0, 360.0, false, IDS_SATCREATE_RA_NODE},
    {Field::ArgOfPerigee, 0.0, 360.0, false, IDS_SATCREATE_PERIGEE},
    {Field::MeanAnomaly, 0.0, 360.0, false, IDS_SATCREATE_MEAN_ANOMALY},
};

bool Passes(const NumberCheck& check, double value)
{
    if (!std::isfinite(value) || value < check.lowest)
        return false;
    return check.openAbove ? value < check.highest : value <= check.highest;
}

// Digits only, 1 to 4194302; false otherwise.
bool ReadCatalogNumber(const std::string& text, uint32_t& number)
{
    // The length limit also rules out overflow, since seven digits give at most 9999999. Leading
    // zeros count towards it: "0000007" reads as 7, but "00000007" is refused.
    if (text.empty() || text.size() > kMaxNumberDigits)
        return false;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value < Satellite::kMinCatalogNumber || value > Satellite::kMaxCatalogNumber)
        return false;
    // Written on success only, so the caller's value survives a refused text.
    number = value;
    return true;
}

// The epoch is stored as typed, and the catalogue file keeps it in a
// comma-separated attribute: only the layout's own characters may pass.
bool IsPlainEpochText(const std::string& text)
{
    // This looks at characters and not at their order, so "--::" would pass. The shape of the date
    // is left to IsValidOmmEpoch, which the form check calls next.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '-' || c == 'T' || c == ':' || c == '.'))
            return false;
    return !text.empty();
}

std::string FormatElement(double value) { return FormatDoubleForEdit(value); }

int CurrentUtcYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    // tm_year counts from 1900, so 124 means 2024.
    return parts.tm_year + 1900;
}

// The position's digit range in YYYY-MM-DDTHH:MM:SS.ffffff.
constexpr int kEpochLength = 26;
// The negative lower bound marks a separator, and RangeAt tests for it.
constexpr SatelliteCreationEpochCtrl::InputRange kNoRange = {-1, -1};
// Each position is judged alone. A month typed as 19 passes digit by digit, because 1 lies in {0,
// 1} and 9 in {0, 9}; the form check is what validates the complete date. The entries have to stay
// aligned with the 26 characters of the layout.
constexpr SatelliteCreationEpochCtrl::InputRange kEpochRanges[kEpochLength] = {
    {1, 2}, {0, 9}, {0, 9}, {0, 9}, kNoRange, // year
    {0, 1}, {0, 9}, kNoRange,                 // month
    {0, 3}, {0, 9}, kNoRange,                 // day
    {0, 2}, {0, 9}, kNoRange,                 // hour
    {0, 5}, {0, 9}, kNoRange,                 // minute
    {0, 5}, {0, 9}, kNoRange,                 // second
    {0, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, // fraction
};

} // namespace

// --- The rules -----------------------------------------------------------------------

SatelliteCreationForm DefaultSatelliteCreationForm(int64_t utcSeconds)
{
    // The name stays empty, so a form with nothing typed into it fails the first check.
    SatelliteCreationForm form;
    form[Index(Field::Number)] = '1';
    form[Index(Field::Inclination)] = "90.0";
    form[Index(Field::MeanMotion)] = "1.0";
    for (Field field : {Field::RaOfAscNode, Field::Eccentricity, Field::ArgOfPerigee, Field::MeanAnomaly, Field::BStar})
        form[Index(field)] = "0.0";
    const auto seconds = static_cast<std::time_t>(utcSeconds);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    // The fraction is written out as six zeros because the epoch field only overwrites characters
    // and needs all 26 of them from the start. For utcSeconds 0 the text is
    // 1970-01-01T00:00:00.000000.
    form[Index(Field::Epoch)] = StrFormat("%04d-%02d-%02dT%02d:%02d:%02d.000000", parts.tm_year + 1900,
                                          parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return form;
}

// The first failing field decides the outcome, so the user sees one message at a time. The number
// is handed out only when the whole form has passed.
SatelliteCreationOutcome CheckSatelliteCreationForm(const SatelliteCreationForm& form, uint32_t& number)
{
    if (Value(form, Field::Name).empty())
        return Failure(Field::Name, LoadStringText(IDS_SATCREATE_NAME_EMPTY));
    uint32_t read = 0;
    if (!ReadCatalogNumber(Value(form, Field::Number), read))
        return Failure(Field::Number, FormatStringId(IDS_SATCREATE_NUMBER_RANGE, kNumberBelow, kNumberAbove));
    // Only the number at the start of a text counts. A text without one reads as 0, which lies
    // inside each range in this table.
    for (const NumberCheck& check : kNumberChecks)
        if (!Passes(check, LeadingNumber(Value(form, check.field))))
            return Failure(check.field, LoadStringText(check.messageId));
    const double meanMotion = LeadingNumber(Value(form, Field::MeanMotion));
    // Zero is refused here, unlike in the ranges above, so an empty mean motion fails.
    if (!std::isfinite(meanMotion) || meanMotion <= 0.0)
        return Failure(Field::MeanMotion, LoadStringText(IDS_SATCREATE_MEAN_MOTION));
    // Any finite value is accepted, negative ones included.
    if (!std::isfinite(LeadingNumber(Value(form, Field::BStar))))
        return Failure(Field::BStar, LoadStringText(IDS_SATCREATE_BSTAR));
    const std::string& epoch = Value(form, Field::Epoch);
    // The character test is needed besides the validity test because the text is later stored
    // exactly as typed.
    if (!IsPlainEpochText(epoch) || !IsValidOmmEpoch(epoch))
        return Failure(Field::Epoch, LoadStringText(IDS_SATCREATE_EPOCH_INVALID));
    number = read;
    SatelliteCreationOutcome outcome;
    outcome.ok = true;
    return outcome;
}

// Expects a form that has passed CheckSatelliteCreationForm and the number that check produced. It
// reads the texts with the same LeadingNumber, so the values stored are the values checked.
OrbitMeanElementsMessageNameId BuildUserElementSet(const SatelliteCreationForm& form, uint32_t number, int utcYear)
{
    OrbitMeanElementsMessageNameId elements;
    elements.valid = true;
    elements.bstar = LeadingNumber(Value(form, Field::BStar));
    elements.inclination = LeadingNumber(Value(form, Field::Inclination));
    elements.raOfAscNode = LeadingNumber(Value(form, Field::RaOfAscNode));
    elements.eccentricity = LeadingNumber(Value(form, Field::Eccentricity));
    elements.meanMotion = LeadingNumber(Value(form, Field::MeanMotion));
    elements.argOfPericenter = LeadingNumber(Value(form, Field::ArgOfPerigee));
    elements.meanAnomaly = LeadingNumber(Value(form, Field::MeanAnomaly));
    elements.epoch = Value(form, Field::Epoch);
    // The launch part is fixed and only the year varies: 2024 gives "2024-999ZZZ".
    elements.objectId = StrFormat("%04d-999ZZZ", utcYear);
    elements.noradCatId = static_cast<int32_t>(number);
    // These two calls take no arguments and can only work from the fields already set, so they
    // have to follow the assignments of epoch and objectId.
    elements.UpdateEpochJulianDate();
    elements.ParseObjectId();
    return elements;
}

// The catalogue's entries and the groups are written only after the form, the number, the element
// set and a trial propagation have passed, so a refused form leaves them as they were. A null
// groups pointer is allowed and skips the grouping.
SatelliteCreationOutcome CreateUserSatellite(SatelliteCatalog& catalog, SatelliteGroupMap* groups,
                                             const SatelliteCreationForm& form, double julianDate, int utcYear)
{
    uint32_t number = 0;
    SatelliteCreationOutcome outcome = CheckSatelliteCreationForm(form, number);
    if (!outcome.ok)
        return outcome;
    const OrbitMeanElementsMessageNameId elements = BuildUserElementSet(form, number, utcYear);

    Satellite* existing = nullptr;
    // A deleted satellite does not block its number: it is treated as absent, and the new one is
    // stored through SetAt.
    if (!catalog.Lookup(number, existing) || (existing && existing->IsDeleted()))
        existing = nullptr;
    // Only satellites the user made may be overwritten. A number held by any other satellite is
    // refused before anything is built.
    if (existing && !existing->IsUserDefined())
        return Failure(Field::Number, LoadStringText(IDS_SATCREATE_NUMBER_IN_USE));

    // A set the catalogue's reader would refuse would be lost at the next
    // start: refused here with the reader's reason.
    std::string reason;
    if (!IsUsableElementSet(elements, &reason))
        return Failure(Field::Inclination, FormatStringId(IDS_SATCREATE_NOT_PROPAGATED, reason.c_str()));
    const std::string& name = Value(form, Field::Name);
    // The candidate is built even when an existing satellite will be updated. It serves as the
    // trial object, so elements that give no position at julianDate are found before the existing
    // satellite is changed.
    const CSharedPtr<Satellite> candidate(
        Satellite::CreateFromElements(catalog.GetRegistry(), number, name, elements, true));
    double positionKm[3] = {};
    double velocityKmPerSec[3] = {};
    if (!candidate || !candidate->GetPositionVelocity(julianDate, positionKm, velocityKmPerSec))
        return Failure(Field::Inclination, LoadStringText(IDS_SATCREATE_NOT_PROPAGATED_NOW));
    // Without this mark, a later creation with the same number would be refused as in use instead
    // of replacing this satellite.
    candidate->SetUserDefined(true);

    if (existing) {
        // The object is updated in place, so pointers to it stay valid. The candidate is not
        // stored in this case, and the groups are left alone.
        existing->UpdateFromElements(name, elements, true);
        outcome.replaced = true;
    } else if (!catalog.SetAt(number, candidate.Get())) {
        return Failure(Field::Number, LoadStringText(IDS_SATCREATE_NUMBER_IN_USE));
    } else if (groups) {
        // Only a newly stored satellite joins the default group, which is created here if it does
        // not exist yet.
        groups->GetOrCreate(LoadStringText(IDS_DEFAULT_SATELLITE_GROUP))->AddSatellite(number, candidate.Get());
    }
    outcome.ok = true;
    return outcome;
}

// --- The epoch field -----------------------------------------------------------------

SatelliteCreationEpochCtrl::SatelliteCreationEpochCtrl(QWidget* parent) : QLineEdit(parent)
{
    // Text arrives through the keys below alone (and the context menu).
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

// False for positions outside 0 to 25 and for separators, with range left untouched. Position 4 is
// a separator and gives false; position 5, the first month digit, gives {0, 1}.
bool SatelliteCreationEpochCtrl::RangeAt(int position, InputRange& range)
{
    if (position < 0 || position >= kEpochLength || kEpochRanges[position].lowest < 0)
        return false;
    range = kEpochRanges[position];
    return true;
}

// The selection has to go, because keyPressEvent works from the start of a selection whenever
// there is one and would otherwise not advance.
void SatelliteCreationEpochCtrl::MoveTo(int position)
{
    deselect();
    setCursorPosition(position);
}

// Typing overwrites single digits and never inserts or deletes, so the separators and the length
// of the text survive whatever is typed.
void SatelliteCreationEpochCtrl::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Focus moves, the dialog's buttons, help and the copy shortcuts go on.
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Menu:
        QLineEdit::keyPressEvent(event);
        return;
    default: break;
    }
    if ((key >= Qt::Key_F1 && key <= Qt::Key_F35) || event->matches(QKeySequence::Copy) ||
        event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // From here on no key reaches QLineEdit, whose own handling would insert or remove characters
    // and shift the text against kEpochRanges.
    event->accept();
    // With the whole text selected, as after a failure, typing starts at the first character
    // instead of replacing everything.
    const int p = hasSelectedText() ? selectionStart() : cursorPosition();
    const QString current = text();
    const int n = static_cast<int>(current.size());
    // Backspace erases nothing; it steps back just like the left arrow.
    if (key == Qt::Key_Backspace || key == Qt::Key_Left) {
        if (p > 0)
            MoveTo(p - 1);
        return;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        if (p >= n)
            return;
        // A digit typed on a separator only moves past it and is not entered: at position 4 of
        // "2024-05-01" the cursor goes to 5. The limit of 0x7F is needed because isDigit also
        // accepts digits of other scripts.
        if (!current[p].isDigit() || current[p].unicode() > 0x7F) {
            MoveTo(p + 1);
            return;
        }
        const int digit = key - Qt::Key_0;
        InputRange range;
        // A digit outside the range is ignored and the cursor stays. On the first month digit, 1
        // is taken and 2 is not.
        if (RangeAt(p, range) && digit >= range.lowest && digit <= range.highest) {
            QString changed = current;
            changed[p] = QChar(u'0' + digit);
            // setText puts the cursor at the end, so the move has to come after it.
            setText(changed);
            MoveTo(p + 1);
        }
        return;
    }
    // The remaining keys, such as Right, Delete and letters, step one character to the right and
    // change nothing.
    if (p < n)
        MoveTo(p + 1);
}

// --- The dialog ----------------------------------------------------------------------

SatelliteCreation::SatelliteCreation(EditorHooks hooks, QWidget* parent)
    : QDialog(parent), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("SatelliteCreation"));
    setWindowTitle(Text(IDS_SATCREATE_CAPTION));
    setModal(false);
    setAcceptDrops(true);

    static constexpr int kLabels[kSatelliteCreationFieldCount] = {
        IDS_SATCREATE_LABEL_NAME,          IDS_SATCREATE_LABEL_NUMBER,       IDS_SATCREATE_LABEL_INCLINATION,
        IDS_SATCREATE_LABEL_RA_NODE,       IDS_SATCREATE_LABEL_ECCENTRICITY, IDS_SATCREATE_LABEL_PERIGEE,
        IDS_SATCREATE_LABEL_MEAN_ANOMALY,  IDS_SATCREATE_LABEL_MEAN_MOTION,  IDS_SATCREATE_LABEL_BSTAR,
        IDS_SATCREATE_LABEL_EPOCH,
    };
    // The epoch default is the time the dialog is made: the program's start.
    const SatelliteCreationForm defaults = DefaultSatelliteCreationForm(static_cast<int64_t>(std::time(nullptr)));
    auto* form = new QFormLayout;
    for (int i = 0; i < kSatelliteCreationFieldCount; ++i) {
        QLineEdit* field = nullptr;
        if (i == Index(Field::Epoch))
            field = epoch_ = new SatelliteCreationEpochCtrl(this);
        else
            field = new QLineEdit(this);
        Named(field, kFieldIds[i]);
        field->setText(QString::fromStdString(defaults[i]));
        // The filter lets the dialog see satellite pastes, drags and drops before the field treats
        // them as text.
        field->installEventFilter(this);
        form->addRow(Text(kLabels[i]), field);
        fields_[i] = field;
        // Connected after the default text is set, because status_ is not created until the loop
        // has finished and the handler uses it.
        connect(field, &QLineEdit::textChanged, this, [this] { status_->clear(); });
    }
    // The validator only keeps other characters from being typed. Length and range are judged when
    // the satellite is created.
    FieldEdit(Field::Number)->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), FieldEdit(Field::Number)));

    status_ = Named(new QLabel(this), kStatusId);
    status_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status_->setWordWrap(true);
    status_->setMinimumHeight(status_->fontMetrics().height() * 2 + 6);

    update_ = new QPushButton(Text(IDS_SATCREATE_UPDATE), this);
    cancel_ = new QPushButton(Text(IDS_SATCREATE_CANCEL), this);
    done_ = new QPushButton(Text(IDS_SATCREATE_DONE), this);
    // With automatic defaults off, Enter goes to the Done button wherever the focus is among these
    // controls.
    update_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    done_->setDefault(true);
    // Update stores the satellite and leaves the dialog open, Done stores it and closes, and
    // Cancel closes without storing.
    connect(update_, &QPushButton::clicked, this, [this] { CreateSatellite(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(update_);
    buttons->addWidget(cancel_);
    buttons->addWidget(done_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(form);
    layout->addWidget(status_);
    // The application's title stands beside the buttons, below the status line.
    layout->addSpacing(16);
    layout->addLayout(buttons);
    for (int i = 0; i + 1 < kSatelliteCreationFieldCount; ++i)
        setTabOrder(fields_[i], fields_[i + 1]);
    setTabOrder(fields_.back(), update_);
    setTabOrder(update_, cancel_);
    setTabOrder(cancel_, done_);
    resize(sizeHint().expandedTo(QSize(440, 0)));
}

SatelliteCreationForm SatelliteCreation::Form() const
{
    SatelliteCreationForm form;
    for (int i = 0; i < kSatelliteCreationFieldCount; ++i)
        form[i] = fields_[i]->text().toStdString();
    return form;
}

QString SatelliteCreation::StatusText() const { return status_->text(); }

// True only when the satellite was stored. Without a catalogue nothing is shown; otherwise a
// failure is reported in the status line and the typed values stay.
bool SatelliteCreation::CreateSatellite()
{
    if (!hooks_.satellites)
        return false;
    const SatelliteCreationOutcome outcome =
        CreateUserSatellite(*hooks_.satellites, hooks_.satelliteGroups, Form(), CurrentJulianDate(), CurrentUtcYear());
    if (!outcome.ok) {
        ShowFailure(outcome);
        return false;
    }
    // Called for new and replaced satellites alike, and only after the catalogue holds the new
    // data.
    if (hooks_.gpDataChanged)
        hooks_.gpDataChanged();
    return true;
}

void SatelliteCreation::ShowFailure(const SatelliteCreationOutcome& outcome)
{
    if (outcome.field != Field::None) {
        QLineEdit* field = FieldEdit(outcome.field);
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
    // After the selection: the status line shows what to correct.
    status_->setText(QString::fromStdString(outcome.message));
}

void SatelliteCreation::accept()
{
    // Hidden only after a successful creation.
    if (CreateSatellite())
        QDialog::accept();
}

// Only the first satellite of the data is used, and its values come from the catalogue. If the
// number is unknown there, the result is false and no field has been changed.
bool SatelliteCreation::FillFromData(const ClipboardData& data)
{
    if (!hooks_.satellites)
        return false;
    const std::vector<uint32_t> numbers = GetSatellitesFromData(data);
    if (numbers.empty())
        return false;
    const CSharedPtr<Satellite> satellite = hooks_.satellites->LookupShared(numbers.front());
    if (!satellite)
        return false;
    // setText bypasses the number validator and the epoch field's key handling, so these values
    // are first judged when the user creates the satellite. A changed text also clears the status
    // line.
    const auto set = [this](Field field, const std::string& text) {
        FieldEdit(field)->setText(QString::fromStdString(text));
    };
    set(Field::Name, satellite->GetName());
    set(Field::Number, satellite->GetIdString());
    set(Field::Inclination, FormatElement(satellite->GetInclination()));
    set(Field::RaOfAscNode, FormatElement(satellite->GetRightAscension()));
    set(Field::Eccentricity, FormatElement(satellite->GetEccentricity()));
    set(Field::ArgOfPerigee, FormatElement(satellite->GetArgumentOfPerigee()));
    set(Field::MeanAnomaly, FormatElement(satellite->GetMeanAnomaly()));
    set(Field::MeanMotion, FormatElement(satellite->GetMeanMotion()));
    set(Field::BStar, FormatElement(satellite->GetBStar()));
    set(Field::Epoch, satellite->GetEpochText());
    return true;
}

bool SatelliteCreation::OffersSatellites(const QMimeData* mime)
{
    return mime && (mime->hasFormat(MimeTypeOf(ClipboardFormat::Satellite)) ||
                    mime->hasFormat(MimeTypeOf(ClipboardFormat::SatelliteInstance)));
}

bool SatelliteCreation::PasteFromClipboard()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!OffersSatellites(mime))
        return false;
    // The result of filling is not passed on: true means the clipboard held satellites. The key
    // then counts as used, and the field does not paste the data as text.
    FillFromData(FromMimeData(mime));
    return true;
}

void SatelliteCreation::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void SatelliteCreation::dragMoveEvent(QDragMoveEvent* event)
{
    if (OffersSatellites(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SatelliteCreation::dropEvent(QDropEvent* event)
{
    if (!OffersSatellites(event->mimeData())) {
        event->ignore();
        return;
    }
    // Forcing a copy tells the drag source that its satellites stay where they are, even if it
    // proposed a move. For that reason accept() follows and not acceptProposedAction(), which
    // would restore the proposed action.
    event->setDropAction(Qt::CopyAction);
    if (FillFromData(FromMimeData(event->mimeData())))
        event->accept();
    else
        event->ignore();
}

bool SatelliteCreation::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Satellites on the clipboard fill the form from any field; other
        // data go on to the field's own paste.
        if (key->key() == Qt::Key_V && (key->modifiers() & Qt::ControlModifier))
            return PasteFromClipboard();
        if (key->key() == Qt::Key_F1)
            return HandleEditorHelpKey(key, kHelpTopic);
        break;
    }
    // Satellite drags over a field are the dialog's; text drags stay the field's.
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (OffersSatellites(drag->mimeData())) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (OffersSatellites(drop->mimeData())) {
            // True is returned even when dropEvent ignored the data, so the field never inserts a
            // satellite drop as text.
            dropEvent(drop);
            return true;
        }
        break;
    }
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

void SatelliteCreation::keyPressEvent(QKeyEvent* event)
{
    if (HandleEditorHelpKey(event, kHelpTopic))
        return;
    // Covers the paste key when the focus is on a button, where the fields' event filter does not
    // see it.
    if (event->key() == Qt::Key_V && (event->modifiers() & Qt::ControlModifier) && PasteFromClipboard())
        return;
    QDialog::keyPressEvent(event);
}

void SatelliteCreation::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (hooks_.paintHeader) {
        // The painter lives in this block so that it has finished before paintEvent returns. The
        // header is drawn after the base class and therefore lies on top of the background.
        QPainter painter(this);
        hooks_.paintHeader(this, painter);
    }
}
