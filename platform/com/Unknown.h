#pragma once
// The root interface of every component, its class factory, the atomic
// reference count that implementations share, and a counted pointer.
//
// Interfaces are abstract classes without a virtual destructor, so their
// virtual slots come in declaration order after the three of IUnknown. Objects
// are destroyed by their own Release, never by a caller's delete.

#include "platform/com/Guid.h"
#include "platform/com/Hresult.h"

#include <atomic>
#include <cstdint>
#include <utility>

using ULONG = std::uint32_t;
using BOOL = std::int32_t;

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000001-0000-0000-C000-000000000046}
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IUnknown {
public:
    // Writes an added reference of the asked interface, or null with E_NOINTERFACE.
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    // `outer` non-null asks for the aggregated form, which only hands out IUnknown.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The count behind AddRef and Release; safe from any thread. Release's
// decrement is acq_rel so that the thread that drops the last reference sees
// every write made under the earlier ones.
class RefCount {
public:
    explicit RefCount(ULONG initial = 0) : count_(initial) {}
    ULONG Increment() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Decrement() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    ULONG Value() const { return count_.load(std::memory_order_acquire); }

private:
    std::atomic<ULONG> count_;
};

// A counted reference to an interface (the owner of one AddRef).
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes its own reference.
    explicit ComPtr(T* p) : p_(p) { if (p_) p_->AddRef(); }
    ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other)
    {
        ComPtr copy(other);
        Swap(copy);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        ComPtr moved(std::move(other));
        Swap(moved);
        return *this;
    }

    // Adopts a reference the caller already owns.
    static ComPtr Adopt(T* p)
    {
        ComPtr result;
        result.p_ = p;
        return result;
    }
    T* Detach() { return std::exchange(p_, nullptr); }
    void Reset()
    {
        if (T* p = std::exchange(p_, nullptr))
            p->Release();
    }
    // Releases what is held and gives the address for an out-parameter.
    T** Put()
    {
        Reset();
        return &p_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void Swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

    // QueryInterface into another counted pointer.
    template <class U>
    HRESULT As(REFIID iid, ComPtr<U>& out) const
    {
        if (!p_) {
            out.Reset();
            return E_POINTER;
        }
        return p_->QueryInterface(iid, out.PutVoid());
    }

private:
    T* p_ = nullptr;
};
