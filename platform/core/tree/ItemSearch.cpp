#include "core/tree/ItemSearch.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace iniview {

ItemSearch::ItemSearch(ItemTexts texts, std::size_t count, MakeTest makeTest, Goal goal,
    std::size_t start, bool forward, Screen screen)
    : texts_(std::move(texts))
    , count_(count)
    , makeTest_(std::move(makeTest))
    , goal_(goal)
    , start_(count == 0 ? 0 : start % count)
    , forward_(forward)
    , screen_(std::move(screen))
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

template<typename Accepted>
bool ItemSearch::eachAccepted(
    std::size_t from, std::size_t to, const Test &test, Accepted accepted) const
{
    if (!screen_) {
        for (std::size_t item = from; item < to; ++item) {
            if (((item - from) & 255) == 0 && stop_.load(std::memory_order_relaxed))
                return false;
            if (test(texts_.Text(item), stop_) && !accepted(item))
                return true;
        }
        return true;
    }
    for (std::size_t item = from; item < to;) {
        if (stop_.load(std::memory_order_relaxed))
            return false;
        // The longest run of texts from `item` on that follow one another in their buffer (as
        // the lines of a file do), screened as one range of bytes, gaps included.
        const std::string_view head = texts_.Text(item);
        const char *const begin = head.data();
        const char *end = begin + head.size();
        std::size_t past = item + 1;
        for (; past < to; ++past) {
            const std::string_view next = texts_.Text(past);
            if (next.data() < end)
                break;
            end = next.data() + next.size();
        }
        const std::string_view bytes(begin, static_cast<std::size_t>(end - begin));
        for (std::size_t at = screen_(bytes, 0); at < bytes.size(); at = screen_(bytes, at)) {
            const char *const place = begin + at;
            // The text holding the place, or the first after it; one there is, as the run's
            // last text ends past the place.
            std::string_view text = texts_.Text(item);
            while (text.data() + text.size() <= place)
                text = texts_.Text(++item);
            at = static_cast<std::size_t>(text.data() - begin);
            if (text.data() > place)
                continue; // between two texts
            if (test(text, stop_) && !accepted(item))
                return true;
            if (stop_.load(std::memory_order_relaxed))
                return false;
            // The whole text is tested: the next place to look at is past it.
            at += text.size();
            ++item;
        }
        item = past;
    }
    return true;
}

std::size_t ItemSearch::acceptedIn(
    std::size_t from, std::size_t to, bool last, const Test &test) const
{
    if (last && !screen_) {
        // From the end, so that the first accepted is the one wanted.
        for (std::size_t item = to; item-- > from;) {
            if (((to - 1 - item) & 255) == 0 && stop_.load(std::memory_order_relaxed))
                return none;
            if (test(texts_.Text(item), stop_))
                return item;
        }
        return none;
    }
    std::size_t found = none;
    const bool whole = eachAccepted(from, to, test, [&](std::size_t item) {
        found = item;
        return last;
    });
    return whole ? found : none;
}

void ItemSearch::findIn(std::size_t chunk, const Test &test)
{
    const std::size_t first = chunk * stretch;
    const std::size_t last = std::min(count_, first + stretch);
    // The stretch's places in the order are one run of items, or two where the order wraps
    // around; backward, a run is taken from its highest item down.
    for (std::size_t position = first; position < last;) {
        const std::size_t item = itemAt(position);
        const std::size_t run = std::min(last - position, forward_ ? count_ - item : item + 1);
        const std::size_t found = forward_ ? acceptedIn(item, item + run, false, test)
                                           : acceptedIn(item + 1 - run, item + 1, true, test);
        if (found != none) {
            const std::size_t at = position + (forward_ ? found - item : item - found);
            std::size_t known = best_.load(std::memory_order_relaxed);
            while (at < known && !best_.compare_exchange_weak(known, at)) { }
            return;
        }
        if (stop_.load(std::memory_order_relaxed))
            return;
        position += run;
    }
}

void ItemSearch::countIn(std::size_t chunk, const Test &test)
{
    const std::size_t first = chunk * stretch;
    const std::size_t last = std::min(count_, first + stretch);
    std::uint32_t accepted = 0;
    if (eachAccepted(first, last, test, [&accepted](std::size_t) { return ++accepted, true; }))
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
    if (chunk * stretch == item)
        return before;
    const Test test = makeTest_();
    eachAccepted(chunk * stretch, item, test, [&before](std::size_t) { return ++before, true; });
    return before;
}

} // namespace iniview
