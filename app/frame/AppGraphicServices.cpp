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

namespace {

// The copy shares the pixels; the lock is held only while it is taken.
QImage CopyEarthImage(const QImage* (CSkyvaneApp::*lock)(), void (CSkyvaneApp::*unlock)())
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return {};
    const QImage* image = (app->*lock)();
    if (!image)
        return {};
    QImage copy = *image;
    (app->*unlock)();
    return copy;
}

} // namespace

QImage AppGraphicServices::EarthDayImage()
{
    return CopyEarthImage(&CSkyvaneApp::LockEarthDayBitmap, &CSkyvaneApp::UnlockEarthDayBitmap);
}

QImage AppGraphicServices::EarthNightImage()
{
    return CopyEarthImage(&CSkyvaneApp::LockEarthNightBitmap, &CSkyvaneApp::UnlockEarthNightBitmap);
}

void AppGraphicServices::SetStatusText(const QString& text)
{
    ::SetStatusText(text.toStdString());
}
