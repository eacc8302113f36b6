#pragma once
// The memory the drawing views' pictures take together, and what happens at
// its bound. Each view's picture part is a holder: it tells the budget the
// bytes of the frame it shows and when it was last painted; the caches the
// views share (the maps' backgrounds) add their bytes once, whoever uses
// them. While the total stays within the limit nothing changes. Beyond it
// the budget releases pictures until the total fits again: first those of
// views that show none of their picture (minimised, hidden, wholly covered),
// the longest unpainted first, then the longest unpainted of the others. A
// released view draws nothing until it is painted again (shown, uncovered),
// and then draws its picture anew. The first time the bound is reached the
// message log says so, and again only after the total has come back under
// half the limit.
//
// A holder that cannot give its picture up is passed over; its bytes count.
//
// Threads: the holders' calls and Enforce are for the user-interface thread;
// AddShared, Total and Limit are for any thread.

#include <atomic>
#include <cstdint>
#include <vector>

class PictureHolder {
public:
    // Whether any of the picture is on screen now.
    virtual bool PictureShown() const = 0;
    // Drops the picture (and what only drawing it needed); the view draws
    // again when it is next painted. False when the view cannot (it would
    // not draw its picture again on being painted): it keeps it.
    virtual bool ReleasePicture() = 0;

protected:
    ~PictureHolder() = default;
};

class PictureBudget {
public:
    // The views' pictures together: a few screens' worth of large maps.
    static constexpr int64_t kDefaultLimitBytes = int64_t(256) << 20;

    static PictureBudget& Instance();
    explicit PictureBudget(int64_t limitBytes = kDefaultLimitBytes) : limit_(limitBytes) {}
    PictureBudget(const PictureBudget&) = delete;
    PictureBudget& operator=(const PictureBudget&) = delete;

    // ---- User-interface thread ------------------------------------------------------
    void Add(PictureHolder& holder);
    void Remove(PictureHolder& holder);
    // The bytes the holder's shown frame takes now (0 once released).
    void SetHeld(PictureHolder& holder, int64_t bytes);
    // The holder was painted: the most recently used.
    void Used(PictureHolder& holder);
    // Releases pictures, in the order above, until the total is within the
    // limit; never keep's (the one that has just taken its frame). Returns
    // how many it released.
    int Enforce(const PictureHolder* keep = nullptr);
    void SetLimit(int64_t limitBytes) { limit_.store(limitBytes); }
    // How many times the bound has been reported (tests).
    int Reports() const { return reports_; }

    // ---- Any thread -----------------------------------------------------------------
    // A shared cache's bytes come (positive) or go (negative).
    void AddShared(int64_t bytes) { shared_.fetch_add(bytes); }
    int64_t Shared() const { return shared_.load(); }
    // The frames held plus the shared caches.
    int64_t Total() const { return held_.load() + shared_.load(); }
    int64_t Limit() const { return limit_.load(); }

private:
    struct Entry {
        PictureHolder* holder;
        int64_t bytes = 0;
        uint64_t used = 0;
    };
    Entry* Find(const PictureHolder& holder);
    void Rearm();

    std::vector<Entry> entries_;
    uint64_t clock_ = 0;
    bool reported_ = false;
    int reports_ = 0;
    std::atomic<int64_t> held_{0};
    std::atomic<int64_t> shared_{0};
    std::atomic<int64_t> limit_;
};
