#include "app/frame/AppGraphicServices.h"

#include "app/application/SkyvaneApp.h"
#include "model/core/Report.h"

AppGraphicServices& AppGraphicServices::Instance()
{
    static AppGraphicServices services;
    return services;
}

int AppGraphicServices::GetAlphaBlend(AlphaBlend which) const
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return GraphicServices::GetAlphaBlend(which);
    switch (which) {
    case AlphaBlend::Footprints: return app->GetAlphaBlendFootprints();
    case AlphaBlend::LongLatGrid: return app->GetAlphaBlendLongLatGrid();
    case AlphaBlend::Boundaries: return app->GetAlphaBlendBoundaries();
    case AlphaBlend::FillLand: return app->GetAlphaBlendFillLand();
    case AlphaBlend::FillSeas: return app->GetAlphaBlendFillSeas();
    case AlphaBlend::Terminator: return app->GetAlphaBlendTerminator();
    }
    return GraphicServices::GetAlphaBlend(which);
}

// The copy shares the pixels; the lock is held only while it is taken.
QImage AppGraphicServices::EarthDayImage()
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return {};
    const QImage* image = app->LockEarthDayBitmap();
    if (!image)
        return {};
    QImage copy = *image;
    app->UnlockEarthDayBitmap();
    return copy;
}

QImage AppGraphicServices::EarthNightImage()
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return {};
    const QImage* image = app->LockEarthNightBitmap();
    if (!image)
        return {};
    QImage copy = *image;
    app->UnlockEarthNightBitmap();
    return copy;
}

void AppGraphicServices::SetStatusText(const QString& text)
{
    ::SetStatusText(text.toStdString());
}
