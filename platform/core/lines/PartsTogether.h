#pragma once

#include "core/lines/LineTable.h"

#include <atomic>
#include <cstddef>
#include <vector>

namespace iniview {

// The tasks of a table kept in parts: first each part keeps some of its records at its own
// start (the caller's work), then those kept runs are moved down to follow each other, a
// stretch at a time, by the first few threads done with the parts. Parts and stretches are
// each taken in order from a counter, and a stretch waits only for parts and for earlier
// stretches, so all get done on however many threads take part, one included.
//
// A stretch waits for the parts up to its own and for the stretches whose records lie where it
// writes.
class PartsTogether
{
public:
    // The parts begin at records `starts` (ascending, at least one), each ending where the next
    // begins and the last at `end`; their kept runs are to follow each other from record `to`
    // (at most starts[0]), on up to `threads` threads. Raises std::bad_alloc.
    PartsTogether(const std::vector<std::size_t> &starts, std::size_t end, std::size_t to,
        std::size_t threads);

    std::size_t Parts() const { return starts_.size(); }
    // The next part to keep, or Parts() once none is left.
    std::size_t TakePart() { return nextPart_.fetch_add(1); }
    // Part `part` is done: `kept` records at its start make its run.
    void Kept(std::size_t part, std::size_t kept);
    // For a thread with no part left to take: whether it is to move stretches, as the first
    // few threads there are.
    bool JoinMovers() { return joined_.fetch_add(1) < mostMovers; }
    std::size_t Stretches() const { return firstStretch_.back(); }
    // The next stretch to move, or Stretches() once none is left.
    std::size_t TakeStretch() { return nextStretch_.fetch_add(1); }
    // Moves stretch `stretch` within `records`, once what it needs is done.
    void Move(PackedRecord *records, std::size_t stretch);
    // Where the runs end once every part and stretch is done.
    std::size_t End() const;

    // Copying threads beyond these find the memory's bandwidth taken on the machines measured.
    static constexpr std::size_t mostMovers = 4;

private:
    void awaitParts(std::size_t count) const;
    void awaitStretch(std::size_t stretch) const;
    std::size_t lengthOf(std::size_t part) const;
    // Where the run of `part` goes, and how many of its records a stretch moves; both known
    // once the parts before it are done.
    std::size_t placeOf(std::size_t part) const;
    std::size_t stretchOf(std::size_t part) const;
    // The stretches whose records begin before record `at`, the parts up to that record's
    // being done.
    std::size_t stretchesBefore(std::size_t at) const;

    std::vector<std::size_t> starts_;
    std::size_t end_;
    std::size_t to_;
    std::size_t movers_; // the threads that move stretches, at most
    std::vector<std::size_t> firstStretch_; // per part, then the count of all
    std::vector<std::size_t> kept_;
    std::vector<std::atomic<unsigned char>> partDone_;
    std::vector<std::atomic<unsigned>> stretchDone_;
    std::atomic<unsigned> partsThrough_ = 0; // the count of the first parts done
    std::atomic<std::size_t> nextPart_ = 0;
    std::atomic<std::size_t> nextStretch_ = 0;
    std::atomic<std::size_t> joined_ = 0; // threads that asked to move
};

} // namespace iniview
