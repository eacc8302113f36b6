/*
 * Ties the observer collections to one lifetime: loads them at start-up, tears them down in
 * dependency order, and forwards document-modified and repaint calls to installed hooks.
 */
#include "model/observers/ObserverRegistry.h"

ObserverRegistry::ObserverRegistry()
    : masks_(*this), database_(*this), groups_(*this), defaultInstance_(new ObserverInstance(this))
{
    defaultInstance_->SetStyle(ObserverInstance::kProfileDefaults);
}

ObserverRegistry::~ObserverRegistry() { Shutdown(); }

void ObserverRegistry::LoadAll()
{
    database_.Load();
    groups_.Load();
    masks_.Load();
}

void ObserverRegistry::SetModifiedHandler(std::function<void()> handler)
{
    std::lock_guard guard(hookMutex_);
    modifiedHandler_ = std::move(handler);
}

void ObserverRegistry::SetModified() const
{
    // The copy is run after the lock is freed, because a handler that called SetModifiedHandler
    // would otherwise deadlock on the non-recursive mutex.
    std::function<void()> handler;
    {
        std::lock_guard guard(hookMutex_);
        handler = modifiedHandler_;
    }
    if (handler)
        handler();
}

void ObserverRegistry::SetPaintPump(std::function<void()> pump)
{
    std::lock_guard guard(hookMutex_);
    paintPump_ = std::move(pump);
}

void ObserverRegistry::PumpPaintMessages() const
{
    // As the copy outlives the lock, a pump replaced meanwhile on another thread may still run
    // once.
    std::function<void()> pump;
    {
        std::lock_guard guard(hookMutex_);
        pump = paintPump_;
    }
    if (pump)
        pump();
}

void ObserverRegistry::Shutdown()
{
    SetQuitting();
    // Groups first: their locks fall while the database still lists the
    // observers; then the observers, whose masks are still there to look up.
    groups_.RemoveAll();
    database_.RemoveAll();
    masks_.RemoveAll();
    // defaultInstance_ outlasts this call; declared last, it is the first member destroyed.
    remap_.RemoveAll();
}
