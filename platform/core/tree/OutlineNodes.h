#pragma once

#include "core/lines/MemoryBlock.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace iniview {

// The outline tree's own record of each item, in five bytes: the distance back to its parent
// and the distance on to its end (one past its last descendant) in 16 bits each, and its
// level with the expanded flag in one byte. What does not fit is kept apart in small sorted
// tables, found by a binary search:
// - a level of `deep` or more, per item;
// - the end of an item with more than 65534 descendants ("far"); items at one level have
//   disjoint subtrees, so at most one such item per 65535 items and level;
// - a parent more than 65534 items back needs no entry of its own: that parent has a far end,
//   and is the last item with a far end on the level above that comes before the child.
// So only a file nesting `deep` levels or more keeps an entry per item (a level apart, and a
// far end for each of those items whose subtree is that large); any other shape of file,
// flat or deep, keeps a few entries per 65535 items and level.
//
// Items are numbered in document order; the parent and end passed for an item must be those
// of a tree in that order (parent < item < end, the parent's subtree holding the item's).
class OutlineNodes
{
public:
    using Item = std::uint32_t;
    static constexpr Item none = std::numeric_limits<Item>::max();
    // At most this many items, so that an end plus a distance stays below `none`.
    static constexpr std::size_t maxItems = 0x7fffffffu;
    // Levels from this one on are kept apart.
    static constexpr unsigned deep = 127;

    // An item whose end is too far for its own record, with its level.
    struct FarEnd
    {
        Item item;
        Item end;
        unsigned level;
    };

    std::size_t Size() const { return levels_.size(); }
    // Removes all items and gives their memory back.
    void Clear();
    // Removes all items, then makes room for `count` items whose records are to be written
    // whole (Place) before anything reads them. Raises EOutOfMemory when the memory is not
    // there, leaving no items.
    void Resize(std::size_t count);
    // Keeps the first `count` items, and the entries kept apart for them.
    void Truncate(std::size_t count);

    unsigned Level(Item item) const
    {
        const unsigned level = levels_[item] & levelMask;
        return level < deep ? level : deepLevel(item);
    }
    // The level in the item's own byte: its level, or `deep` for a level kept apart.
    unsigned ShallowLevel(Item item) const { return levels_[item] & levelMask; }
    // The parent, or `none` for a top item.
    Item Parent(Item item) const
    {
        const unsigned up = parents_[item];
        if (up != 0 && up != far)
            return item - up;
        return up == 0 ? none : farParent(item);
    }
    Item End(Item item) const
    {
        const unsigned down = ends_[item];
        return down != far ? item + down : farEnd(item);
    }
    // A far end is never the item's own end plus one.
    bool HasChildren(Item item) const { return ends_[item] > 1; }
    bool Expanded(Item item) const { return levels_[item] & expandedFlag; }
    void SetExpanded(Item item, bool expanded)
    {
        levels_[item] = static_cast<std::uint8_t>(
            (levels_[item] & levelMask) | (expanded ? expandedFlag : 0u));
    }

    // For a placement, which writes each item on one thread while other threads write others.
    // Places `item` collapsed at `level`, below `parent` (`none` for a top item), ending at
    // item + 1. A level of `deep` or more also goes into the table passed to SetDeepLevels.
    void Place(Item item, Item parent, std::size_t level)
    {
        SetParent(item, parent);
        ends_[item] = 1;
        SetLevel(item, level);
    }
    void SetParent(Item item, Item parent)
    {
        parents_[item] = parent == none ? 0 : distance(parent, item);
    }
    // Sets the item's end; false when it is far, so that a FarEnd for it must go into the
    // table passed to SetFarEnds.
    bool SetEnd(Item item, Item end)
    {
        ends_[item] = distance(item, end);
        return ends_[item] != far;
    }
    // Writes the item's level byte alone, collapsed: `level`, or `deep` for one kept apart.
    void SetLevel(Item item, std::size_t level)
    {
        levels_[item] = static_cast<std::uint8_t>(level < deep ? level : deep);
    }
    // The levels of the items placed at `deep` or more, in item order.
    void SetDeepLevels(std::vector<std::pair<Item, unsigned>> &&levels) noexcept;
    // The far ends of the items placed, in any order.
    void SetFarEnds(std::vector<FarEnd> &&ends) noexcept;

private:
    static constexpr unsigned far = 0xffff;
    static constexpr unsigned levelMask = 0x7f;
    static constexpr unsigned expandedFlag = 0x80;

    static std::uint16_t distance(Item from, Item to)
    {
        return static_cast<std::uint16_t>(to - from < far ? to - from : far);
    }
    unsigned deepLevel(Item item) const;
    Item farEnd(Item item) const;
    Item farParent(Item item) const;

    // Written whole by a placement, so not cleared before.
    std::vector<std::uint16_t, RawBlockAllocator<std::uint16_t>> parents_; // 0: none
    std::vector<std::uint16_t, RawBlockAllocator<std::uint16_t>> ends_;
    std::vector<std::uint8_t, RawBlockAllocator<std::uint8_t>> levels_; // with expandedFlag
    std::vector<std::pair<Item, unsigned>> deepLevels_; // in item order
    std::vector<FarEnd> farEnds_; // by level, then item
};

} // namespace iniview
