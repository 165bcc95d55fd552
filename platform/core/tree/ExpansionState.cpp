#include "core/tree/ExpansionState.h"

#include <algorithm>
#include <functional>
#include <ranges>
#include <string_view>

namespace iniview {

namespace {

using Item = OutlineTree::Item;

// The hash of the path of an item with `text` below an item whose path hashes to `parent`.
std::uint64_t pathHash(std::uint64_t parent, std::string_view text)
{
    const std::uint64_t own = std::hash<std::string_view>()(text);
    // Mixed so that the same text under other parents, or in another order, differs.
    return (parent ^ own) * 0x9E3779B97F4A7C15ull + (parent >> 29);
}

} // namespace

ExpansionState ExpansionState::Of(const OutlineTree &tree, Item current)
{
    ExpansionState state;
    // A collapsed item has no expanded descendant, so every expanded item is shown, after its
    // parent: the rows hold them all, and the nearest expanded item enclosing a row is its
    // parent.
    struct Open
    {
        Item end;
        std::uint64_t path;
    };
    std::vector<Open> open;
    for (std::size_t row = 0; row < tree.RowCount(); ++row) {
        const Item item = tree.ItemAtRow(row);
        while (!open.empty() && item >= open.back().end)
            open.pop_back();
        if (!tree.Expanded(item))
            continue;
        const std::uint64_t parent = open.empty() ? 0 : open.back().path;
        const std::string_view text = tree.Text(item);
        const Step step { parent, static_cast<std::uint32_t>(text.size()), pathHash(parent, text) };
        state.expanded_.push_back(step);
        open.push_back({ tree.End(item), step.path });
    }
    std::sort(state.expanded_.begin(), state.expanded_.end());

    std::vector<Item> way; // the current item and its ancestors, from the top
    for (Item up = current; up != OutlineTree::none; up = tree.Parent(up))
        way.push_back(up);
    std::uint64_t parent = 0;
    for (auto item = way.rbegin(); item != way.rend(); ++item) {
        const std::string_view text = tree.Text(*item);
        state.current_.push_back(
            { parent, static_cast<std::uint32_t>(text.size()), pathHash(parent, text) });
        parent = state.current_.back().path;
    }
    return state;
}

Item ExpansionState::RestoreOnto(OutlineTree &tree) const
{
    const auto count = static_cast<Item>(tree.ItemCount());

    // Depth first in document order, so each item to expand follows its parent. A range of
    // children is looked through only when its parent's path had expanded children.
    using Steps = std::ranges::subrange<std::vector<Step>::const_iterator>;
    struct Children
    {
        Item next;
        Item end;
        std::uint64_t parent;
        Steps wanted; // the expanded steps below `parent`
    };
    std::vector<Children> open;
    const auto lookInto = [&](Item first, Item end, std::uint64_t parent) {
        const Steps wanted = std::ranges::equal_range(expanded_, parent, {}, &Step::parent);
        if (!wanted.empty())
            open.push_back({ first, end, parent, wanted });
    };
    std::vector<Item> expand;
    if (count > 0)
        lookInto(0, count, 0);
    while (!open.empty()) {
        Children &children = open.back();
        if (children.next >= children.end) {
            open.pop_back();
            continue;
        }
        const Item item = children.next;
        children.next = tree.End(item);
        if (!tree.HasChildren(item))
            continue;
        const std::string_view text = tree.Text(item);
        const Steps sameLength = std::ranges::equal_range(
            children.wanted, static_cast<std::uint32_t>(text.size()), {}, &Step::length);
        if (sameLength.empty())
            continue;
        const std::uint64_t path = pathHash(children.parent, text);
        if (!std::ranges::binary_search(sameLength, path, {}, &Step::path))
            continue;
        expand.push_back(item);
        lookInto(item + 1, tree.End(item), path); // `children` is not used after this
    }

    // The current item's path, level by level: the first child of the item found on the level
    // above whose path it is.
    Item found = OutlineTree::none;
    Item first = 0;
    Item end = count;
    for (const Step &step : current_) {
        Item match = OutlineTree::none;
        for (Item item = first; item < end; item = tree.End(item)) {
            const std::string_view text = tree.Text(item);
            if (text.size() == step.length && pathHash(step.parent, text) == step.path) {
                match = item;
                break;
            }
        }
        if (match == OutlineTree::none)
            break;
        found = match;
        first = match + 1;
        end = tree.End(match);
    }

    tree.ExpandExactly(expand);
    if (count == 0)
        return OutlineTree::none;
    const Item current = found != OutlineTree::none ? found : 0;
    tree.Reveal(current);
    return current;
}

} // namespace iniview
