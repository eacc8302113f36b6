#pragma once
// The General, Visual, Textual and Advanced pages of the global settings
// dialog. Each page sends its change notices to the receiver it was given
// (SettingsPageNotice.h); the dialog fills them once and reads them on Apply.
// User-interface thread only.

#include "app/application/AppSettings.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class ColorButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class SettingsGeneral : public QWidget {
    Q_OBJECT
public:
    explicit SettingsGeneral(QObject* notify, QWidget* parent = nullptr);

    // The update period (ms) as an unsigned number; text that is no number
    // (an empty box too) gives 1000.
    int GetUpdateRate() const;
    // Writes the value only when it differs from what GetUpdateRate reads.
    void SetUpdateRate(int ms);
    // The leading decimal number of the offset box (none: 0) and the unit
    // of the selected item.
    GlobalTimeOffsetValue GetTimeOffset() const;
    // "%g" into the box only when its number differs; the unit's item
    // selected when the selection differs.
    void SetTimeOffset(const GlobalTimeOffsetValue& offset);
    // 0 UTC, 1 the system's local time; 0 when nothing is selected.
    int GetTimeZone() const;
    // Selects the item of that zone; an unknown zone keeps the selection.
    void SetTimeZone(int zone);

    QLineEdit* UpdateRateEdit() const { return updateRate_; }
    QLineEdit* TimeOffsetEdit() const { return timeOffset_; }
    QComboBox* UnitCombo() const { return unit_; }
    QComboBox* TimeZoneCombo() const { return timeZone_; }

private:
    QObject* notify_;
    QLineEdit* updateRate_;
    QLineEdit* timeOffset_;
    QComboBox* unit_;
    QComboBox* timeZone_;
};

class SettingsVisual : public QWidget {
    Q_OBJECT
public:
    // The six alpha values in the order of the page.
    enum Alpha { kFootprints, kLongLatGrid, kBoundaries, kFillLand, kFillSeas, kTerminator, kAlphaCount };

    explicit SettingsVisual(QObject* notify, QWidget* parent = nullptr);

    // The box read as a signed integer (after Validate accepted the page).
    int GetAlpha(Alpha which) const;
    void SetAlpha(Alpha which, int value);
    QLineEdit* AlphaEdit(Alpha which) const { return edits_[which]; }

    // The page's check in the storing direction: every box an integer in
    // 0..255. On the first that is not, prompt holds the message and
    // failing the box; false.
    bool Validate(QString& prompt, QLineEdit*& failing) const;

private:
    QObject* notify_;
    std::array<QLineEdit*, kAlphaCount> edits_{};
};

class SettingsTextual : public QWidget {
    Q_OBJECT
public:
    enum Swatch { kNormal, kActive, kSelected, kSwatchCount };
    // Asks the user for a colour starting at the given one; nothing when
    // cancelled. The default opens the system colour chooser.
    using ColorChooser = std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)>;

    SettingsTextual(QObject* notify, const SystemTableColors& system, QWidget* parent = nullptr);

    ColorRefValue GetColor(Swatch which) const;
    void SetColor(Swatch which, ColorRefValue color);
    ColorButton* SwatchButton(Swatch which) const { return swatches_[which]; }
    QPushButton* ResetButton() const { return reset_; }
    void SetColorChooser(ColorChooser chooser) { chooser_ = std::move(chooser); }

    // The click on a swatch: the chooser, and on confirmation the colour and
    // a change notice.
    void ChooseColor(Swatch which);
    // The system window colour, green and the system highlight colour.
    void Reset();

private:
    QObject* notify_;
    SystemTableColors system_;
    std::array<ColorButton*, kSwatchCount> swatches_{};
    QPushButton* reset_;
    ColorChooser chooser_;
};

class SettingsAdvanced : public QWidget {
    Q_OBJECT
public:
    explicit SettingsAdvanced(QObject* notify, QWidget* parent = nullptr);

    // The selected interface's value when below 5, else 0 (nothing selected
    // too).
    int Get3DApi() const;
    // Selects the interface of that value, the first when none has it.
    void Set3DApi(int api);
    bool GetRefraction() const;
    void SetRefraction(bool on);

    QComboBox* ApiCombo() const { return api_; }
    QLabel* ApiLabel() const { return apiLabel_; }
    QCheckBox* RefractionCheck() const { return refraction_; }

private:
    // Combo and label are shown only with a choice of two or more.
    void UpdateApiVisibility();

    QObject* notify_;
    QLabel* apiLabel_;
    QComboBox* api_;
    QCheckBox* refraction_;
};
