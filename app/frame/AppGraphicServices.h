#pragma once
// The application's answers to the graphic views (GraphicServices): the
// global alpha-blend settings, copies of the shared Earth images and the
// status bar's text.

#include "views/graphics/GraphicServices.h"

class AppGraphicServices final : public GraphicServices {
public:
    static AppGraphicServices& Instance();

    int GetAlphaBlend(AlphaBlend which) const override;
    QImage EarthDayImage() override;
    QImage EarthNightImage() override;
    void SetStatusText(const QString& text) override;
};
