#pragma once

#include "core/lines/PackedRecord.h"
#include "core/tree/OutlineNodes.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

class TStringList;

namespace iniview {

class LineTable;

// How OutlineTree::Assign places lines: writes each item's node (its parent, its end and its
// level, collapsed) from the lines' records alone, as the placement rule gives them: the
// line at index i with b leading blanks, after a last item at level a, gets level
// min(b, a) + 1, so its parent is the last item before it a level up, and its end the first
// item after it at its level or above. Each way of placing returns how many items it placed:
// all, or those before the first line with b > a + 1; their nodes, with the levels and ends
// kept apart, are those of a tree holding only them. The nodes must have room for every line.
class OutlinePlacement
{
public:
    using Item = OutlineNodes::Item;

    OutlinePlacement(const TStringList &lines, OutlineNodes &nodes);

    // How many threads place `count` lines when the caller leaves it open: one below a
    // length and a number of usable CPUs from which parts pay (measured, see bench/README.md).
    static std::size_t ThreadsFor(std::size_t count);
    // Places the lines on `threads` threads (see InParts), or in turn where that is 1 or the
    // parts could not get their memory. Raises what InTurn raises.
    std::size_t Place(std::size_t threads);

    // By this thread alone, in one pass. After a failure, Placed() tells how many items it had
    // placed, whole.
    std::size_t InTurn();
    std::size_t Placed() const { return placed_; }
    // In `threads` parts at once: each part is placed on its own, as if the level before it
    // were unbounded, which gives the levels of the level before whenever its first line's b
    // is at most that level, since a level follows from the one before by min(b, a) + 1; the
    // parts where it is not are placed again once the levels before them are known. Last the
    // parents and ends that reach across parts are joined in order. Nothing when a part could
    // not get the memory it needed; InTurn does all then.
    std::optional<std::size_t> InParts(std::size_t threads);

private:
    static constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max() / 2;

    // An item and its level.
    using Step = std::pair<Item, std::size_t>;
    struct Part
    {
        std::size_t from = 0;
        std::size_t to = 0;
        std::size_t least = unbounded; // the least level a part can leave after it
        std::size_t depth = 0; // the level of the last item before the part
        std::size_t failed = 0; // the first line that does not fit, or `to`
        std::vector<Item> firsts; // items whose parents lie before the part, in order
        std::vector<Step> open; // items whose ends lie after the part: its last item's path
        std::vector<std::pair<Item, unsigned>> deep;
        std::vector<OutlineNodes::FarEnd> far; // of the items closed within the part
        bool again = false; // placed once more, from the level before it
        bool outOfMemory = false;
    };

    std::size_t blanks(std::size_t index) const;
    // The rare case of blanks, where they are counted, kept apart so that blanks itself is
    // inlined in each loop.
    [[gnu::noinline]] std::size_t sideBlanks(PackedRecord stored) const;
    void place(Part &part);
    // The level of an item that `part` has placed.
    std::size_t levelIn(const Part &part, Item item) const;

    const LineTable *records_;
    const PackedRecord *stored_;
    const char *text_;
    std::size_t count_;
    OutlineNodes &nodes_;
    std::size_t placed_ = 0;
};

} // namespace iniview
