/*
 * Keeps one shared pointer to the table views' services and hands out a substitute, which only
 * logs warnings and otherwise does nothing, while that pointer is null.
 */
#include "views/framework/tables/TextualServices.h"

#include <QDebug>

#include <atomic>

namespace {

class StandIn final : public TextualServices {
public:
    TextualListColors ListColors() const override { return {}; }
    void ShowObjectNssdcPage(ObjectId) override {}
    void ShowObjectInformation(ObjectId) override {}
    void ShowViewContextMenu(ViewBase&, const QPoint&) override {}
    void ShowObjectContextMenu(ViewBase&, ObjectId, const QPoint&) override {}
    void ReportWarning(const QString& text) override { qWarning().noquote() << text; }
};

StandIn& Fallback()
{
    // Built on first use; C++ makes other threads wait until it is complete.
    static StandIn standIn;
    return standIn;
}

std::atomic<TextualServices*> installed{nullptr};

} // namespace

void SetTextualServices(TextualServices* services)
{
    // Pairs with the acquire loads: a thread that sees the pointer also sees the object as set up
    // before.
    installed.store(services, std::memory_order_release);
}

bool TextualServicesInstalled()
{
    return installed.load(std::memory_order_acquire) != nullptr;
}

TextualServices& CurrentTextualServices()
{
    TextualServices* services = installed.load(std::memory_order_acquire);
    return services ? *services : Fallback();
}
