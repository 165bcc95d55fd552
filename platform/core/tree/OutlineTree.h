#pragma once

#include "core/lines/MemoryBlock.h"
#include "core/lines/TStringList.h"
#include "core/tree/ItemTexts.h"
#include "core/tree/OutlineNodes.h"
#include "core/tree/OutlineTreeObserver.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace iniview {

// The items of an outline control, without any user interface: an ordered tree below an
// invisible root, built from lines by their leading blanks, with an expanded flag per item
// and the list of visible rows.
//
// Items are numbered in document order (each item before its children), which is also the
// order in which they are placed, so an item's descendants are exactly the items after it up
// to End(item). Item i is line i of the list it was built from: the tree shares that list's
// text and line records rather than copying them, and adds about five bytes per item (its
// parent, its end, and its level with the expanded flag, packed as OutlineNodes tells). Rows
// are the visible items in document order.
//
// Invariant: a collapsed item has no expanded descendant, so expanding an item shows exactly
// its children, and collapsing it hides exactly the rows after its own up to End(item).
//
// Observers are told of every change of the rows (OutlineTreeObserver), after the tree has
// made it whole; a failure raised by an observer leaves the tree changed and goes on to the
// caller, and the observers after it are not told.
class OutlineTree
{
public:
    using Item = OutlineNodes::Item;
    static constexpr Item none = OutlineNodes::none;
    static constexpr std::size_t noRow = std::numeric_limits<std::size_t>::max();

    // `observer` is told of the changes from now on, until RemoveObserver; it must outlive that.
    // Observing changes nothing of the tree, so a reader of a const tree may observe it.
    void AddObserver(OutlineTreeObserver *observer) const;
    void RemoveObserver(OutlineTreeObserver *observer) const;
    // Expires when this tree is destroyed, so that an observer that may outlive it (one that Qt
    // deletes after the tree's owner has gone) knows not to remove itself.
    std::weak_ptr<const void> Lifetime() const { return lifetime_.token; }

    // Removes all items. Never fails, unless an observer raises.
    void Clear();

    // Removes all items, then places each line of `lines` in list order: a line with t leading
    // blanks (spaces and tabs), after a last item at level a (0 when empty), becomes a collapsed
    // item at level min(t, a) + 1, the new last child of the last item's ancestor at level
    // min(t, a), with the blanks cut off its text. A line with t > a + 1 raises EOutlineError
    // "File load error"; the items placed before it stay and the rest are not added. Keeps a
    // share of the list's text and records, not a reference to the list. A long list is
    // placed in parts by `threads` threads at once (0: as the list's length and the CPUs this
    // process may use suit; 1: in turn), with the same result.
    void Assign(const TStringList &lines, std::size_t threads = 0);

    std::size_t ItemCount() const { return nodes_.Size(); }
    // 1 for a top item, the parent's level plus 1 otherwise.
    unsigned Level(Item item) const { return nodes_.Level(item); }
    // The item's line without its leading blanks.
    std::string_view Text(Item item) const { return texts_.Text(item); }
    // The items' texts, to be read on another thread.
    const ItemTexts &Texts() const { return texts_; }
    // The parent item, or `none` for a top item.
    Item Parent(Item item) const { return nodes_.Parent(item); }
    // One past the last descendant of `item`.
    Item End(Item item) const { return nodes_.End(item); }
    bool HasChildren(Item item) const { return nodes_.HasChildren(item); }
    // The first child, or `none`.
    Item FirstChild(Item item) const { return HasChildren(item) ? item + 1 : none; }
    // The next item with the same parent, or `none`.
    Item NextSibling(Item item) const;
    bool Expanded(Item item) const { return nodes_.Expanded(item); }

    // Expands `item`, showing its children collapsed; an invisible item is revealed first.
    // Does nothing to an item without children or already expanded.
    void Expand(Item item);
    // Makes `item` visible: expands its collapsed ancestors, from the top down.
    void Reveal(Item item);
    // Collapses `item` and all its descendants. Does nothing to a collapsed item.
    void Collapse(Item item);
    // Expands `item` and every descendant that has children.
    void ExpandAll(Item item);
    // Expands exactly `items` and collapses every other item, in one pass over the rows shown
    // before and one over those shown after, and tells observers TreeReset. `items` is in
    // document order, and holds the parent of each of them that is not a top item; items
    // without children are passed over.
    void ExpandExactly(const std::vector<Item> &items);

    std::size_t RowCount() const { return rows_.size(); }
    Item ItemAtRow(std::size_t row) const { return rows_[row]; }
    // The row showing `item`, or `noRow` when it is hidden; logarithmic in the row count.
    std::size_t RowOf(Item item) const;
    // The first row showing `item` or an item after it, RowCount() when there is none; so the
    // visible descendants of a visible `item` are the rows after its own up to
    // FirstRowFrom(End(item)). Logarithmic in the row count.
    std::size_t FirstRowFrom(Item item) const;

private:
    void setExpanded(Item item, bool expanded) { nodes_.SetExpanded(item, expanded); }
    void showTopItems();
    template<typename Tell> void tell(Tell tell);

    ItemTexts texts_;
    OutlineNodes nodes_;
    std::vector<Item, BlockAllocator<Item>> rows_;
    // Observers belong to one tree: a copy of the tree starts without any, and assigning a tree
    // keeps those of the one assigned to.
    struct Observers : std::vector<OutlineTreeObserver *>
    {
        Observers() = default;
        Observers(const Observers &)
            : std::vector<OutlineTreeObserver *>()
        { }
        Observers &operator=(const Observers &) { return *this; }
    };
    mutable Observers observers_;
    // Belongs to one tree as its observers do.
    struct Token
    {
        std::shared_ptr<const void> token = std::make_shared<char>(0);
        Token() = default;
        Token(const Token &)
            : token(std::make_shared<char>(0))
        { }
        Token &operator=(const Token &) { return *this; }
    };
    Token lifetime_;
};

} // namespace iniview
