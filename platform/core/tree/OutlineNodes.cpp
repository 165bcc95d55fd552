#include "core/tree/OutlineNodes.h"

#include <algorithm>
#include <iterator>
#include <tuple>

namespace iniview {

namespace {

bool byLevelThenItem(const OutlineNodes::FarEnd &a, const OutlineNodes::FarEnd &b)
{
    return std::tie(a.level, a.item) < std::tie(b.level, b.item);
}

} // namespace

void OutlineNodes::Clear()
{
    nodes_.clear();
    nodes_.shrink_to_fit();
    deepLevels_.clear();
    deepLevels_.shrink_to_fit();
    farEnds_.clear();
    farEnds_.shrink_to_fit();
}

void OutlineNodes::Resize(std::size_t count)
{
    Clear();
    nodes_.resize(count);
}

void OutlineNodes::Truncate(std::size_t count)
{
    nodes_.resize(std::min(count, nodes_.size()));
    const auto beyond = [count](Item item) { return item >= count; };
    std::erase_if(
        deepLevels_, [&](const std::pair<Item, unsigned> &entry) { return beyond(entry.first); });
    std::erase_if(farEnds_, [&](const FarEnd &entry) { return beyond(entry.item); });
}

void OutlineNodes::SetDeepLevels(std::vector<std::pair<Item, unsigned>> &&levels) noexcept
{
    deepLevels_ = std::move(levels);
}

void OutlineNodes::SetFarEnds(std::vector<FarEnd> &&ends) noexcept
{
    farEnds_ = std::move(ends);
    std::sort(farEnds_.begin(), farEnds_.end(), byLevelThenItem);
}

unsigned OutlineNodes::deepLevel(Item item) const
{
    const auto found = std::lower_bound(deepLevels_.begin(), deepLevels_.end(), item,
        [](const std::pair<Item, unsigned> &entry, Item key) { return entry.first < key; });
    return found->second;
}

OutlineNodes::Item OutlineNodes::farEnd(Item item) const
{
    return std::lower_bound(
        farEnds_.begin(), farEnds_.end(), FarEnd { item, 0, Level(item) }, byLevelThenItem)
        ->end;
}

OutlineNodes::Item OutlineNodes::farParent(Item item) const
{
    // The last far end on the level above before the item: any later item on that level
    // would be the parent instead.
    const auto after = std::lower_bound(
        farEnds_.begin(), farEnds_.end(), FarEnd { item, 0, Level(item) - 1 }, byLevelThenItem);
    return std::prev(after)->item;
}

} // namespace iniview
