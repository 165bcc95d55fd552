#include "core/tree/ExpansionState.h"

#include <algorithm>
#include <functional>
#include <span>
#include <string_view>
#include <tuple>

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
        const auto order = static_cast<std::uint32_t>(state.order_.size());
        state.order_.push_back({ parent, pathHash(parent, text),
            static_cast<std::uint32_t>(text.size()), order, false });
        open.push_back({ tree.End(item), state.order_.back().path });
    }
    // The first expanded item after an expanded one in document order is its child when it
    // has any expanded child at all.
    for (std::size_t k = 0; k + 1 < state.order_.size(); ++k)
        state.order_[k].open = state.order_[k + 1].parent == state.order_[k].path;
    state.expanded_ = state.order_;
    const auto key = [](const Step &step) {
        return std::tie(step.parent, step.length, step.path, step.order);
    };
    std::sort(state.expanded_.begin(), state.expanded_.end(),
        [&key](const Step &a, const Step &b) { return key(a) < key(b); });
    // Items of one path share it: whether any of them had expanded children.
    for (auto first = state.expanded_.begin(); first != state.expanded_.end();) {
        auto last = first;
        bool any = false;
        for (; last != state.expanded_.end() && last->path == first->path
             && last->parent == first->parent && last->length == first->length;
             ++last)
            any = any || last->open;
        for (; first != last; ++first)
            first->open = state.order_[first->order].open = any;
    }

    std::vector<Item> way; // the current item and its ancestors, from the top
    for (Item up = current; up != OutlineTree::none; up = tree.Parent(up))
        way.push_back(up);
    std::uint64_t parent = 0;
    for (auto item = way.rbegin(); item != way.rend(); ++item) {
        const std::string_view text = tree.Text(*item);
        state.current_.push_back(
            { parent, pathHash(parent, text), static_cast<std::uint32_t>(text.size()), 0, false });
        parent = state.current_.back().path;
    }
    return state;
}

Item ExpansionState::RestoreOnto(OutlineTree &tree) const
{
    const auto count = static_cast<Item>(tree.ItemCount());

    // Depth first in document order, so each item to expand follows its parent. A range of
    // children is looked through only when its parent's path had expanded children. Each
    // child is first compared with the expanded item next in the old document order, and
    // searched for only when it is not that one.
    using Steps = std::span<const Step>;
    // Keys compared both ways, as std::equal_range asks.
    struct ByParent
    {
        bool operator()(const Step &step, std::uint64_t key) const { return step.parent < key; }
        bool operator()(std::uint64_t key, const Step &step) const { return key < step.parent; }
    };
    struct ByLength
    {
        bool operator()(const Step &step, std::uint32_t key) const { return step.length < key; }
        bool operator()(std::uint32_t key, const Step &step) const { return key < step.length; }
    };
    struct ByPath
    {
        bool operator()(const Step &step, std::uint64_t key) const { return step.path < key; }
    };
    struct Children
    {
        Item next;
        Item end;
        std::uint64_t parent;
        bool searched; // whether `wanted` is known yet
        Steps wanted; // the expanded steps below `parent`
    };
    std::vector<Children> open;
    std::vector<Item> expand;
    if (count > 0 && !order_.empty())
        open.push_back({ 0, count, 0, false, {} });
    std::size_t cursor = 0; // the next expanded item in the old document order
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
        const auto length = static_cast<std::uint32_t>(text.size());
        const Step *found = nullptr;
        std::uint64_t path = 0;
        bool hashed = false;
        if (cursor < order_.size() && order_[cursor].parent == children.parent
            && order_[cursor].length == length) {
            path = pathHash(children.parent, text);
            hashed = true;
            if (path == order_[cursor].path)
                found = &order_[cursor];
        }
        if (!found) {
            if (!children.searched) {
                const auto [from, to] = std::equal_range(
                    expanded_.begin(), expanded_.end(), children.parent, ByParent {});
                children.wanted = Steps(from, to);
                children.searched = true;
            }
            const auto [from, to] = std::equal_range(
                children.wanted.begin(), children.wanted.end(), length, ByLength {});
            const Steps sameLength(from, to);
            if (sameLength.empty())
                continue;
            if (!hashed)
                path = pathHash(children.parent, text);
            const auto at = std::lower_bound(sameLength.begin(), sameLength.end(), path, ByPath {});
            if (at == sameLength.end() || at->path != path)
                continue;
            found = &*at;
        }
        cursor = found->order + 1;
        expand.push_back(item);
        if (found->open) // `children` is not used after this
            open.push_back({ item + 1, tree.End(item), path, false, {} });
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
