#pragma once
// "Properties", the observer editor's page: one observer's name, position
// and horizon mask. It shows an observer, checks and writes the typed values
// back when the editor applies, keeps its mask choice in step with the
// horizon masks and opens the mask editor on the chosen mask. The editor
// decides when editing starts and ends. User-interface thread.

#include <QString>
#include <QWidget>

#include <optional>
#include <string>

class ObserverEdit;
class Observer;
class HorizonMasks;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class ObserverEditEdit final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDialogId = 143;

    ObserverEditEdit(ObserverEdit& editor, const HorizonMasks* masks, QWidget* parent = nullptr);

    // Null empties the fields.
    void ShowObserver(const Observer* observer);

    // The typed values, checked. On failure the text names the fault and
    // field is the control to focus.
    struct Values {
        std::string name;
        double longitudeDeg = 0;
        double latitudeDeg = 0;
        double altitudeM = 0;
        std::string maskName;
    };
    struct Check {
        std::optional<Values> values;
        QString error;
        QWidget* field = nullptr;
    };
    Check ReadValues() const;
    // Copies checked values into the observer and tells the views, the list
    // bar and the main window what changed.
    void ApplyToObserver(Observer& observer, const Values& values);

    void EnableFields(bool enable);
    void EnableApplyCancel(bool enable);
    void FocusName();
    void RefillHorizonMaskCombo();
    void RenameHorizonMaskItem(const QString& oldName, const QString& newName);

    // Degrees from a field's text: d°m's" (seconds and their mark
    // optional), d:m:s, "d m s" (blanks between, seconds optional) or a
    // decimal number (a degree sign after it allowed); a sign before the
    // degrees is the whole angle's. The magnitude modulo 360 (the sign
    // comes from the hemisphere buttons). Empty for any other text, text
    // left after the angle included ("139d42m", "139,7"), and for minutes
    // or seconds of 60 or more ("139 75"), which set minutesOutOfRange. C
    // locale.
    static std::optional<double> ParseAngle(const QString& text, bool* minutesOutOfRange = nullptr);
    // The finite number at the start of the text.
    static std::optional<double> ParseNumber(const QString& text);

    // Keys of the four fields: Enter applies and Esc cancels while Apply is
    // enabled; the field keeps the focus and its selection.
    bool PreTranslateKey(QObject* watched, QKeyEvent* event);

    QLineEdit* NameField() const { return name_; }
    QLineEdit* LongitudeField() const { return longitude_; }
    QLineEdit* LatitudeField() const { return latitude_; }
    QLineEdit* ElevationField() const { return elevation_; }
    QRadioButton* EastButton() const { return east_; }
    QRadioButton* WestButton() const { return west_; }
    QRadioButton* NorthButton() const { return north_; }
    QRadioButton* SouthButton() const { return south_; }
    QComboBox* MaskChoice() const { return mask_; }
    QPushButton* SelectMaskButton() const { return selectMask_; }
    QPushButton* ApplyButton() const { return apply_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillHorizonMaskCombo();
    void SelectMaskText(const QString& text);
    void OnMaskChosen();
    void OnSelectMask();
    QString NoMaskText() const;

    ObserverEdit& editor_;
    const HorizonMasks* masks_;
    QComboBox* mask_;
    QPushButton* selectMask_;
    QPushButton* cancel_;
    QLineEdit* name_;
    QLineEdit* longitude_;
    QLineEdit* latitude_;
    QLabel* elevationLabel_;
    QLineEdit* elevation_;
    QRadioButton* east_;
    QRadioButton* west_;
    QRadioButton* north_;
    QRadioButton* south_;
    QPushButton* apply_;
    bool initialised_ = false;
};
