#include "core/tree/ExpansionState.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace iniview {

namespace {

// The hash of the path of an item with `text` below an item whose path hashes to `parent`.
std::uint64_t pathHash(std::uint64_t parent, std::string_view text)
{
    const std::uint64_t own = std::hash<std::string_view>()(text);
    // Mixed so that the same text under other parents, or in another order, differs.
    return (parent ^ own) * 0x9E3779B97F4A7C15ull + (parent >> 29);
}

// Walks the items of `tree` in document order, giving `visit` each item and its path's hash.
// Only the items that `wanted` asks for are hashed, and those on the way down to them.
template<typename Wanted, typename Visit>
void walk(const OutlineTree &tree, Wanted wanted, Visit visit)
{
    // The hashes of the ancestors of the item being visited, from the top.
    std::vector<std::uint64_t> path;
    std::vector<OutlineTree::Item> ends;
    const auto count = static_cast<OutlineTree::Item>(tree.ItemCount());
    for (OutlineTree::Item item = 0; item < count; ++item) {
        while (!ends.empty() && item >= ends.back()) {
            ends.pop_back();
            path.pop_back();
        }
        const std::uint64_t parent = path.empty() ? 0 : path.back();
        if (!tree.HasChildren(item) && !wanted(path.size(), parent))
            continue;
        const std::uint64_t hash = pathHash(parent, tree.Text(item));
        visit(item, path.size(), hash);
        if (tree.HasChildren(item)) {
            path.push_back(hash);
            ends.push_back(tree.End(item));
        }
    }
}

} // namespace

ExpansionState ExpansionState::Of(const OutlineTree &tree, OutlineTree::Item current)
{
    ExpansionState state;
    std::vector<OutlineTree::Item> way; // the current item and its ancestors, from the top
    for (OutlineTree::Item up = current; up != OutlineTree::none; up = tree.Parent(up))
        way.push_back(up);
    std::reverse(way.begin(), way.end());
    state.current_.resize(way.size());
    walk(
        tree,
        [&](std::size_t depth, std::uint64_t) {
            return depth < way.size(); // only the current item's level and above matter
        },
        [&](OutlineTree::Item item, std::size_t depth, std::uint64_t hash) {
            if (tree.Expanded(item))
                state.expanded_.push_back(hash);
            if (depth < way.size() && way[depth] == item)
                state.current_[depth] = hash;
        });
    std::sort(state.expanded_.begin(), state.expanded_.end());
    return state;
}

OutlineTree::Item ExpansionState::RestoreOnto(OutlineTree &tree) const
{
    std::vector<OutlineTree::Item> expand;
    // found[d]: the first item at depth d on the current item's path, within found[d - 1].
    std::vector<OutlineTree::Item> found(current_.size(), OutlineTree::none);
    std::size_t reached = 0; // how many levels of that path are found
    walk(
        tree,
        [&](std::size_t depth, std::uint64_t parent) {
            return depth < current_.size() && (depth == 0 || parent == current_[depth - 1]);
        },
        [&](OutlineTree::Item item, std::size_t depth, std::uint64_t hash) {
            if (tree.HasChildren(item)
                && std::binary_search(expanded_.begin(), expanded_.end(), hash))
                expand.push_back(item);
            if (depth < current_.size() && depth == reached && hash == current_[depth]
                && (depth == 0 || item < tree.End(found[depth - 1]))) {
                found[depth] = item;
                ++reached;
            }
        });
    tree.ExpandExactly(expand);
    if (tree.ItemCount() == 0)
        return OutlineTree::none;
    const OutlineTree::Item current = reached > 0 ? found[reached - 1] : 0;
    tree.Reveal(current);
    return current;
}

} // namespace iniview
