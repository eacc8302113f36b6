#pragma once
// The display attributes of observers: shown or not, label, label
// background, symbol colour, background colour and symbol. It keeps no values
// of its own: the host fills it through the setters (a "mixed" value shows
// the hatched swatch, the indeterminate box or no symbol), reads it through
// the getters and is sent one private message per change, followed by
// UWM_SETTINGS_PAGE_CHANGED. Hosts: the global settings dialog's Observers
// tab and every view's observers page. User-interface thread.

#include "ui/EditorControls.h"

#include <QWidget>

#include <cstdint>
#include <span>

class ColorButton;
class ShapeCombo;

class ObserverEditDefaults : public QWidget {
    Q_OBJECT
public:
    // F1 on the editor, whichever host shows it.
    static constexpr const char* kHelpTopic = "GlobalSettingsObservers.htm";

    // host: where the notices go (the parent when null).
    explicit ObserverEditDefaults(QWidget* parent = nullptr, QObject* host = nullptr);

    uint32_t GetColor() const;
    uint32_t GetBackgroundColor() const;
    int GetShape() const; // -1: none
    bool IsDisplayChecked() const;
    bool IsLabelChecked() const;
    bool IsBackgroundChecked() const;

    void SetColor(uint32_t color, bool mixed);
    void SetBackgroundColor(uint32_t color, bool mixed);
    void SetShape(int index, bool mixed);
    void SetDisplay(bool checked, bool mixed);
    void SetLabel(bool checked, bool mixed);
    void SetBackground(bool checked, bool mixed);

    void EnableForView(const EditorControlHost* view, std::span<const EditorControlEntry> table, bool enable);

    ColorButton* ColorSwatch() const { return color_; }
    ColorButton* BackgroundSwatch() const { return background_; }
    ShapeCombo* SymbolCombo() const { return shape_; }
    MixedCheckBox* DisplayBox() const { return display_; }
    MixedCheckBox* LabelBox() const { return label_; }
    MixedCheckBox* BackgroundBox() const { return opaque_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Notify(uint32_t message);
    void PickColor(ColorButton* swatch, uint32_t message);

    QObject* host_;
    ColorButton* color_ = nullptr;
    ColorButton* background_ = nullptr;
    ShapeCombo* shape_ = nullptr;
    MixedCheckBox* display_ = nullptr;
    MixedCheckBox* label_ = nullptr;
    MixedCheckBox* opaque_ = nullptr;
};
