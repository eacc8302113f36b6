#pragma once
// The world maps' own page of the property sheet: the view's common
// controls (name, centre, time offset, font, symbol size offsets) and the
// map settings as check boxes and colour swatches, each named by its
// identifier. ViewGdiplusMapProjectionPP serves the elliptical, Robinson and
// sinusoidal maps; ViewCylindricalPP is the same page without the background
// colour (1107), which a map without an outline has no use for.
//
// The page only moves values; the view fills it (InitMapPropertyControls)
// and reads it (ApplyMapPropertyControls). User-interface thread only.

#include "ui/ControlIds.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/graphics/MapSettings.h"

class CenterForm;
class ColorButton;
class QCheckBox;

class ViewGdiplusMapProjectionPP : public ViewPropertyPage {
    Q_OBJECT
public:
    // The map controls (the globe's page shares them).
    static constexpr int kShowImage = control_id::kShowImage, kDayNight = control_id::kDayNight,
                         kLonLat = control_id::kLonLat, kBoundaries = control_id::kBoundaries,
                         kCoastlines = control_id::kCoastlines, kInternalBoundaries = control_id::kInternalBoundaries,
                         kFillLand = control_id::kFillLand, kFillSeas = control_id::kFillSeas,
                         kTerminator = control_id::kTerminator;
    static constexpr int kColorDay = control_id::kColorDay, kColorNight = control_id::kColorNight,
                         kColorLonLat = control_id::kColorLonLat, kColorBoundaries = control_id::kColorBoundaries,
                         kColorLand = control_id::kColorLand, kColorSeas = control_id::kColorSeas,
                         kColorTerminator = control_id::kColorTerminator,
                         kColorBackground = control_id::kColorBackground;
    // The spin buttons of the font size and the two symbol size offsets.
    static constexpr int kFontSizeSpin = control_id::kFontSizeSpin,
                         kSatelliteSizeSpin = control_id::kSatelliteSymbolSizeSpin,
                         kObserverSizeSpin = control_id::kObserverSymbolSizeSpin;

    ViewGdiplusMapProjectionPP(ViewBase* view, const QString& caption, bool withBackground = true);

    bool HasBackgroundColor() const { return withBackground_; }
    // The settings into the check boxes and swatches, then their enabling.
    void SetMapControls(const MapSettings& settings);
    // The check boxes and swatches into the settings (COLOR_BACKGROUND only
    // where the page has it).
    void ReadMapControls(MapSettings& settings) const;
    // The swatches that follow a check box: day and night while no Earth
    // image is shown, land, seas and terminator while their check is on.
    void UpdateColorEnabling();

private:
    QCheckBox* Check(int id) const;
    ColorButton* Swatch(int id) const;
    QCheckBox* AddCheck(int id, int textId);
    ColorButton* AddSwatch(int id);
    void OnSwatchClicked(ColorButton* swatch);

    bool withBackground_;
    CenterForm* center_ = nullptr;
};

class ViewCylindricalPP final : public ViewGdiplusMapProjectionPP {
    Q_OBJECT
public:
    ViewCylindricalPP(ViewBase* view, const QString& caption) : ViewGdiplusMapProjectionPP(view, caption, false) {}
};
