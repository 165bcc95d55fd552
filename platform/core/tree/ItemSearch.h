#pragma once

#include "core/tree/ItemTexts.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

namespace iniview {

// One search through the items of an outline for those whose text a test accepts, shared by
// several threads: each calls Work(), which takes stretches of items in turn until none is
// left, so the work spreads over whoever calls it and nothing waits for anyone.
//
// Goal::first looks for the first accepted item in an order that starts at a given item and
// goes forward or backward through all items, wrapping around at the end; stretches beyond one
// known to hold a match are skipped, so a near match costs little. Goal::count counts every
// accepted item and keeps the count per stretch, so the rank of any item costs one stretch.
//
// The test is called on several threads at once and must be safe for that.
class ItemSearch
{
public:
    using Test = std::function<bool(std::string_view)>;
    enum class Goal { first, count };
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    // Items per stretch: a few hundred kilobytes of text, well below a millisecond each.
    static constexpr std::size_t stretch = 4096;

    // A search of the `count` items of `texts`, started by `workers` calls of Work(). For
    // Goal::first the order starts at `start` (below `count`, unless `count` is 0).
    ItemSearch(ItemTexts texts, std::size_t count, Test test, Goal goal, std::size_t start,
        bool forward, unsigned workers);

    // Searches until nothing is left or Cancel(); safe on several threads at once. Returns
    // true on exactly one call: the last of the `workers` to end, after which the result is
    // final (or the search cancelled).
    bool Work();
    // Makes every Work() end soon; safe on any thread.
    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    // Once Work() has returned true: for Goal::first the first accepted item in the order, or
    // `none`; for Goal::count the accepted items, and those before `item` (at most `count`),
    // which calls the test on at most one stretch of items.
    std::size_t Found() const;
    std::size_t Count() const;
    std::size_t CountBefore(std::size_t item) const;

private:
    std::size_t itemAt(std::size_t position) const;
    void findIn(std::size_t chunk);
    void countIn(std::size_t chunk);

    const ItemTexts texts_;
    const std::size_t count_;
    const Test test_;
    const Goal goal_;
    const std::size_t start_;
    const bool forward_;
    const std::size_t chunks_;
    std::atomic<std::size_t> next_ { 0 };
    std::atomic<unsigned> working_;
    std::atomic<bool> cancelled_ { false };
    // Goal::first: the position in the order of the first match known so far.
    std::atomic<std::size_t> best_ { none };
    // Goal::count: the accepted items of each stretch; each is written by one thread only.
    std::vector<std::uint32_t> counts_;
};

} // namespace iniview
