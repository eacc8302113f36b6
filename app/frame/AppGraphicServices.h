#pragma once
// The application's answers to the graphic views (GraphicServices): the
// global alpha-blend settings, copies of the shared Earth images and the
// status bar's text, and the boundary sets once start-up has read them.

#include "views/graphics/GraphicServices.h"

#include <array>
#include <mutex>

class ReferenceData;

class AppGraphicServices final : public GraphicServices {
public:
    static AppGraphicServices& Instance();

    int GetAlphaBlend(AlphaBlend which) const override;
    QImage EarthDayImage() override;
    QImage EarthNightImage() override;
    QImage EarthMonochromeImage() override;
    void SetStatusText(const QString& text) override;
    std::shared_ptr<const BoundaryPolylines> Boundaries(BoundarySet which) const override;
    // WEB_MAP/TILE_SOURCE of the settings.
    std::string WebMapTileSource() const override;

    // Copies the four boundary sets of the loaded shapefiles (start-up's
    // loader thread, after LoadBoundaries); views drawing meanwhile see the
    // sets before or after, never a set being filled.
    void TakeBoundaries(const ReferenceData& data);

private:
    mutable std::mutex boundariesLock_;
    std::array<std::shared_ptr<const BoundaryPolylines>, 4> boundaries_;
};
