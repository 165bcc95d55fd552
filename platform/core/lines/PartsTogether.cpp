#include "core/lines/PartsTogether.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace iniview {

namespace {

// A stretch of a run holds at most `mostStretch` records, and at least `leastStretch`: a run
// that would need shorter ones to keep every thread busy is moved whole, by one thread, as it
// moves too little for the waits to pay.
constexpr std::size_t leastStretch = 1024;
constexpr std::size_t mostStretch = 2048;
// Somewhat longer than a stretch of the most records takes to copy.
constexpr int spinTurns = 2000;

inline void pauseTurn()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

PartsTogether::PartsTogether(
    const std::vector<std::size_t> &starts, std::size_t end, std::size_t to, std::size_t threads)
    : starts_(starts)
    , end_(end)
    , to_(to)
    , movers_(std::clamp<std::size_t>(threads, 1, mostMovers))
    , kept_(starts.size(), 0)
    , partDone_(starts.size())
{
    firstStretch_.reserve(starts_.size() + 1);
    firstStretch_.push_back(0);
    for (std::size_t k = 0; k < starts_.size(); ++k)
        firstStretch_.push_back(
            firstStretch_.back() + (lengthOf(k) + leastStretch - 1) / leastStretch);
    stretchDone_ = std::vector<std::atomic<unsigned>>(Stretches());
}

void PartsTogether::Move(PackedRecord *records, std::size_t stretch)
{
    const std::size_t part = static_cast<std::size_t>(
        std::upper_bound(firstStretch_.begin(), firstStretch_.end(), stretch)
        - firstStretch_.begin() - 1);
    // The parts before tell where this one's run goes.
    awaitParts(part + 1);
    const std::size_t place = placeOf(part);
    const std::size_t size = stretchOf(part);
    const std::size_t offset = (stretch - firstStretch_[part]) * size;
    if (offset < kept_[part] && place != starts_[part]) {
        const std::size_t count = std::min(size, kept_[part] - offset);
        const std::size_t to = place + offset;
        // The stretches whose records lie where this one writes have read them first. Those
        // after it never write where it reads, as the runs only move down; and it waits for
        // no other, so one stretch slow to copy holds up only those right behind it.
        const std::size_t before = stretchesBefore(to + 1);
        const std::size_t last = std::min(stretchesBefore(to + count), stretch);
        for (std::size_t other = before > 0 ? before - 1 : 0; other < last; ++other)
            awaitStretch(other);
        std::memmove(records + to, records + starts_[part] + offset, count * sizeof(PackedRecord));
    }
    stretchDone_[stretch].store(1);
    stretchDone_[stretch].notify_all();
}

std::size_t PartsTogether::End() const
{
    std::size_t end = to_;
    for (const std::size_t kept : kept_)
        end += kept;
    return end;
}

std::size_t PartsTogether::lengthOf(std::size_t part) const
{
    return (part + 1 < starts_.size() ? starts_[part + 1] : end_) - starts_[part];
}

std::size_t PartsTogether::placeOf(std::size_t part) const
{
    std::size_t place = to_;
    for (std::size_t k = 0; k < part; ++k)
        place += kept_[k];
    return place;
}

std::size_t PartsTogether::stretchOf(std::size_t part) const
{
    // A stretch waits for the one as many records back as the run moves; with the movers
    // taking stretches in order, that one is then mostly done, if the run moves as far as
    // every mover's stretch together.
    const std::size_t size = (starts_[part] - placeOf(part)) / movers_;
    return size < leastStretch ? std::max<std::size_t>(lengthOf(part), 1)
                               : std::min(size, mostStretch);
}

std::size_t PartsTogether::stretchesBefore(std::size_t at) const
{
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), at - 1);
    if (after == starts_.begin())
        return 0;
    const std::size_t part = static_cast<std::size_t>(after - starts_.begin() - 1);
    const std::size_t size = stretchOf(part);
    const std::size_t within = (at - starts_[part] + size - 1) / size;
    return firstStretch_[part] + std::min(within, firstStretch_[part + 1] - firstStretch_[part]);
}

void PartsTogether::Kept(std::size_t part, std::size_t kept)
{
    kept_[part] = kept;
    // Sequentially consistent: a thread that marks its part after another has looked past it
    // then sees that other's count, so one of the two always moves the count on.
    partDone_[part].store(1);
    unsigned first = partsThrough_.load();
    bool moved = false;
    while (first < partDone_.size() && partDone_[first].load()) {
        if (partsThrough_.compare_exchange_weak(first, first + 1)) {
            ++first;
            moved = true;
        }
    }
    if (moved)
        partsThrough_.notify_all();
}

void PartsTogether::awaitParts(std::size_t count) const
{
    // A part is long to keep: no use spinning for it.
    for (unsigned now; (now = partsThrough_.load()) < count;)
        partsThrough_.wait(now);
}

void PartsTogether::awaitStretch(std::size_t stretch) const
{
    // A stretch waited for is mostly being copied at that moment, which takes a few
    // microseconds: a sleep for it would cost more than the wait, and a context switch each.
    const std::atomic<unsigned> &done = stretchDone_[stretch];
    for (int turn = 0; turn < spinTurns && !done.load(std::memory_order_relaxed); ++turn)
        pauseTurn();
    while (!done.load())
        done.wait(0);
}

} // namespace iniview
