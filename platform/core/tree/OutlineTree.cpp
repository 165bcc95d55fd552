#include "core/tree/OutlineTree.h"

#include "core/failures/EOutOfMemory.h"
#include "core/failures/EOutlineError.h"
#include "core/lines/MemoryBlock.h"
#include "core/lines/UsableCpus.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <numeric>
#include <optional>

namespace iniview {

OutlineTree::~OutlineTree()
{
    for (OutlineTreeObserver *observer : observers_)
        observer->TreeGone();
}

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
    const bool hadItems = !items_.empty();
    rows_.clear();
    rows_.shrink_to_fit();
    items_.clear();
    items_.shrink_to_fit();
    levels_.clear();
    levels_.shrink_to_fit();
    deepLevels_.clear();
    deepLevels_.shrink_to_fit();
    texts_ = ItemTexts();
    if (hadItems)
        tell([](OutlineTreeObserver &observer) { observer.TreeReset(); });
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

namespace {

// Placing in parts reads every line's record twice, so it pays only from this many items for
// each thread and with this many threads or more; below, one thread places as quickly
// (measured, see bench/README.md).
constexpr std::size_t itemsPerThread = std::size_t(1) << 18;
constexpr std::size_t leastThreads = 4;
constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max() / 2;

} // namespace

// Writes each item's node (its parent, and its end, collapsed) and level from the lines'
// records alone, as the placement rule gives them: the line at index i with b leading blanks,
// after a last item at level a, gets level min(b, a) + 1, so its parent is the last item before
// it a level up, and its end the first item after it at its level or above. Returns how many
// items were placed: all, or those before the first line with b > a + 1; their ends are those
// of a tree holding only them.
class OutlineTree::Placement
{
public:
    Placement(const TStringList &lines, OutlineTree &tree)
        : records_(&(*lines.SharedLines())[0])
        , text_(lines.SharedText()->Data())
        , count_(lines.Count())
        , nodes_(tree.items_.data())
        , levels_(tree.levels_.data())
        , deep_(tree.deepLevels_)
    { }

    // By this thread alone, in one pass. After a failure, Placed() tells how many items it had
    // placed, whole.
    std::size_t InTurn();
    std::size_t Placed() const { return placed_; }
    // In `threads` parts at once: the level each part starts from is found from every part's
    // lines first, since a level follows from the one before by min(b, a) + 1, then each part
    // is placed on its own, and last the parents and ends that reach across parts are joined
    // in order. Nothing when a part could not get the memory it needed; InTurn does all then.
    std::optional<std::size_t> InParts(std::size_t threads);

private:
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
        bool outOfMemory = false;
    };

    std::size_t blanks(std::size_t index) const { return records_[index].LeadingBlanks(text_); }
    // The level byte of an item: its level, or `deep` for a level kept apart.
    static std::uint8_t levelByte(std::size_t level)
    {
        return static_cast<std::uint8_t>(std::min<std::size_t>(level, OutlineTree::deep));
    }
    void place(Part &part);
    // The level of an item that `part` has placed.
    std::size_t levelIn(const Part &part, Item item) const
    {
        if (levels_[item] < OutlineTree::deep)
            return levels_[item];
        return std::lower_bound(part.deep.begin(), part.deep.end(), item,
            [](const std::pair<Item, unsigned> &entry, Item key) { return entry.first < key; })
            ->second;
    }

    const LineRecord *records_;
    const char *text_;
    std::size_t count_;
    Node *nodes_;
    std::uint8_t *levels_;
    std::vector<std::pair<Item, unsigned>> &deep_;
    std::size_t placed_ = 0;
};

std::size_t OutlineTree::Placement::InTurn()
{
    deep_.clear();
    // path[l] is the item at level l + 1 on the way from the root down to the last item, for
    // the first `depth` levels.
    std::vector<Item> path(16);
    std::size_t depth = 0;
    // Every item placed gets its end here, once the first item after its descendants is known.
    auto closeDownTo = [&](std::size_t level, Item end) {
        while (depth > level)
            nodes_[path[--depth]].end = end;
    };
    std::size_t index = 0;
    try {
        for (; index < count_; ++index) {
            const std::size_t b = blanks(index);
            if (b > depth + 1)
                break;
            const std::size_t level = std::min(b, depth);
            const auto item = static_cast<Item>(index);
            closeDownTo(level, item);
            nodes_[item] = Node { level == 0 ? none : path[level - 1], item + 1 };
            levels_[item] = levelByte(level + 1);
            // Fewer items than endMask, so the level (at most the item count) fits.
            if (level + 1 >= OutlineTree::deep)
                deep_.emplace_back(item, static_cast<unsigned>(level + 1));
            if (depth == path.size())
                path.resize(depth * 2);
            path[depth++] = item;
        }
    } catch (...) {
        // No memory for a deeper path or a deep level: what was placed stays, whole.
        closeDownTo(0, static_cast<Item>(index));
        placed_ = index;
        throw;
    }
    closeDownTo(0, static_cast<Item>(index));
    return placed_ = index;
}

void OutlineTree::Placement::place(Part &part)
{
    // As InTurn, with the part's own path on top of the one it starts from, which only the
    // join knows: an item finding none of its own beneath it has its parent there.
    std::vector<Step> &path = part.open;
    std::size_t depth = part.depth;
    for (std::size_t index = part.from; index < part.to; ++index) {
        std::size_t b = levels_[index];
        if (b == OutlineTree::deep)
            b = blanks(index);
        if (b > depth + 1) {
            part.failed = index;
            return;
        }
        const std::size_t level = std::min(b, depth) + 1;
        const auto item = static_cast<Item>(index);
        while (!path.empty() && path.back().second >= level) {
            nodes_[path.back().first].end = item;
            path.pop_back();
        }
        Item parent = none;
        if (!path.empty())
            parent = path.back().first;
        else
            part.firsts.push_back(item);
        nodes_[item] = Node { parent, item + 1 };
        levels_[item] = levelByte(level);
        if (level >= OutlineTree::deep)
            part.deep.emplace_back(item, static_cast<unsigned>(level));
        path.emplace_back(item, level);
        depth = level;
    }
    part.failed = part.to;
}

std::optional<std::size_t> OutlineTree::Placement::InParts(std::size_t threads)
{
    std::vector<Part> parts(threads);
    for (std::size_t k = 0; k < threads; ++k) {
        parts[k].from = count_ / threads * k;
        parts[k].to = k + 1 == threads ? count_ : count_ / threads * (k + 1);
    }
    auto eachPart = [&](auto &&pass) {
        std::atomic<std::size_t> next = 0;
        RunOnThreads(threads, [&]() noexcept {
            for (std::size_t k; (k = next.fetch_add(1)) < parts.size();)
                pass(parts[k]);
        });
    };

    // Each line's blanks, kept in its level byte for the next pass (`deep`: count them again),
    // and the least level the part can leave: the levels below a + n are those of its lines.
    eachPart([&](Part &part) {
        std::size_t least = unbounded;
        for (std::size_t index = part.from; index < part.to; ++index) {
            const std::size_t b = blanks(index);
            levels_[index] = levelByte(b);
            least = std::min(least + 1, b + 1);
        }
        part.least = least;
    });
    std::size_t depth = 0;
    for (Part &part : parts) {
        part.depth = depth;
        depth = std::min(part.least, depth + (part.to - part.from));
    }
    eachPart([&](Part &part) {
        try {
            place(part);
        } catch (...) {
            part.outOfMemory = true;
        }
    });

    // The path from the root down to the last item joined so far.
    std::vector<Item> path;
    deep_.clear();
    for (Part &part : parts) {
        if (part.outOfMemory)
            return std::nullopt;
        for (const Item item : part.firsts) {
            const std::size_t level = levelIn(part, item);
            while (path.size() >= level) {
                nodes_[path.back()].end = item;
                path.pop_back();
            }
            nodes_[item].parent = level >= 2 ? path[level - 2] : none;
        }
        for (const Step &step : part.open)
            path.push_back(step.first);
        deep_.insert(deep_.end(), part.deep.begin(), part.deep.end());
        if (part.failed < part.to) {
            for (const Item item : path)
                nodes_[item].end = static_cast<Item>(part.failed);
            return part.failed;
        }
    }
    for (const Item item : path)
        nodes_[item].end = static_cast<Item>(count_);
    return count_;
}

void OutlineTree::Assign(const TStringList &lines, std::size_t threads)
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
    // The items before `placed` stay, whole, with the rows of a fresh assignment.
    auto keep = [&](std::size_t placed) {
        items_.resize(placed);
        levels_.resize(placed);
        showTopItems();
        tell([](OutlineTreeObserver &observer) { observer.TreeReset(); });
    };

    Placement placement(lines, *this);
    std::size_t placed = 0;
    try {
        std::optional<std::size_t> inParts;
        if (threads == 0) {
            threads = ThreadsFor(count, itemsPerThread);
            threads = threads >= leastThreads ? threads : 1;
        }
        threads = std::min(threads, count);
        if (threads > 1) {
            try {
                inParts = placement.InParts(threads);
            } catch (const std::bad_alloc &) {
                // The parts' own records did not fit: one thread needs fewer.
            } catch (const EOutOfMemory &) { }
        }
        placed = inParts ? *inParts : placement.InTurn();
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

void OutlineTree::Reveal(Item item)
{
    std::vector<Item> closed;
    for (Item up = items_[item].parent; up != none; up = items_[up].parent) {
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
    std::vector<Item> children;
    for (Item child = item + 1; child < End(item); child = End(child))
        children.push_back(child);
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
    const auto count = static_cast<Item>(items_.size());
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
