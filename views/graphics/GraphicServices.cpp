/*
 * Resolves every lookup through one atomic pointer, falling back to a plain base-class object
 * while it is null.
 */
#include "views/graphics/GraphicServices.h"

#include <atomic>

int GraphicServices::GetAlphaBlend(AlphaBlend which) const
{
    // The global settings' defaults.
    switch (which) {
    case AlphaBlend::Footprints: return 55;
    case AlphaBlend::Terminator: return 50;
    // The grid, the boundaries and both fills share this value.
    default: return 85;
    }
}

namespace {

GraphicServices& StandIn()
{
    static GraphicServices standIn;
    return standIn;
}

std::atomic<GraphicServices*> installed{nullptr};

} // namespace

void SetGraphicServices(GraphicServices* services)
{
    installed.store(services);
}

bool GraphicServicesInstalled()
{
    return installed.load() != nullptr;
}

GraphicServices& CurrentGraphicServices()
{
    // Loaded once, so the null test and the dereference see the same pointer even if another
    // thread swaps it.
    GraphicServices* services = installed.load();
    return services ? *services : StandIn();
}
