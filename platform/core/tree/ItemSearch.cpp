#include "core/tree/ItemSearch.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace iniview {

ItemSearch::ItemSearch(ItemTexts texts, std::size_t count, Test test, Goal goal, std::size_t start,
    bool forward, unsigned workers)
    : texts_(std::move(texts))
    , count_(count)
    , test_(std::move(test))
    , goal_(goal)
    , start_(count == 0 ? 0 : start % count)
    , forward_(forward)
    , chunks_((count + stretch - 1) / stretch)
    , working_(std::max(1u, workers))
{
    if (goal_ == Goal::count)
        counts_.assign(chunks_, 0);
}

std::size_t ItemSearch::itemAt(std::size_t position) const
{
    return forward_ ? (start_ + position) % count_ : (start_ + count_ - position) % count_;
}

bool ItemSearch::Work()
{
    for (;;) {
        if (Cancelled())
            break;
        const std::size_t chunk = next_.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= chunks_)
            break;
        if (goal_ == Goal::count) {
            countIn(chunk);
            continue;
        }
        // Stretches are taken in order, so once one before this holds a match, all later
        // ones are of no use.
        if (chunk * stretch > best_.load(std::memory_order_relaxed))
            break;
        findIn(chunk);
    }
    return working_.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

void ItemSearch::findIn(std::size_t chunk)
{
    const std::size_t first = chunk * stretch;
    const std::size_t last = std::min(count_, first + stretch);
    for (std::size_t position = first; position < last; ++position) {
        if ((position & 255) == 0 && Cancelled())
            return;
        if (test_(texts_.Text(itemAt(position)))) {
            std::size_t known = best_.load(std::memory_order_relaxed);
            while (position < known && !best_.compare_exchange_weak(known, position)) { }
            return;
        }
    }
}

void ItemSearch::countIn(std::size_t chunk)
{
    const std::size_t first = chunk * stretch;
    const std::size_t last = std::min(count_, first + stretch);
    std::uint32_t accepted = 0;
    for (std::size_t item = first; item < last; ++item) {
        if ((item & 255) == 0 && Cancelled())
            return;
        accepted += test_(texts_.Text(item)) ? 1 : 0;
    }
    counts_[chunk] = accepted;
}

std::size_t ItemSearch::Found() const
{
    const std::size_t best = best_.load(std::memory_order_acquire);
    return best == none ? none : itemAt(best);
}

std::size_t ItemSearch::Count() const
{
    return std::accumulate(counts_.begin(), counts_.end(), std::size_t(0));
}

std::size_t ItemSearch::CountBefore(std::size_t item) const
{
    item = std::min(item, count_);
    const std::size_t chunk = item / stretch;
    std::size_t before = std::accumulate(
        counts_.begin(), counts_.begin() + static_cast<std::ptrdiff_t>(chunk), std::size_t(0));
    for (std::size_t at = chunk * stretch; at < item; ++at)
        before += test_(texts_.Text(at)) ? 1 : 0;
    return before;
}

} // namespace iniview
