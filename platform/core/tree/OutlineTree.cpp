#include "core/tree/OutlineTree.h"

#include "core/failures/EOutOfMemory.h"
#include "core/failures/EOutlineError.h"
#include "core/lines/MemoryBlock.h"

#include <algorithm>
#include <numeric>

namespace iniview {

void OutlineTree::Clear()
{
    rows_.clear();
    rows_.shrink_to_fit();
    items_.clear();
    items_.shrink_to_fit();
    levels_.clear();
    levels_.shrink_to_fit();
    deepLevels_.clear();
    deepLevels_.shrink_to_fit();
    texts_ = ItemTexts();
}

unsigned OutlineTree::deepLevel(Item item) const
{
    const auto found = std::lower_bound(deepLevels_.begin(), deepLevels_.end(), item,
        [](const std::pair<Item, unsigned> &entry, Item key) { return entry.first < key; });
    return found->second;
}

OutlineTree::Item OutlineTree::NextSibling(Item item) const
{
    const Item parent = items_[item].parent;
    const Item limit = parent == none ? static_cast<Item>(items_.size()) : End(parent);
    const Item next = End(item);
    return next < limit ? next : none;
}

void OutlineTree::setExpanded(Item item, bool expanded)
{
    if (expanded)
        items_[item].end |= expandedFlag;
    else
        items_[item].end &= endMask;
}

void OutlineTree::Assign(const TStringList &lines)
{
    Clear();
    const std::size_t count = lines.Count();
    if (count == 0)
        return;
    if (count > endMask)
        throw EOutOfMemory();
    texts_ = ItemTexts(lines.SharedText(), lines.SharedLines());
    items_.resize(count);
    levels_.resize(count);
    // Only the lines' records are read (their bytes are long out of the cache), and everything
    // is reached through pointers held here: a level written as a byte could otherwise be the
    // bytes of any object, and every table would be looked up again after each one.
    const LineRecord *const records = &(*lines.SharedLines())[0];
    const char *const text = lines.SharedText()->Data();
    Node *const nodes = items_.data();
    std::uint8_t *const levels = levels_.data();

    // path[l] is the item at level l + 1 on the way from the root down to the last item, for
    // the first `depth` levels.
    std::vector<Item> path(16);
    std::size_t depth = 0;
    // Every item placed gets its end here, once the first item after its descendants is known.
    auto closeDownTo = [&](std::size_t level, Item end) {
        while (depth > level)
            nodes[path[--depth]].end = end;
    };
    // The items before `placed` stay, whole, with the rows of a fresh assignment.
    auto keep = [&](std::size_t placed) {
        items_.resize(placed);
        levels_.resize(placed);
        closeDownTo(0, static_cast<Item>(placed));
        showTopItems();
    };

    std::size_t index = 0;
    try {
        for (; index < count; ++index) {
            const std::size_t blanks = records[index].LeadingBlanks(text);
            if (blanks > depth + 1)
                break;
            const std::size_t level = std::min(blanks, depth);
            const auto item = static_cast<Item>(index);
            closeDownTo(level, item);
            nodes[item] = Node { level == 0 ? none : path[level - 1], item + 1 };
            // Fewer items than endMask, so the level (at most the item count) fits.
            const auto itemLevel = static_cast<unsigned>(level + 1);
            if (itemLevel >= deep)
                deepLevels_.emplace_back(item, itemLevel);
            levels[item] = static_cast<std::uint8_t>(std::min(itemLevel, deep));
            if (depth == path.size())
                path.resize(depth * 2);
            path[depth++] = item;
        }
    } catch (...) {
        keep(index); // not enough memory for a deeper path or a deep level
        throw;
    }
    keep(index);
    if (index < count)
        throw EOutlineError("File load error");
}

void OutlineTree::showTopItems()
{
    rows_.clear();
    for (Item item = 0; item < items_.size(); item = End(item))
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

void OutlineTree::Expand(Item item)
{
    if (Expanded(item) || !HasChildren(item))
        return;
    if (RowOf(item) == noRow) {
        // Hidden: open its collapsed ancestors from the top down, each of them visible by then.
        std::vector<Item> closed;
        for (Item up = items_[item].parent; up != none; up = items_[up].parent) {
            if (!Expanded(up))
                closed.push_back(up);
        }
        for (auto up = closed.rbegin(); up != closed.rend(); ++up)
            Expand(*up);
    }
    const std::size_t row = RowOf(item);
    std::vector<Item> children;
    for (Item child = item + 1; child < End(item); child = End(child))
        children.push_back(child);
    rows_.insert(
        rows_.begin() + static_cast<std::ptrdiff_t>(row + 1), children.begin(), children.end());
    setExpanded(item, true);
}

void OutlineTree::Collapse(Item item)
{
    if (!Expanded(item))
        return;
    const std::size_t row = RowOf(item);
    const auto first = rows_.begin() + static_cast<std::ptrdiff_t>(row + 1);
    const auto last = std::lower_bound(first, rows_.end(), End(item));
    // Only visible descendants can be expanded, so these are all the flags to clear.
    for (auto shown = first; shown != last; ++shown)
        setExpanded(*shown, false);
    rows_.erase(first, last);
    setExpanded(item, false);
}

void OutlineTree::ExpandAll(Item item)
{
    if (!HasChildren(item))
        return;
    if (!Expanded(item))
        Expand(item);
    const std::size_t row = RowOf(item);
    const Item end = End(item);
    const auto first = rows_.begin() + static_cast<std::ptrdiff_t>(row + 1);
    const auto last = std::lower_bound(first, rows_.end(), end);
    // Every descendant becomes visible: replace the visible ones with the whole range.
    const std::size_t all = end - item - 1;
    const auto at = rows_.erase(first, last);
    const auto place = rows_.insert(at, all, 0);
    std::iota(place, place + static_cast<std::ptrdiff_t>(all), item + 1);
    for (Item descendant = item + 1; descendant < end; ++descendant) {
        if (HasChildren(descendant))
            setExpanded(descendant, true);
    }
}

} // namespace iniview
