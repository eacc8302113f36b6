/*
 * Answers the graphic views from the application object, which is looked up on each call that
 * needs it, and falls back to base-class or empty answers without one. Earth images are handed out
 * as shared copies taken under the application's lock. Boundary sets are kept here as immutable
 * shared lists: the loader replaces all four at once under a mutex, and readers take a pointer
 * under the same mutex.
 */
#include "app/frame/AppGraphicServices.h"

#include "app/application/SkyvaneApp.h"
#include "model/core/ProfileStore.h"
#include "model/core/Report.h"
#include "views/graphics/reference/ReferenceData.h"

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
    // Reached for a value that none of the cases names; the base class answers it.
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
    // QImage is implicitly shared, so this raises a reference count and copies no pixels. It has
    // to come before the unlock, while the pointer is still protected.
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

QImage AppGraphicServices::EarthMonochromeImage()
{
    return CopyEarthImage(&CSkyvaneApp::LockEarthMonochromeBitmap, &CSkyvaneApp::UnlockEarthMonochromeBitmap);
}

namespace {

// Flattens the file's points into one list, longitude first and latitude second, in the file's
// order.
std::shared_ptr<const BoundaryPolylines> ToPolylines(const GISShapeFile& file)
{
    auto set = std::make_shared<BoundaryPolylines>();
    set->reserve(file.Size());
    for (const BoundaryPosition& p : file.Points())
        set->emplace_back(p.longitude, p.latitude);
    return set;
}

} // namespace

std::shared_ptr<const BoundaryPolylines> AppGraphicServices::Boundaries(BoundarySet which) const
{
    std::lock_guard lock(boundariesLock_);
    // The caller's pointer keeps its set alive even if TakeBoundaries replaces it during drawing.
    // Before the first load the pointer is null.
    return boundaries_[static_cast<std::size_t>(which)];
}

void AppGraphicServices::TakeBoundaries(const ReferenceData& data)
{
    // The conversion runs without the lock, so drawing threads wait only for the exchange of four
    // pointers below.
    std::array<std::shared_ptr<const BoundaryPolylines>, 4> sets;
    sets[static_cast<std::size_t>(BoundarySet::Countries)] = ToPolylines(data.CountryBoundaries());
    sets[static_cast<std::size_t>(BoundarySet::CoastlinesAndLakes)] = ToPolylines(data.Coastlines());
    sets[static_cast<std::size_t>(BoundarySet::InternalBoundaries)] = ToPolylines(data.InternalBoundaries());
    sets[static_cast<std::size_t>(BoundarySet::CountriesWithInternalBoundaries)] =
        ToPolylines(data.CountriesWithInternalBoundaries());
    std::lock_guard lock(boundariesLock_);
    boundaries_ = std::move(sets);
}

// The leading :: is needed, because this member's name hides the free function.
void AppGraphicServices::SetStatusText(const QString& text)
{
    ::SetStatusText(text.toStdString());
}

std::string AppGraphicServices::WebMapTileSource() const
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    return app ? app->Profile().GetString("WEB_MAP", "TILE_SOURCE", "") : std::string();
}
