#pragma once
// The display attributes of satellites (and solar-system bodies): shown or
// not, colour, symbol, label and its background, the footprint's outline,
// shade, line and elevation circles, and the track's units, lengths, line
// styles and style. It keeps no values of its own: the host fills it through
// the setters (a "mixed" value shows the hatched swatch, the indeterminate
// box, no selection or an empty field), reads it through the getters and is
// sent one private message per change, followed by
// UWM_SETTINGS_PAGE_CHANGED. Hosts: the global settings dialog's Satellites
// tab and every view's satellites page. User-interface thread.

#include "ui/EditorControls.h"

#include <QWidget>

#include <cstdint>
#include <span>
#include <string>

class ColorButton;
class LineCombo;
class QComboBox;
class QLineEdit;
class ShapeCombo;

class SatelliteEditDefaults : public QWidget {
    Q_OBJECT
public:
    // F1 on the editor, whichever host shows it.
    static constexpr const char* kHelpTopic = "GlobalSettingsSatellites.htm";

    static constexpr double kMaxTrackLength = 1000.0;

    // host: where the notices go (the parent when null).
    explicit SatelliteEditDefaults(QWidget* parent = nullptr, QObject* host = nullptr);

    uint32_t GetColor() const;
    uint32_t GetBackgroundColor() const;
    int GetShape() const; // -1: none
    int GetForwardLineStyle() const;
    int GetBackwardLineStyle() const;
    int GetOutlineLineStyle() const;
    bool IsOutlineChecked() const;
    bool IsShadeChecked() const;
    std::string GetElevationsText() const;
    bool IsDisplayChecked() const;
    bool IsLabelChecked() const;
    bool IsBackgroundChecked() const;
    // The item's value; -1 when nothing is selected.
    int GetTrackUnits() const;
    int GetTrackStyle() const;
    // The leading decimal number of the field (0 when none), within 0..1000.
    double GetForwardTrackLength() const;
    double GetBackwardTrackLength() const;

    void SetColor(uint32_t color, bool mixed);
    void SetBackgroundColor(uint32_t color, bool mixed);
    void SetShape(int index, bool mixed);
    void SetForwardLineStyle(int index, bool mixed);
    void SetBackwardLineStyle(int index, bool mixed);
    void SetOutlineLineStyle(int index, bool mixed);
    void SetOutline(bool checked, bool mixed);
    void SetShade(bool checked, bool mixed);
    void SetElevationsText(const std::string& text, bool mixed);
    void SetDisplay(bool checked, bool mixed);
    void SetLabel(bool checked, bool mixed);
    void SetBackground(bool checked, bool mixed);
    void SetForwardTrackLength(double value, bool mixed);
    void SetBackwardTrackLength(double value, bool mixed);
    // Mixed or -1: no selection; a value not in the list keeps the selection.
    void SetTrackUnits(int value, bool mixed);
    void SetTrackStyle(int value, bool mixed);

    void EnableForView(const EditorControlHost* view, std::span<const EditorControlEntry> table, bool enable);

    ColorButton* ColorSwatch() const { return color_; }
    ColorButton* BackgroundSwatch() const { return background_; }
    ShapeCombo* SymbolCombo() const { return shape_; }
    LineCombo* ForwardLineCombo() const { return forwardLine_; }
    LineCombo* BackwardLineCombo() const { return backwardLine_; }
    LineCombo* OutlineLineCombo() const { return outlineLine_; }
    QComboBox* UnitsCombo() const { return units_; }
    QComboBox* StyleCombo() const { return style_; }
    QLineEdit* ForwardEdit() const { return forward_; }
    QLineEdit* BackwardEdit() const { return backward_; }
    QLineEdit* ElevationsEdit() const { return elevations_; }
    MixedCheckBox* DisplayBox() const { return display_; }
    MixedCheckBox* LabelBox() const { return label_; }
    MixedCheckBox* BackgroundBox() const { return opaque_; }
    MixedCheckBox* OutlineBox() const { return outline_; }
    MixedCheckBox* ShadeBox() const { return shade_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Notify(uint32_t message);
    void PickColor(ColorButton* swatch, uint32_t message);
    static double ReadLength(const QLineEdit* edit);
    static void SelectByValue(QComboBox* combo, int value, bool mixed);
    static int ValueOf(const QComboBox* combo);

    QObject* host_;
    ColorButton* color_ = nullptr;
    ColorButton* background_ = nullptr;
    ShapeCombo* shape_ = nullptr;
    LineCombo* forwardLine_ = nullptr;
    LineCombo* backwardLine_ = nullptr;
    LineCombo* outlineLine_ = nullptr;
    QComboBox* units_ = nullptr;
    QComboBox* style_ = nullptr;
    MixedCheckBox* outline_ = nullptr;
    MixedCheckBox* shade_ = nullptr;
    MixedCheckBox* display_ = nullptr;
    MixedCheckBox* label_ = nullptr;
    MixedCheckBox* opaque_ = nullptr;
    QLineEdit* elevations_ = nullptr;
    QLineEdit* forward_ = nullptr;
    QLineEdit* backward_ = nullptr;
};
