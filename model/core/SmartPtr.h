#pragma once
// Intrusive base of every shared model object, with two independent owners'
// counts: references (views, instance maps, workers) and locks (the registries,
// such as the observer database and the groups). The object deletes itself once
// both have fallen to zero. Both counts may change on any thread. Some of the
// references may be holds: they keep the object alive but are not users.

#include <atomic>
#include <cstdint>
#include <utility>

class CSmartPtr {
public:
    CSmartPtr() = default;
    CSmartPtr(const CSmartPtr&) = delete;
    CSmartPtr& operator=(const CSmartPtr&) = delete;

    // Returns the new reference count.
    virtual int32_t AddRef() { return Refs(AddCounts(kRefUnit)); }

    // Returns the new count; destroys the object when no reference and no lock
    // remain (a count already at 0 goes to -1 and destroys it too).
    virtual int32_t Release() { return Refs(DropCounts(kRefUnit)); }

    // References, holds included.
    int32_t GetRefCount() const { return Refs(counts_.load(std::memory_order_acquire)); }
    // References that are not holds: the object's users (views, groups,
    // instance maps).
    int32_t GetUserCount() const { return Users(counts_.load(std::memory_order_acquire)); }

    // A hold keeps the object alive as a reference does, for a reader that
    // is not one of its users (a view worker's snapshot): it is announced to
    // nobody and GetUserCount leaves it out.
    void AddHold() { AddCounts(kRefUnit | kHoldUnit); }
    // Gives a hold back; destroys the object as Release does. A class that
    // guards its destruction guards this too.
    virtual int32_t ReleaseHold() { return Refs(DropCounts(kRefUnit | kHoldUnit)); }

    int32_t AddLock() { return lockCount_.fetch_add(1, std::memory_order_relaxed) + 1; }

    // True when this call destroyed the object.
    bool ReleaseLock()
    {
        const int32_t count = lockCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count <= 0 && GetRefCount() <= 0) {
            delete this;
            return true;
        }
        return false;
    }

    int32_t GetLockCount() const { return lockCount_.load(std::memory_order_acquire); }

    // Holders look at the mark and drop their reference; marking frees nothing.
    virtual void MarkDeleted() { deleted_.store(true, std::memory_order_release); }
    bool IsDeleted() const { return deleted_.load(std::memory_order_acquire); }

protected:
    virtual ~CSmartPtr() = default;

    // References in the high word, the holds among them in the low word, so
    // that both change in one step and a reader never sees a hold as a user.
    static constexpr uint64_t kRefUnit = uint64_t{1} << 32;
    static constexpr uint64_t kHoldUnit = 1;
    static int32_t Refs(uint64_t counts) { return static_cast<int32_t>(static_cast<uint32_t>(counts >> 32)); }
    static int32_t Users(uint64_t counts) { return Refs(counts) - static_cast<int32_t>(counts & 0xFFFFFFFFu); }

    // Both return the counts after the change. DropCounts destroys the object
    // when no reference and no lock remain; the caller touches it no more.
    uint64_t AddCounts(uint64_t units) { return counts_.fetch_add(units, std::memory_order_relaxed) + units; }
    uint64_t DropCounts(uint64_t units)
    {
        const uint64_t counts = counts_.fetch_sub(units, std::memory_order_acq_rel) - units;
        if (Refs(counts) <= 0 && lockCount_.load(std::memory_order_acquire) <= 0)
            delete this;
        return counts;
    }

private:
    std::atomic<uint64_t> counts_{0};
    std::atomic<int32_t> lockCount_{0};
    std::atomic<bool> deleted_{false};
};

// Holds one counted reference to a CSmartPtr-derived object (or nothing);
// with hold set, one hold (a reference that is not a user).
template <typename T, bool hold>
class CCountedPtr {
public:
    CCountedPtr() = default;
    CCountedPtr(T* object) : object_(object)  // NOLINT: implicit like a raw pointer
    {
        if (object_)
            Take(object_);
    }
    CCountedPtr(const CCountedPtr& other) : CCountedPtr(other.object_) {}
    CCountedPtr(CCountedPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    // A reference made from a hold is a new user: said so at the call.
    template <typename U, bool otherHold>
    explicit(otherHold && !hold) CCountedPtr(const CCountedPtr<U, otherHold>& other) : CCountedPtr(other.Get())
    {
    }
    ~CCountedPtr() { Reset(); }

    CCountedPtr& operator=(const CCountedPtr& other)
    {
        Assign(other.object_);
        return *this;
    }
    CCountedPtr& operator=(CCountedPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(object_, std::exchange(other.object_, nullptr));
            if (old)
                Drop(old);
        }
        return *this;
    }
    CCountedPtr& operator=(T* object)
    {
        Assign(object);
        return *this;
    }

    void Reset()
    {
        if (T* old = std::exchange(object_, nullptr))
            Drop(old);
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    template <bool otherHold>
    bool operator==(const CCountedPtr<T, otherHold>& other) const
    {
        return object_ == other.Get();
    }
    bool operator==(const T* other) const { return object_ == other; }

private:
    static void Take(T* object)
    {
        if constexpr (hold)
            object->AddHold();
        else
            object->AddRef();
    }
    static void Drop(T* object)
    {
        if constexpr (hold)
            object->ReleaseHold();
        else
            object->Release();
    }
    void Assign(T* object)
    {
        // Take the new count first: the new object may be the old one.
        if (object)
            Take(object);
        if (T* old = std::exchange(object_, object))
            Drop(old);
    }

    T* object_ = nullptr;
};

template <typename T>
using CSharedPtr = CCountedPtr<T, false>;
// Keeps the object alive without making the holder one of its users.
template <typename T>
using CHeldPtr = CCountedPtr<T, true>;
