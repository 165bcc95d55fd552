/*
 * Searches items in stretches that concurrent Work calls claim from the counter next_. findIn
 * lowers best_ to the smallest matching position, while countIn fills its stretch's slot in
 * counts_. done_ counts finished stretches, and the call that finishes the last one, or meets the
 * first failure, publishes the outcome through complete. Found, Count and CountBefore read the
 * results and are meant for after that.
 */
#include "core/tree/ItemSearch.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace iniview {

// chunks_ rounds up, so 5000 items make 2 stretches, the last one short.
ItemSearch::ItemSearch(ItemTexts texts, std::size_t count, MakeTest makeTest, Goal goal,
    std::size_t start, bool forward)
    : texts_(std::move(texts))
    , count_(count)
    , makeTest_(std::move(makeTest))
    , goal_(goal)
    , start_(count == 0 ? 0 : start % count)
    , forward_(forward)
    , chunks_((count + stretch - 1) / stretch)
{
    if (goal_ == Goal::count)
        counts_.assign(chunks_, 0);
}

std::size_t ItemSearch::itemAt(std::size_t position) const
{
    // Adding count_ first keeps the unsigned subtraction from wrapping: with 10 items, start 2 and
    // position 5 going backward, (2 + 10 - 5) % 10 gives item 7.
    return forward_ ? (start_ + position) % count_ : (start_ + count_ - position) % count_;
}

bool ItemSearch::Work(Clock::time_point until)
{
    try {
        // With no stretches nobody would end the last one, so the search completes here at once.
        if (chunks_ == 0)
            return complete();
        const Test test = makeTest_();
        while (!stop_.load(std::memory_order_relaxed)) {
            const std::size_t chunk = next_.fetch_add(1, std::memory_order_relaxed);
            if (chunk >= chunks_)
                break;
            if (goal_ == Goal::count)
                countIn(chunk, test);
            // Stretches are taken in order, so once one before this holds a match, all later
            // ones are of no use.
            else if (chunk * stretch <= best_.load(std::memory_order_relaxed))
                findIn(chunk, test);
            // Whoever ends the last stretch has seen every other's results.
            if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks_)
                return complete();
            // Checked after a stretch, so even a deadline already past lets a call finish one.
            if (Clock::now() >= until)
                break;
        }
        return false;
    } catch (...) {
        // A failed stretch never counts as done, so only this call can complete the search.
        if (failed_.exchange(true))
            return false;
        stop_.store(true, std::memory_order_relaxed);
        return complete(std::current_exception());
    }
}

bool ItemSearch::complete(std::exception_ptr failure)
{
    // Stretches cut short by a cancel or by another's failure count as done, but prove nothing.
    if (Cancelled() || (!failure && failed_.load()))
        return false;
    if (claimed_.exchange(true))
        return false;
    failure_ = std::move(failure);
    // The release store comes after failure_ is set, so a thread that sees Complete() return true
    // also sees failure_.
    complete_.store(true, std::memory_order_release);
    return true;
}

void ItemSearch::findIn(std::size_t chunk, const Test &test)
{
    const std::size_t first = chunk * stretch;
    const std::size_t last = std::min(count_, first + stretch);
    for (std::size_t position = first; position < last; ++position) {
        if ((position & 255) == 0 && stop_.load(std::memory_order_relaxed))
            return;
        if (test(texts_.Text(itemAt(position)), stop_)) {
            std::size_t known = best_.load(std::memory_order_relaxed);
            // A failed exchange reloads known, so best_ only goes down: a match at 5000 replaces
            // 9000, and a later one at 13000 changes nothing.
            while (position < known && !best_.compare_exchange_weak(known, position)) { }
            return;
        }
    }
}

void ItemSearch::countIn(std::size_t chunk, const Test &test)
{
    const std::size_t first = chunk * stretch;
    const std::size_t last = std::min(count_, first + stretch);
    std::uint32_t accepted = 0;
    for (std::size_t item = first; item < last; ++item) {
        if ((item & 255) == 0 && stop_.load(std::memory_order_relaxed))
            return;
        accepted += test(texts_.Text(item), stop_) ? 1 : 0;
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
    // For item 10000 this sums the first 2 stretches, 8192 items, and the loop below tests items
    // 8192 to 9999.
    std::size_t before = std::accumulate(
        counts_.begin(), counts_.begin() + static_cast<std::ptrdiff_t>(chunk), std::size_t(0));
    if (chunk * stretch == item)
        return before;
    const Test test = makeTest_();
    for (std::size_t at = chunk * stretch; at < item; ++at)
        before += test(texts_.Text(at), stop_) ? 1 : 0;
    return before;
}

} // namespace iniview
