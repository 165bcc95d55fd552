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

    std::size_t Size() const { return nodes_.size(); }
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
        const unsigned level = nodes_[item].level & levelMask;
        return level < deep ? level : deepLevel(item);
    }
    // The level in the item's own byte: its level, or `deep` for a level kept apart.
    unsigned ShallowLevel(Item item) const { return nodes_[item].level & levelMask; }
    // The parent, or `none` for a top item.
    Item Parent(Item item) const
    {
        const unsigned up = nodes_[item].parent;
        if (up != 0 && up != far)
            return item - up;
        return up == 0 ? none : farParent(item);
    }
    Item End(Item item) const
    {
        const unsigned down = nodes_[item].end;
        return down != far ? item + down : farEnd(item);
    }
    // Asks for the record of `item` (when there is one) to be read ahead into the cache.
    void Prefetch(Item item) const
    {
        if (item < nodes_.size())
            __builtin_prefetch(&nodes_[item]);
    }
    // A far end is never the item's own end plus one.
    bool HasChildren(Item item) const { return nodes_[item].end > 1; }
    bool Expanded(Item item) const { return nodes_[item].level & expandedFlag; }
    void SetExpanded(Item item, bool expanded)
    {
        std::uint8_t &level = nodes_[item].level;
        level = static_cast<std::uint8_t>((level & levelMask) | (expanded ? expandedFlag : 0u));
    }

    // For a placement, which writes each item on one thread while other threads write others.
    // Places `item` collapsed at `level`, below `parent` (`none` for a top item); its end is
    // left to SetEnd. A level of `deep` or more also goes into the table passed to
    // SetDeepLevels.
    void Place(Item item, Item parent, std::size_t level)
    {
        nodes_[item].parent = parentDistance(item, parent);
        nodes_[item].level = levelByte(level);
    }
    void SetParent(Item item, Item parent) { nodes_[item].parent = parentDistance(item, parent); }
    // Sets the item's end; false when it is far, so that a FarEnd for it must go into the
    // table passed to SetFarEnds.
    bool SetEnd(Item item, Item end)
    {
        nodes_[item].end = distance(item, end);
        return nodes_[item].end != far;
    }
    // Writes the item's level byte alone, collapsed: `level`, or `deep` for one kept apart.
    void SetLevel(Item item, std::size_t level) { nodes_[item].level = levelByte(level); }
    // The levels of the items placed at `deep` or more, in item order.
    void SetDeepLevels(std::vector<std::pair<Item, unsigned>> &&levels) noexcept;
    // The far ends of the items placed, in any order.
    void SetFarEnds(std::vector<FarEnd> &&ends) noexcept;

private:
    static constexpr unsigned far = 0xffff;
    static constexpr unsigned levelMask = 0x7f;
    static constexpr unsigned expandedFlag = 0x80;

    // One item's record, unaligned so that it takes five bytes.
#pragma pack(push, 1)
    struct Node
    {
        std::uint16_t parent; // the distance back, 0 for none
        std::uint16_t end; // the distance on
        std::uint8_t level; // with expandedFlag
    };
#pragma pack(pop)
    static_assert(sizeof(Node) == 5);

    static std::uint16_t distance(Item from, Item to)
    {
        return static_cast<std::uint16_t>(to - from < far ? to - from : far);
    }
    static std::uint16_t parentDistance(Item item, Item parent)
    {
        return parent == none ? 0 : distance(parent, item);
    }
    static std::uint8_t levelByte(std::size_t level)
    {
        return static_cast<std::uint8_t>(level < deep ? level : deep);
    }
    unsigned deepLevel(Item item) const;
    Item farEnd(Item item) const;
    Item farParent(Item item) const;

    // Written whole by a placement, so not cleared before.
    std::vector<Node, RawBlockAllocator<Node>> nodes_;
    std::vector<std::pair<Item, unsigned>> deepLevels_; // in item order
    std::vector<FarEnd> farEnds_; // by level, then item
};

} // namespace iniview
