#pragma once
// "Satellite Creation": a modeless dialog in which the user defines a
// satellite of his own from mean elements. The main window makes it hidden
// and shows it by its command; Cancel, Done and the close box hide it and the
// form keeps its values. Every field is checked in a fixed order; the first
// that fails is selected and named in the status line. A user-made satellite
// with the same number is replaced, one from element-set data is not.
// Satellites dropped or pasted onto the dialog fill the form.
// User-interface thread.

#include "editors/EditorHooks.h"
#include "model/elements/OrbitMeanElementsMessage.h"

#include <QDialog>
#include <QLineEdit>

#include <array>
#include <cstdint>
#include <string>

class ClipboardData;
class QLabel;
class QMimeData;
class QPushButton;
class SatelliteCatalog;
class SatelliteGroupMap;

// The form's fields in the dialog's order (top to bottom).
enum class SatelliteCreationField : int {
    Name,
    Number,
    Inclination,
    RaOfAscNode,
    Eccentricity,
    ArgOfPerigee,
    MeanAnomaly,
    MeanMotion,
    BStar,
    Epoch,
    Count,
    None = Count,
};
inline constexpr int kSatelliteCreationFieldCount = static_cast<int>(SatelliteCreationField::Count);

// The texts of the form, by field.
using SatelliteCreationForm = std::array<std::string, kSatelliteCreationFieldCount>;

// What a check or a creation found: the field to correct (None: no field)
// and the status line's text (empty on success).
struct SatelliteCreationOutcome {
    bool ok = false;
    SatelliteCreationField field = SatelliteCreationField::None;
    std::string message;
    bool replaced = false; // an existing user-made satellite took the elements
};

// The form as program start shows it, the epoch from the UTC time (seconds
// since 1970).
SatelliteCreationForm DefaultSatelliteCreationForm(int64_t utcSeconds);

// The field checks in order: name not empty; number 1-4194302 (digits
// only); 0 <= e < 1; inclination 0-180; node, perigee and mean anomaly 0-360;
// mean motion above 0; B* finite; the epoch a real UTC time in the layout
// YYYY-MM-DDTHH:MM:SS.ffffff (digits and separators only). Numbers are read
// as the number at the start of the text in the C locale (0 without one);
// NaN and infinities fail their field. On success, number holds the
// catalogue number.
SatelliteCreationOutcome CheckSatelliteCreationForm(const SatelliteCreationForm& form, uint32_t& number);

// The element set of a checked form: valid, the seven values, EPOCH as typed,
// OBJECT_ID "<utcYear>-999ZZZ", NORAD_CAT_ID the number; the epoch date and
// the launch fields derived.
OrbitMeanElementsMessageNameId BuildUserElementSet(const SatelliteCreationForm& form, uint32_t number, int utcYear);

// Checks the form and creates the user-made satellite in the catalogue (or
// replaces the elements of the user-made satellite of that number), proving
// first that it propagates at julianDate. A new satellite joins the root
// group of groups (when given), so that the satellite lists show it.
// Catalogue's changing thread.
SatelliteCreationOutcome CreateUserSatellite(SatelliteCatalog& catalog, SatelliteGroupMap* groups,
                                             const SatelliteCreationForm& form, double julianDate, int utcYear);

// The epoch field: digits are typed over, position by position, within each
// position's digit range; separators are skipped; other keys only move the
// caret. The standard context menu stays, so the creation checks the text.
class SatelliteCreationEpochCtrl final : public QLineEdit {
    Q_OBJECT
public:
    struct InputRange {
        int lowest = 0;
        int highest = 9;
    };
    explicit SatelliteCreationEpochCtrl(QWidget* parent = nullptr);
    // The digits allowed at a position of YYYY-MM-DDTHH:MM:SS.ffffff; false
    // for a separator or a position past the layout.
    static bool RangeAt(int position, InputRange& range);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MoveTo(int position);
};

class SatelliteCreation final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 187;
    // Control ids of the fields in field order.
    static constexpr std::array<int, kSatelliteCreationFieldCount> kFieldIds = {1190, 1018, 1019, 1021, 1023,
                                                                                 1024, 1026, 1027, 1029, 1030};
    static constexpr int kStatusId = 1191;

    explicit SatelliteCreation(EditorHooks hooks, QWidget* parent = nullptr);

    // Checks the form and creates or updates the satellite; on failure the
    // field is selected and focused and the status line says why. Tells the
    // application of new element data on success.
    bool CreateSatellite();
    // Fills the form from the first satellite of the data; false when it
    // names none the catalogue holds.
    bool FillFromData(const ClipboardData& data);
    // True when the MIME data offers SATELLITE or SATELLITE_INSTANCE.
    static bool OffersSatellites(const QMimeData* mime);

    SatelliteCreationForm Form() const;
    QLineEdit* FieldEdit(SatelliteCreationField field) const { return fields_[static_cast<int>(field)]; }
    SatelliteCreationEpochCtrl* EpochField() const { return epoch_; }
    QString StatusText() const;
    QPushButton* UpdateButton() const { return update_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* DoneButton() const { return done_; }

protected:
    void accept() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowFailure(const SatelliteCreationOutcome& outcome);
    bool PasteFromClipboard();

    EditorHooks hooks_;
    std::array<QLineEdit*, kSatelliteCreationFieldCount> fields_{};
    SatelliteCreationEpochCtrl* epoch_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* update_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* done_ = nullptr;
};
