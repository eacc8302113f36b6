#pragma once
// The life of one plug-in module (shared library): its live objects, the
// host's server locks, and its threads. DllCanUnloadNow answers from here: a
// library is unloaded only when nothing of it can still run, because unloading
// under a running thread of its own crashes the host.
//
// Each plug-in links its own copy, so the counts are per library. Safe from
// any thread.

#include <functional>
#include <memory>

// An object (plug-in object, class factory reference, settings widget) was
// made or destroyed.
void ModuleObjectCreated();
void ModuleObjectDestroyed();
// IClassFactory::LockServer.
void ModuleLockServer(bool lock);

// True when the module has no objects, no server locks and no thread still
// running; threads that have ended are joined on the way, so none of their
// code is left on a stack.
bool ModuleCanUnload();

// Joins every module thread that is left; the module's stop (also run when
// the library is unloaded or the process ends). Never call it from a module
// thread.
void ModuleJoinThreads();

// A thread of the module. While it runs it keeps the module loaded. Its owner
// may wait for it (Join) or let it go (Release): a released thread finishes on
// its own and is joined by the module later, never detached. Destroying a
// handle releases its thread.
class ModuleThread {
public:
    ModuleThread() = default;
    ModuleThread(const ModuleThread&) = delete;
    ModuleThread& operator=(const ModuleThread&) = delete;
    ModuleThread(ModuleThread&& other) noexcept = default;
    ModuleThread& operator=(ModuleThread&& other) noexcept;
    ~ModuleThread() { Release(); }

    // Starts `body` on a new thread (after releasing any earlier one of this
    // handle). False when no thread could be made. An exception leaving `body`
    // ends the thread quietly: it never crosses into the host.
    bool Start(std::function<void()> body);
    // Waits for the thread to end. False (without waiting) when called on the
    // thread itself or when there is none.
    bool Join();
    // Hands the thread to the module, which joins it once it has ended.
    void Release();
    // True between Start and the end of the body.
    bool Running() const;

    struct Entry;

private:
    std::shared_ptr<Entry> entry_;
};
