#pragma once
// One reusable form that shows and reads a ViewCenter: the centre controls of
// the view property pages and of the default centre page. FillDialog and
// ReadDialog work on whatever controls a form has (a null control is
// skipped), so pages without the object, observer or altitude rows use them
// unchanged. User-interface thread only.

#include "ui/CenterFields.h"
#include "model/instances/ViewCenter.h"

#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The centre controls by their identifiers; any may be null.
struct CenterControls {
    QRadioButton* objectRadio = nullptr;        // 1046
    QRadioButton* observerRadio = nullptr;      // 1047
    QRadioButton* longitudeRadio = nullptr;     // 1048
    QLineEdit* observerName = nullptr;          // 1049 (read-only)
    QLineEdit* objectName = nullptr;            // 1050 (read-only)
    QLineEdit* longitude = nullptr;             // 1017, whole degrees
    QLineEdit* latitude = nullptr;              // 1018, whole degrees
    QLineEdit* altitude = nullptr;              // 1019, km
    QRadioButton* east = nullptr;               // 1100
    QRadioButton* west = nullptr;               // 1101
    QRadioButton* north = nullptr;              // 1102
    QRadioButton* south = nullptr;              // 1103
    QRadioButton* altitudeFromObject = nullptr; // 1110
    QRadioButton* altitudeFixed = nullptr;      // 1111
};

// A widget with this property set true keeps identifiers of its own (a tab
// dialog of a page reusing the centre's numbers): the centre lookup skips
// what lies inside it.
inline constexpr char kOwnControlIdsProperty[] = "skyvaneOwnControlIds";

// The controls of a form or page found by their identifiers (each control's
// object name is its identifier, as CenterForm names them).
CenterControls FindCenterControls(const QWidget& container);

// The name of a satellite or body (empty when its catalogue lacks it), and of
// a database observer (empty when the database lacks it).
std::string CenterObjectName(ObjectId id, const ViewCenterSources& sources);
std::string CenterObserverName(ObjectId id, const ViewCenterSources& sources);

// Shows the centre: the type's radio; the object's name; the observer's name
// (or the stored name of an observer given by position); longitude and
// latitude as whole degrees with their hemisphere radios (0 is East and
// North, as the position texts write it); the altitude row, which also
// marks the centre's altitude as in use. Texts are written only when they
// differ.
void FillDialog(ViewCenter& center, const CenterControls& controls, const ViewCenterSources& sources);
// Reads the controls back: the type from the radios (object, else observer
// in the database or by name, else the fixed position when nothing else can
// be set); longitude (mod 360, above 180 goes west) and latitude (mod 90
// above 90) as whole degrees signed by the radios, altitude 0; with an
// altitude box, its source. Always true.
bool ReadDialog(ViewCenter& center, const CenterControls& controls);

// The controls laid out in a "Center on:" frame. The name fields are centre
// fields (CenterFields.h) of the given kind; their drop targets are the
// owner's business.
class CenterForm : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool object = true;
        bool observer = true;
        bool altitude = false;
        EditCopyTarget::Kind fieldKind = EditCopyTarget::Kind::SettingsField;
    };

    explicit CenterForm(const Options& options, QWidget* parent = nullptr);

    const CenterControls& Controls() const { return controls_; }
    EditCopyTarget* ObjectField() const { return objectField_; }
    EditCopyTarget* ObserverField() const { return observerField_; }
    // From now on a typed degree or a clicked hemisphere centres on the
    // position (its radio on, the object and observer radios off), unless
    // skip answers true (the view is writing into the form).
    void ChoosePositionOnEdit(std::function<bool()> skip);

signals:
    // A text of the fields changed or a radio was clicked.
    void changed();

private:
    CenterControls controls_;
    EditCopyTarget* objectField_ = nullptr;
    EditCopyTarget* observerField_ = nullptr;
};
