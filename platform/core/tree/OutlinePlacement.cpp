#include "core/tree/OutlinePlacement.h"

#include "core/failures/EOutOfMemory.h"
#include "core/lines/LineTable.h"
#include "core/lines/TStringList.h"
#include "core/lines/UsableCpus.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace iniview {

namespace {

// Placing in parts starts threads and joins the parts after, so it pays only from this many
// items for each thread and with this many threads or more; below, one thread places as
// quickly (measured, see bench/README.md: on two CPUs, two parts took 3-4 % longer).
constexpr std::size_t itemsPerThread = std::size_t(1) << 18;
constexpr std::size_t leastThreads = 4;

} // namespace

OutlinePlacement::OutlinePlacement(const TStringList &lines, OutlineNodes &nodes)
    : records_(lines.SharedLines().get())
    , stored_(records_->Stored())
    , text_(lines.SharedText()->Data())
    , count_(lines.Count())
    , nodes_(nodes)
{ }

std::size_t OutlinePlacement::ThreadsFor(std::size_t count)
{
    const std::size_t threads = iniview::ThreadsFor(count, itemsPerThread);
    return threads >= leastThreads ? threads : 1;
}

std::size_t OutlinePlacement::Place(std::size_t threads)
{
    threads = std::min(threads, count_);
    if (threads > 1) {
        try {
            if (const std::optional<std::size_t> placed = InParts(threads))
                return *placed;
        } catch (const std::bad_alloc &) {
            // The parts' own records did not fit: one thread needs fewer.
        } catch (const EOutOfMemory &) { }
    }
    return InTurn();
}

std::size_t OutlinePlacement::blanks(std::size_t index) const
{
    // Read from the stored record itself, as a record kept apart is rare.
    const PackedRecord stored = stored_[index];
    if (!stored.LeadKnown()) [[unlikely]]
        return sideBlanks(stored);
    return stored.LeadingBlanks();
}

std::size_t OutlinePlacement::sideBlanks(PackedRecord stored) const
{
    return records_->Unpack(stored).LeadingBlanks(text_);
}

std::size_t OutlinePlacement::levelIn(const Part &part, Item item) const
{
    if (nodes_.ShallowLevel(item) < OutlineNodes::deep)
        return nodes_.ShallowLevel(item);
    return std::lower_bound(part.deep.begin(), part.deep.end(), item,
        [](const std::pair<Item, unsigned> &entry, Item key) { return entry.first < key; })
        ->second;
}

std::size_t OutlinePlacement::InTurn()
{
    std::vector<std::pair<Item, unsigned>> deep;
    std::vector<OutlineNodes::FarEnd> far;
    // path[l] is the item at level l + 1 on the way from the root down to the last item, for
    // the first `depth` levels.
    std::vector<Item> path(16);
    std::size_t depth = 0;
    // `far` has room for this many more entries, at least one per item on the path, so that
    // closing them never allocates.
    std::size_t room = 0;
    // Every item placed gets its end here, once the first item after its descendants is known.
    auto closeDownTo = [&](std::size_t level, Item end) {
        while (depth > level) {
            const Item item = path[--depth];
            if (!nodes_.SetEnd(item, end)) {
                far.push_back({ item, end, static_cast<unsigned>(depth + 1) });
                --room;
            }
        }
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
            nodes_.Place(item, level == 0 ? OutlineNodes::none : path[level - 1], level + 1);
            // Fewer items than OutlineNodes::maxItems, so the level (at most the item count)
            // fits.
            if (level + 1 >= OutlineNodes::deep)
                deep.emplace_back(item, static_cast<unsigned>(level + 1));
            if (depth == path.size())
                path.resize(depth * 2);
            if (room <= depth) {
                far.reserve(std::max(far.capacity() * 2, far.size() + depth + 1));
                room = far.capacity() - far.size();
            }
            path[depth++] = item;
        }
    } catch (...) {
        // No memory for a deeper path or an entry kept apart: what was placed stays, whole.
        closeDownTo(0, static_cast<Item>(index));
        nodes_.SetDeepLevels(std::move(deep));
        nodes_.SetFarEnds(std::move(far));
        placed_ = index;
        throw;
    }
    closeDownTo(0, static_cast<Item>(index));
    nodes_.SetDeepLevels(std::move(deep));
    nodes_.SetFarEnds(std::move(far));
    return placed_ = index;
}

void OutlinePlacement::place(Part &part)
{
    // As InTurn, with the part's own path on top of the one it starts from, which only the
    // join knows: an item finding none of its own beneath it has its parent there.
    part.firsts.clear();
    part.open.clear();
    part.deep.clear();
    part.far.clear();
    std::vector<Step> &path = part.open;
    std::size_t depth = part.depth;
    for (std::size_t index = part.from; index < part.to; ++index) {
        const auto item = static_cast<Item>(index);
        const std::size_t b = blanks(index);
        if (b > depth + 1) {
            // Placed from an unbounded level before or not, the levels are never below those
            // placed from the true one: the line is too deep either way, and no part after it
            // is joined.
            part.failed = index;
            return;
        }
        const std::size_t level = std::min(b, depth) + 1;
        while (!path.empty() && path.back().second >= level) {
            const auto [open, openLevel] = path.back();
            if (!nodes_.SetEnd(open, item))
                part.far.push_back({ open, item, static_cast<unsigned>(openLevel) });
            path.pop_back();
        }
        Item parent = OutlineNodes::none;
        if (!path.empty())
            parent = path.back().first;
        else
            part.firsts.push_back(item);
        nodes_.Place(item, parent, level);
        if (level >= OutlineNodes::deep)
            part.deep.emplace_back(item, static_cast<unsigned>(level));
        path.emplace_back(item, level);
        depth = level;
    }
    part.failed = part.to;
    part.least = depth;
}

std::optional<std::size_t> OutlinePlacement::InParts(std::size_t threads)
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

    // Each part placed as if the level before it were unbounded: its first line's level is
    // then b + 1, as it is whenever b is at most the level before, and so are all the levels
    // after it, each following from the one before. Only where b is larger (never after a
    // conversion) is the part placed again, once the level before it is known. Either way the
    // part tells the least level it can leave: the levels below a + n are those of its lines.
    auto placeEach = [&](Part &part) {
        try {
            place(part);
        } catch (...) {
            part.outOfMemory = true;
        }
    };
    eachPart([&](Part &part) {
        part.depth = unbounded;
        placeEach(part);
    });
    std::size_t depth = 0;
    bool again = false;
    for (Part &part : parts) {
        part.again = !part.outOfMemory && blanks(part.from) > depth;
        again = again || part.again;
        part.depth = depth;
        depth = std::min(part.least, depth + (part.to - part.from));
    }
    if (again) {
        eachPart([&](Part &part) {
            if (part.again)
                placeEach(part);
        });
    }

    // The path from the root down to the last item joined so far: path[l] is at level l + 1.
    std::vector<Item> path;
    std::vector<std::pair<Item, unsigned>> deep;
    std::vector<OutlineNodes::FarEnd> far;
    auto closeDownTo = [&](std::size_t level, Item end) {
        while (path.size() > level) {
            if (!nodes_.SetEnd(path.back(), end))
                far.push_back({ path.back(), end, static_cast<unsigned>(path.size()) });
            path.pop_back();
        }
    };
    for (Part &part : parts) {
        if (part.outOfMemory)
            return std::nullopt;
        for (const Item item : part.firsts) {
            const std::size_t level = levelIn(part, item);
            closeDownTo(level - 1, item);
            nodes_.SetParent(item, level >= 2 ? path[level - 2] : OutlineNodes::none);
        }
        for (const Step &step : part.open)
            path.push_back(step.first);
        deep.insert(deep.end(), part.deep.begin(), part.deep.end());
        far.insert(far.end(), part.far.begin(), part.far.end());
        if (part.failed < part.to) {
            closeDownTo(0, static_cast<Item>(part.failed));
            nodes_.SetDeepLevels(std::move(deep));
            nodes_.SetFarEnds(std::move(far));
            return part.failed;
        }
    }
    closeDownTo(0, static_cast<Item>(count_));
    nodes_.SetDeepLevels(std::move(deep));
    nodes_.SetFarEnds(std::move(far));
    return count_;
}

} // namespace iniview
