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

#include "views/framework/properties/ViewPropertyPage.h"
#include "views/graphics/MapSettings.h"

class CenterForm;
class ColorButton;
class QCheckBox;

class ViewGdiplusMapProjectionPP : public ViewPropertyPage {
    Q_OBJECT
public:
    // The map controls.
    static constexpr int kShowImage = 1055, kDayNight = 1051, kLonLat = 1052, kBoundaries = 1053,
                         kCoastlines = 1108, kInternalBoundaries = 1109, kFillLand = 1054, kFillSeas = 1056,
                         kTerminator = 1220;
    static constexpr int kColorDay = 1157, kColorNight = 1156, kColorLonLat = 1105, kColorBoundaries = 1183,
                         kColorLand = 1158, kColorSeas = 1159, kColorTerminator = 1221, kColorBackground = 1107;
    // The spin buttons of the font size and the two symbol size offsets.
    static constexpr int kFontSizeSpin = 1087, kSatelliteSizeSpin = 1022, kObserverSizeSpin = 1104;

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
