/*
 * Keeps the single process-wide factory in a function-local static, made on first use, and falls
 * back to building a PlaceholderMainFrame while that factory is empty.
 */
#include "app/application/MainFrame.h"

#include "app/application/PlaceholderMainFrame.h"

namespace {

MainFrameFactory& Factory()
{
    static MainFrameFactory factory;
    return factory;
}

} // namespace

void SetMainFrameFactory(MainFrameFactory factory) { Factory() = std::move(factory); }

MainFrameFactory GetMainFrameFactory()
{
    if (Factory())
        return Factory();
    return [](CSkyvaneApp& app) -> std::unique_ptr<MainFrame> { return std::make_unique<PlaceholderMainFrame>(app); };
}
