#pragma once

#include "core/tree/ItemTexts.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

namespace iniview {

// One search through the items of an outline for those whose text a test accepts, shared by
// whoever works on it: each call of Work() takes stretches of items in turn until none is
// left, so the work spreads over the threads that call it and nothing waits for anyone.
//
// Goal::first looks for the first accepted item in an order that starts at a given item and
// goes forward or backward through all items, wrapping around at the end; stretches beyond one
// known to hold a match are skipped, so a near match costs little. Goal::count counts every
// accepted item and keeps the count per stretch, so the rank of any item costs one stretch.
class ItemSearch
{
public:
    using Clock = std::chrono::steady_clock;
    // Whether the text of an item is accepted. `stop` turns true once the search is cancelled
    // or has failed; a test of a long text may then give up, as its answer no longer counts.
    using Test = std::function<bool(std::string_view text, const std::atomic<bool> &stop)>;
    // Makes the test for one call of Work(), on the thread that calls it, so that a test may
    // keep scratch space of its own. It and its tests may throw; the search then fails.
    using MakeTest = std::function<Test()>;
    // For a test that accepts no empty text, where it can tell that cheaply: the first place
    // from `from` on in `bytes` where a text the test accepts may begin, bytes.size() when there
    // is none; every accepted text that lies within `bytes` holds such a place. Items whose
    // texts follow one another in their buffer are then screened as one range, and only those
    // holding such a place are tested. Must not throw.
    using Screen = std::function<std::size_t(std::string_view bytes, std::size_t from)>;
    enum class Goal { first, count };
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    // Items per stretch: a few hundred kilobytes of text, well below a millisecond each.
    static constexpr std::size_t stretch = 4096;

    // A search of the `count` items of `texts`. For Goal::first the order starts at `start`
    // (below `count`, unless `count` is 0). `screen` may be empty.
    ItemSearch(ItemTexts texts, std::size_t count, MakeTest makeTest, Goal goal, std::size_t start,
        bool forward, Screen screen = {});

    // Takes stretches until none is left, the search is cancelled or has failed, or `until`
    // has passed (checked between stretches); safe on several threads at once. Returns true on
    // exactly one call of a search that is not cancelled: the one after which the result is
    // final, or which met the search's failure. Never throws.
    bool Work(Clock::time_point until = Clock::time_point::max());
    // Makes every Work() end soon; safe on any thread. A cancelled search never completes.
    void Cancel()
    {
        cancelled_.store(true, std::memory_order_relaxed);
        stop_.store(true, std::memory_order_relaxed);
    }
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    // Whether nothing is left for Work() to do: every stretch taken, the search given up, or
    // (for a search of no items) completed.
    bool Exhausted() const
    {
        return stop_.load(std::memory_order_relaxed) || Complete()
            || (chunks_ > 0 && next_.load(std::memory_order_relaxed) >= chunks_);
    }
    // Whether a call of Work() has returned true.
    bool Complete() const { return complete_.load(std::memory_order_acquire); }

    // Once complete: what made the search fail (the first failure of a test), or null.
    std::exception_ptr Failure() const { return failure_; }
    // Once complete and not failed: for Goal::first the first accepted item in the order, or
    // `none`; for Goal::count the accepted items, and those before `item` (at most `count`),
    // which tests at most one stretch of items, on the calling thread (and may throw).
    std::size_t Found() const;
    std::size_t Count() const;
    std::size_t CountBefore(std::size_t item) const;

private:
    std::size_t itemAt(std::size_t position) const;
    // Calls `accepted(item)` for the items of [from, to) that `test` accepts, in item order,
    // until it returns false. Returns false when the search stopped meanwhile.
    template<typename Accepted>
    bool eachAccepted(std::size_t from, std::size_t to, const Test &test, Accepted accepted) const;
    // The first item of [from, to) that `test` accepts (the last one, `last`), or `none`; `none`
    // too when the search stopped meanwhile.
    std::size_t acceptedIn(std::size_t from, std::size_t to, bool last, const Test &test) const;
    void findIn(std::size_t chunk, const Test &test);
    void countIn(std::size_t chunk, const Test &test);
    // Claims completion for the calling Work(), with `failure` when it met one.
    bool complete(std::exception_ptr failure = nullptr);

    const ItemTexts texts_;
    const std::size_t count_;
    const MakeTest makeTest_;
    const Goal goal_;
    const std::size_t start_;
    const bool forward_;
    const Screen screen_;
    const std::size_t chunks_;
    std::atomic<std::size_t> next_ { 0 };
    // Stretches whose work is over, done or skipped.
    std::atomic<std::size_t> done_ { 0 };
    // Set on Cancel() and on a failure: what the tests are given as `stop`.
    std::atomic<bool> stop_ { false };
    std::atomic<bool> cancelled_ { false };
    std::atomic<bool> failed_ { false };
    std::atomic<bool> claimed_ { false };
    std::atomic<bool> complete_ { false };
    std::exception_ptr failure_; // written once, by the thread that set failed_
    // Goal::first: the position in the order of the first match known so far.
    std::atomic<std::size_t> best_ { none };
    // Goal::count: the accepted items of each stretch; each is written by one thread only.
    std::vector<std::uint32_t> counts_;
};

} // namespace iniview
