#pragma once

#include "core/lines/LineTable.h"

#include <atomic>
#include <cstddef>
#include <vector>

namespace iniview {

// The tasks of a table kept in parts: first each part keeps some of its records at its own
// start (the caller's work), then those kept runs are moved down to follow each other, a
// stretch at a time, on the same threads. Tasks are taken in order from one counter, and a task
// waits only for earlier ones, so all get done on however many threads take them, one
// included.
//
// A stretch waits for the parts up to its own and for the stretches whose records lie where it
// writes.
class PartsTogether
{
public:
    // The parts begin at records `starts` (ascending, at least one), each ending where the next
    // begins and the last at `end`; their kept runs are to follow each other from record `to`
    // (at most starts[0]). Raises std::bad_alloc.
    PartsTogether(const std::vector<std::size_t> &starts, std::size_t end, std::size_t to);

    // The next task to do: a part below Parts(), a stretch to move below Tasks(), or Tasks()
    // once none is left.
    std::size_t Take() { return next_.fetch_add(1); }
    std::size_t Parts() const { return starts_.size(); }
    std::size_t Tasks() const { return Parts() + stretches_; }
    // Part `part` is done: `kept` records at its start make its run.
    void Kept(std::size_t part, std::size_t kept);
    // Moves the stretch of task `task` (from Parts() on) within `records`, once what it needs
    // is done.
    void Move(LineRecord *records, std::size_t task);
    // Where the runs end once every task is done.
    std::size_t End() const;

private:
    void awaitParts(std::size_t count) const;
    void awaitStretch(std::size_t stretch) const;
    // The stretches whose records begin before record `at`.
    std::size_t stretchesBefore(std::size_t at) const;

    std::vector<std::size_t> starts_;
    std::size_t end_;
    std::size_t to_;
    std::size_t stretch_; // records a stretch moves at the most
    std::vector<std::size_t> firstStretch_; // per part, then the count of all
    std::size_t stretches_;
    std::vector<std::size_t> kept_;
    std::vector<std::atomic<unsigned char>> partDone_;
    std::vector<std::atomic<unsigned>> stretchDone_;
    std::atomic<unsigned> partsThrough_ = 0; // the count of the first parts done
    std::atomic<std::size_t> next_ = 0;
};

} // namespace iniview
