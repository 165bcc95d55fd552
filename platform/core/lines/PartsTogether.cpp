#include "core/lines/PartsTogether.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace iniview {

namespace {

// Small enough that a thread waits little for the stretch it follows, where a part has few
// records to skip; large enough that the wait and the counter cost nothing beside the copy.
constexpr std::size_t leastStretch = 64;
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
    const std::vector<std::size_t> &starts, std::size_t end, std::size_t to)
    : starts_(starts)
    , end_(end)
    , to_(to)
    , kept_(starts.size(), 0)
    , partDone_(starts.size())
{
    std::size_t longest = 0;
    for (std::size_t k = 0; k < starts_.size(); ++k)
        longest = std::max(longest, (k + 1 < starts_.size() ? starts_[k + 1] : end_) - starts_[k]);
    stretch_ = std::clamp(longest / 16, leastStretch, mostStretch);
    firstStretch_.reserve(starts_.size() + 1);
    stretches_ = 0;
    for (std::size_t k = 0; k < starts_.size(); ++k) {
        firstStretch_.push_back(stretches_);
        const std::size_t length = (k + 1 < starts_.size() ? starts_[k + 1] : end_) - starts_[k];
        stretches_ += (length + stretch_ - 1) / stretch_;
    }
    firstStretch_.push_back(stretches_);
    if (Tasks() > std::numeric_limits<unsigned>::max())
        throw std::bad_alloc(); // the counts of those done would not hold them
    stretchDone_ = std::vector<std::atomic<unsigned>>(stretches_);
}

void PartsTogether::Move(LineRecord *records, std::size_t task)
{
    const std::size_t stretch = task - Parts();
    const std::size_t part = static_cast<std::size_t>(
        std::upper_bound(firstStretch_.begin(), firstStretch_.end(), stretch)
        - firstStretch_.begin() - 1);
    // The parts before tell where this one's run goes.
    awaitParts(part + 1);
    std::size_t place = to_;
    for (std::size_t k = 0; k < part; ++k)
        place += kept_[k];
    const std::size_t offset = (stretch - firstStretch_[part]) * stretch_;
    if (offset < kept_[part] && place != starts_[part]) {
        const std::size_t count = std::min(stretch_, kept_[part] - offset);
        const std::size_t to = place + offset;
        // The stretches whose records lie where this one writes have read them first. Those
        // after it never write where it reads, as the runs only move down; and it waits for
        // no other, so one stretch slow to copy holds up only those right behind it.
        const std::size_t before = stretchesBefore(to + 1);
        const std::size_t last = std::min(stretchesBefore(to + count), stretch);
        for (std::size_t other = before > 0 ? before - 1 : 0; other < last; ++other)
            awaitStretch(other);
        std::memmove(records + to, records + starts_[part] + offset, count * sizeof(LineRecord));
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

std::size_t PartsTogether::stretchesBefore(std::size_t at) const
{
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), at - 1);
    if (after == starts_.begin())
        return 0;
    const std::size_t part = static_cast<std::size_t>(after - starts_.begin() - 1);
    const std::size_t within = (at - starts_[part] + stretch_ - 1) / stretch_;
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
