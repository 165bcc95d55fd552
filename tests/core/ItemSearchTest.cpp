#include "core/tree/ItemSearch.h"

#include "core/lines/TStringList.h"
#include "core/tree/OutlineTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace iniview;

namespace {

// `count` items "i<n>", every one whose number is a multiple of `every` also holding "hit".
OutlineTree treeOf(std::size_t count, std::size_t every)
{
    TStringList lines;
    for (std::size_t n = 0; n < count; ++n) {
        // Item 0 is a multiple of whatever step is given, so it always holds "hit": treeOf(12000,
        // 5000) marks 0, 5000 and 10000. `every` must not be 0.
        const std::string text = "i" + std::to_string(n) + (n % every == 0 ? " hit" : "");
        lines.Add(n == 0 ? text : "\t" + text);
    }
    OutlineTree tree;
    tree.Assign(lines);
    return tree;
}

// A test made of a plain predicate on the text.
template<class Accept> ItemSearch::MakeTest testOf(Accept accept)
{
    // Both lambdas hold their own copy of the predicate, so a test stays usable after testOf has
    // returned. The stop flag is ignored.
    return [accept] {
        return [accept](std::string_view text, const std::atomic<bool> &) { return accept(text); };
    };
}

const ItemSearch::MakeTest hit
    = testOf([](std::string_view text) { return text.find("hit") != std::string_view::npos; });

// Runs `search` on `threads` threads at once and returns how many Work() calls returned true.
int runOn(ItemSearch &search, unsigned threads)
{
    std::atomic<int> completing = 0;
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] { completing += search.Work() ? 1 : 0; });
    workers.clear(); // joins
    return completing;
}

TEST(ItemSearch, FindsTheFirstMatchInEitherDirectionWrappingAround)
{
    // Matches at 5000 and 10000 of 12000 items, several stretches apart.
    const OutlineTree tree = treeOf(12000, 5000);
    // Item 0 holds "hit" as well, so it is left out here; otherwise a forward search from 10001
    // would wrap to 0 and not reach 5000.
    const auto later = testOf([](std::string_view text) {
        return text.find("hit") != std::string_view::npos && text != "i0 hit";
    });
    struct Case
    {
        const char *name;
        std::size_t start;
        bool forward;
        std::size_t found;
    };
    const Case cases[] = {
        { "forward from a match takes it", 5000, true, 5000 },
        { "forward to the next", 5001, true, 10000 },
        { "forward past the end wraps", 10001, true, 5000 },
        { "forward from the last item wraps", 11999, true, 5000 },
        { "backward to the one before", 9999, false, 5000 },
        { "backward from a match takes it", 10000, false, 10000 },
        { "backward past the start wraps", 4999, false, 10000 },
        { "backward from the first item wraps", 0, false, 10000 },
    };
    // Several threads may finish their parts in a different order, yet the match nearest to the
    // start in the search direction has to win, as with one thread.
    for (const unsigned threads : { 1u, 4u }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            ItemSearch search(
                tree.Texts(), tree.ItemCount(), later, ItemSearch::Goal::first, c.start, c.forward);
            EXPECT_EQ(runOn(search, threads), 1);
            EXPECT_TRUE(search.Complete());
            EXPECT_EQ(search.Failure(), nullptr);
            EXPECT_EQ(search.Found(), c.found);
        }
    }
}

TEST(ItemSearch, FindsNothingWhenNothingMatchesOrThereAreNoItems)
{
    const OutlineTree tree = treeOf(9000, 1);
    ItemSearch search(tree.Texts(), tree.ItemCount(),
        testOf([](std::string_view) { return false; }), ItemSearch::Goal::first, 3, true);
    EXPECT_EQ(runOn(search, 3), 1);
    EXPECT_EQ(search.Found(), ItemSearch::none);

    // With no items, even start 0 is past the end; the search still has to complete, and for one
    // of the two workers only.
    const OutlineTree empty;
    ItemSearch none(empty.Texts(), 0, hit, ItemSearch::Goal::first, 0, true);
    EXPECT_EQ(runOn(none, 2), 1);
    EXPECT_EQ(none.Found(), ItemSearch::none);
    ItemSearch count(empty.Texts(), 0, hit, ItemSearch::Goal::count, 0, true);
    EXPECT_EQ(runOn(count, 1), 1);
    EXPECT_EQ(count.Count(), 0u);
    EXPECT_EQ(count.CountBefore(0), 0u);
}

TEST(ItemSearch, CountsMatchesAndRanksAnyItem)
{
    // Every third of 10000 items: 0, 3, ..., 9999.
    const OutlineTree tree = treeOf(10000, 3);
    ItemSearch search(tree.Texts(), tree.ItemCount(), hit, ItemSearch::Goal::count, 0, true);
    EXPECT_EQ(runOn(search, 4), 1);
    EXPECT_EQ(search.Count(), 3334u);
    const std::size_t items[] = { 0, 1, 3, 4, 4095, 4096, 4097, 8192, 9999, 10000, 20000 };
    for (const std::size_t item : items) {
        SCOPED_TRACE(item);
        // The multiples of 3 before an item number a third of it, rounded up: before 4 they are 0
        // and 3, and (4 + 2) / 3 is 2. Past the end the whole count is expected, so 20000 gives
        // 3334.
        const std::size_t clamped = std::min<std::size_t>(item, 10000);
        EXPECT_EQ(search.CountBefore(item), (clamped + 2) / 3);
    }
}

TEST(ItemSearch, WorksInSlicesThatEndAtADeadline)
{
    // A deadline already past: one stretch per call, and the last call completes.
    const OutlineTree tree = treeOf(3 * ItemSearch::stretch + 5, 7);
    ItemSearch search(tree.Texts(), tree.ItemCount(), hit, ItemSearch::Goal::count, 0, true);
    int calls = 0;
    // Three full stretches and five more items take four calls: three return false and the fourth
    // true. The limit of 10 keeps a search that never completes from hanging the test.
    while (!search.Work(ItemSearch::Clock::now()))
        ASSERT_LT(++calls, 10);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(search.Exhausted());
    EXPECT_EQ(search.Count(), (3 * ItemSearch::stretch + 5 + 6) / 7);
}

TEST(ItemSearch, StopsWhenCancelledAndNeverCompletes)
{
    const OutlineTree tree = treeOf(20000, 7);
    std::atomic<std::size_t> tested = 0;
    std::atomic<bool> stopSeen = false;
    // The test has to cancel the search it is passed to, which is not yet constructed at that
    // point, so it goes through this pointer, set before the first Work().
    ItemSearch *self = nullptr;
    ItemSearch search(
        tree.Texts(), tree.ItemCount(),
        [&] {
            return [&](std::string_view, const std::atomic<bool> &stop) {
                // The atomic increment gives the value 10 to one thread alone, so Cancel() is
                // called once, from inside a running test.
                if (++tested == 10)
                    self->Cancel();
                stopSeen = stopSeen || stop;
                return false;
            };
        },
        ItemSearch::Goal::count, 0, true);
    self = &search;
    EXPECT_EQ(runOn(search, 2), 0);
    EXPECT_TRUE(search.Cancelled());
    // Exhausted() is true after a cancel as well as after a full run; Complete() tells the two
    // apart.
    EXPECT_TRUE(search.Exhausted());
    EXPECT_FALSE(search.Complete());
    EXPECT_TRUE(stopSeen); // a long text may be given up
    EXPECT_LT(tested, 600u); // within a few hundred items of the cancel, on each thread
}

TEST(ItemSearch, AFailureEndsTheSearchAndIsReportedOnce)
{
    const OutlineTree tree = treeOf(5 * ItemSearch::stretch, 3);
    struct Case
    {
        const char *name;
        ItemSearch::Goal goal;
        bool whenMade; // the making of the test fails, else testing item 9001
    };
    const Case cases[] = {
        { "a test fails while finding", ItemSearch::Goal::first, false },
        { "a test fails while counting", ItemSearch::Goal::count, false },
        { "making the test fails", ItemSearch::Goal::count, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ItemSearch::MakeTest failing = [&c]() -> ItemSearch::Test {
            if (c.whenMade)
                throw std::bad_alloc();
            return [](std::string_view text, const std::atomic<bool> &) {
                // 9001 is not a multiple of 3, so its text is exactly "i9001". The other items are
                // refused, so no match can end the search before this one is reached.
                if (text == "i9001")
                    throw std::bad_alloc();
                return false;
            };
        };
        ItemSearch search(tree.Texts(), tree.ItemCount(), failing, c.goal, 0, true);
        // An exception leaving a thread's function would end the process, so Work() has to catch
        // it and keep it for Failure(); the search then counts as complete.
        EXPECT_EQ(runOn(search, 4), 1);
        EXPECT_TRUE(search.Complete());
        ASSERT_NE(search.Failure(), nullptr);
        EXPECT_THROW(std::rethrow_exception(search.Failure()), std::bad_alloc);
    }
}

// Lines as a loaded file holds them, indented, a few holding "hit", over several stretches;
// and lines whose bytes lie elsewhere in the buffer: one inserted at the start, and four put
// in the middle, whose bytes abut there: "…hi" and "t…", across which "hit" runs, then "…hi"
// and "hit…", which holds it from its first byte on.
OutlineTree screenedTree()
{
    TStringList lines;
    const std::size_t count = 3 * ItemSearch::stretch + 100;
    std::string text;
    for (std::size_t n = 0; n < count; ++n) {
        text += n == 0 ? "" : n % 3 == 0 ? "\t" : "\t\t";
        text += "k" + std::to_string(n) + (n % 997 == 1 ? " hit" : "") + "\n";
        text += n % 5 == 0 ? "\n" : ""; // blank lines between some
    }
    lines.SetText(text);
    for (std::size_t n = lines.Count(); n-- > 0;) {
        if (lines.Strings(n).empty())
            lines.Delete(n); // the bytes stay: gaps between texts
    }
    lines.Insert(0, "hit first");
    // Longer than the lines they replace, so their bytes go to the end, one after another.
    lines.Put(6000, "xxxxxxxxxxhi");
    lines.Put(6001, "txxxxxxxxxxx");
    lines.Put(6002, "axxxxxxxxxhi");
    lines.Put(6003, "hitxxxxxxxxx");
    OutlineTree tree;
    tree.Assign(lines);
    return tree;
}

TEST(ItemSearch, AScreenPassesOverNoItemTheTestAccepts)
{
    const OutlineTree tree = screenedTree();
    auto size = [](std::string_view bytes, std::size_t at) { return std::min(at, bytes.size()); };
    struct Screen
    {
        const char *name;
        ItemSearch::Screen screen;
    };
    const Screen screens[] = {
        { "the places of the text",
            [&](std::string_view bytes, std::size_t from) {
                return size(bytes, bytes.find("hit", from));
            } },
        { "places in the gaps too",
            [&](std::string_view bytes, std::size_t from) {
                return size(bytes, bytes.find_first_of("h \t\n", from));
            } },
        { "every place",
            [&](std::string_view bytes, std::size_t from) { return size(bytes, from); } },
    };
    struct Case
    {
        std::size_t start;
        bool forward;
    };
    // From the ends, past the items put apart, and from a match itself.
    const Case cases[] = { { 0, true }, { 1, true }, { 5999, true }, { 6002, true }, { 6004, true },
        { 997, true }, { 13000, true }, { 0, false }, { 1, false }, { 6003, false },
        { 6002, false }, { 998, false }, { 12387, false } };
    // What a search must find, item by item.
    const std::size_t items = tree.ItemCount();
    auto hits = [&](std::size_t item) {
        return tree.Text(OutlineTree::Item(item)).find("hit") != std::string_view::npos;
    };
    auto firstFrom = [&](std::size_t start, bool forward) {
        for (std::size_t step = 0; step < items; ++step) {
            const std::size_t item
                = forward ? (start + step) % items : (start + items - step) % items;
            if (hits(item))
                return item;
        }
        return ItemSearch::none;
    };
    auto before = [&](std::size_t end) {
        std::size_t count = 0;
        for (std::size_t item = 0; item < std::min(end, items); ++item)
            count += hits(item) ? 1 : 0;
        return count;
    };
    for (const Screen &screen : screens) {
        for (const unsigned threads : { 1u, 3u }) {
            SCOPED_TRACE(std::string(screen.name) + ", threads " + std::to_string(threads));
            for (const Case &c : cases) {
                SCOPED_TRACE("from " + std::to_string(c.start) + (c.forward ? " on" : " back"));
                ItemSearch search(tree.Texts(), tree.ItemCount(), hit, ItemSearch::Goal::first,
                    c.start, c.forward, screen.screen);
                EXPECT_EQ(runOn(search, threads), 1);
                EXPECT_EQ(search.Found(), firstFrom(c.start, c.forward));
            }
            ItemSearch count(tree.Texts(), tree.ItemCount(), hit, ItemSearch::Goal::count, 0, true,
                screen.screen);
            EXPECT_EQ(runOn(count, threads), 1);
            EXPECT_EQ(count.Count(), before(items));
            for (const std::size_t item : { 0, 1, 998, 4097, 6003, 6004, 12387, 20000 }) {
                SCOPED_TRACE("before " + std::to_string(item));
                EXPECT_EQ(count.CountBefore(item), before(item));
            }
        }
    }
}

TEST(ItemSearch, ReadsItsTextsAfterTheTreeIsCleared)
{
    OutlineTree tree = treeOf(100, 10);
    ItemSearch search(tree.Texts(), tree.ItemCount(), hit, ItemSearch::Goal::count, 0, true);
    // The search was given its texts before this and has to keep them readable. The matches are 0,
    // 10, ..., 90, ten in all.
    tree.Clear();
    EXPECT_TRUE(search.Work());
    EXPECT_EQ(search.Count(), 10u);
}

} // namespace
