#include "core/tree/OutlineTree.h"

#include "core/failures/EOutOfMemory.h"
#include "core/failures/EOutlineError.h"
#include "core/tree/OutlinePlacement.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace iniview {

void OutlineTree::AddObserver(OutlineTreeObserver *observer) const
{
    observers_.push_back(observer);
}

void OutlineTree::RemoveObserver(OutlineTreeObserver *observer) const
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

template<typename Tell> void OutlineTree::tell(Tell tell)
{
    for (std::size_t at = 0; at < observers_.size(); ++at)
        tell(*observers_[at]);
}

void OutlineTree::Clear()
{
    const bool hadItems = ItemCount() != 0;
    rows_.clear();
    rows_.shrink_to_fit();
    nodes_.Clear();
    texts_ = ItemTexts();
    if (hadItems)
        tell([](OutlineTreeObserver &observer) { observer.TreeReset(); });
}

OutlineTree::Item OutlineTree::NextSibling(Item item) const
{
    // The item after the subtree is at the item's level or above: a sibling exactly when at
    // the same level, as nothing between them is above the parent. Needs no parent, whose
    // distance may not fit its own record.
    const Item next = End(item);
    return next < ItemCount() && Level(next) == Level(item) ? next : none;
}

void OutlineTree::Assign(const TStringList &lines, std::size_t threads)
{
    Clear();
    const std::size_t count = lines.Count();
    if (count == 0)
        return;
    if (count > OutlineNodes::maxItems)
        throw EOutOfMemory();
    nodes_.Resize(count);
    texts_ = ItemTexts(lines.SharedText(), lines.SharedLines());
    // The items before `placed` stay, whole, with the rows of a fresh assignment.
    auto keep = [&](std::size_t placed) {
        nodes_.Truncate(placed);
        showTopItems();
        tell([](OutlineTreeObserver &observer) { observer.TreeReset(); });
    };

    OutlinePlacement placement(lines, nodes_);
    std::size_t placed = 0;
    try {
        placed = placement.Place(threads == 0 ? OutlinePlacement::ThreadsFor(count) : threads);
    } catch (...) {
        keep(placement.Placed());
        throw;
    }
    keep(placed);
    if (placed < count)
        throw EOutlineError("File load error");
}

void OutlineTree::showTopItems()
{
    rows_.clear();
    for (Item item = 0; item < ItemCount(); item = End(item))
        rows_.push_back(item);
}

std::size_t OutlineTree::RowOf(Item item) const
{
    const auto found = std::lower_bound(rows_.begin(), rows_.end(), item);
    return found != rows_.end() && *found == item ? static_cast<std::size_t>(found - rows_.begin())
                                                  : noRow;
}

std::size_t OutlineTree::FirstRowFrom(Item item) const
{
    return static_cast<std::size_t>(
        std::lower_bound(rows_.begin(), rows_.end(), item) - rows_.begin());
}

void OutlineTree::Reveal(Item item)
{
    std::vector<Item> closed;
    for (Item up = Parent(item); up != none; up = Parent(up)) {
        if (!Expanded(up))
            closed.push_back(up);
    }
    // From the top down, so that each is shown by the time it is expanded.
    for (auto up = closed.rbegin(); up != closed.rend(); ++up)
        Expand(*up);
}

void OutlineTree::Expand(Item item)
{
    if (Expanded(item) || !HasChildren(item))
        return;
    if (RowOf(item) == noRow)
        Reveal(item);
    const std::size_t row = RowOf(item);
    // The item's own end once: a large item's end is looked up in a table (OutlineNodes).
    const Item end = End(item);
    std::vector<Item> children;
    for (Item child = item + 1; child < end; child = End(child)) {
        // Each child's record tells where the next one is: the records a few children on are
        // asked for ahead, as the walk would otherwise wait for each in turn.
        nodes_.Prefetch(child + 256);
        children.push_back(child);
    }
    rows_.insert(
        rows_.begin() + static_cast<std::ptrdiff_t>(row + 1), children.begin(), children.end());
    setExpanded(item, true);
    tell([&](OutlineTreeObserver &observer) {
        observer.RowsShown(row + 1, row + 1 + children.size());
        observer.ExpandedChanged(item);
    });
}

void OutlineTree::Collapse(Item item)
{
    if (!Expanded(item))
        return;
    const std::size_t row = RowOf(item);
    const std::size_t last = FirstRowFrom(End(item));
    tell([&](OutlineTreeObserver &observer) { observer.RowsHiding(row + 1, last); });
    const auto first = rows_.begin() + static_cast<std::ptrdiff_t>(row + 1);
    const auto end = rows_.begin() + static_cast<std::ptrdiff_t>(last);
    // Only visible descendants can be expanded, so these are all the flags to clear.
    for (auto shown = first; shown != end; ++shown)
        setExpanded(*shown, false);
    rows_.erase(first, end);
    setExpanded(item, false);
    tell([&](OutlineTreeObserver &observer) { observer.ExpandedChanged(item); });
}

void OutlineTree::ExpandAll(Item item)
{
    if (!HasChildren(item))
        return;
    if (!Expanded(item))
        Expand(item);
    const std::size_t row = RowOf(item);
    const Item end = End(item);
    const std::size_t last = FirstRowFrom(end);
    const std::size_t shown = last - row - 1;
    const std::size_t all = end - item - 1;
    // Room first, so that once rows start to go nothing can fail.
    rows_.reserve(rows_.size() - shown + all);
    // Every descendant becomes visible: the visible ones make way for the whole range.
    tell([&](OutlineTreeObserver &observer) { observer.RowsHiding(row + 1, last); });
    const auto first = rows_.begin() + static_cast<std::ptrdiff_t>(row + 1);
    const auto at = rows_.erase(first, first + static_cast<std::ptrdiff_t>(shown));
    const auto place = rows_.insert(at, all, 0);
    std::iota(place, place + static_cast<std::ptrdiff_t>(all), item + 1);
    for (Item descendant = item + 1; descendant < end; ++descendant) {
        if (HasChildren(descendant))
            setExpanded(descendant, true);
    }
    tell([&](OutlineTreeObserver &observer) {
        observer.RowsShown(row + 1, row + 1 + all);
        for (Item descendant = item + 1; descendant < end; ++descendant) {
            if (HasChildren(descendant))
                observer.ExpandedChanged(descendant);
        }
    });
}

void OutlineTree::ExpandExactly(const std::vector<Item> &items)
{
    const auto count = static_cast<Item>(ItemCount());
    // Every expanded item is shown (a collapsed one has no expanded descendant), so clearing
    // the rows' flags collapses them all, at the cost of what is shown rather than of the tree.
    for (const Item shown : rows_)
        setExpanded(shown, false);
    // Shown items in document order: each expanded one's children follow it, a collapsed
    // one's descendants are passed over. Only a shown item is expanded, so a collapsed item
    // never has an expanded descendant, whatever `items` holds.
    rows_.clear();
    auto wanted = items.begin();
    for (Item item = 0; item < count;) {
        rows_.push_back(item);
        while (wanted != items.end() && *wanted < item)
            ++wanted;
        const bool expand = wanted != items.end() && *wanted == item && HasChildren(item);
        setExpanded(item, expand);
        item = expand ? item + 1 : End(item);
    }
    tell([](OutlineTreeObserver &observer) { observer.TreeReset(); });
}

} // namespace iniview
