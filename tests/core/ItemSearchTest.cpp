#include "core/tree/ItemSearch.h"

#include "core/lines/TStringList.h"
#include "core/tree/OutlineTree.h"

#include <gtest/gtest.h>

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
        const std::string text = "i" + std::to_string(n) + (n % every == 0 ? " hit" : "");
        lines.Add(n == 0 ? text : "\t" + text);
    }
    OutlineTree tree;
    tree.Assign(lines);
    return tree;
}

bool hit(std::string_view text)
{
    return text.find("hit") != std::string_view::npos;
}

// Runs `search` on `threads` threads at once; checks that exactly one Work() call was last.
void runOn(ItemSearch &search, unsigned threads)
{
    std::vector<int> last(threads, 0);
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&search, &last, t] { last[t] = search.Work() ? 1 : 0; });
    workers.clear(); // joins
    int lastCount = 0;
    for (const int l : last)
        lastCount += l;
    EXPECT_EQ(lastCount, 1);
}

TEST(ItemSearch, FindsTheFirstMatchInEitherDirectionWrappingAround)
{
    // Matches at 5000 and 10000 of 12000 items, several stretches apart.
    const OutlineTree tree = treeOf(12000, 5000);
    auto later = [](std::string_view text) { return hit(text) && text != "i0 hit"; };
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
    for (const unsigned threads : { 1u, 4u }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            ItemSearch search(tree.Texts(), tree.ItemCount(), later, ItemSearch::Goal::first,
                c.start, c.forward, threads);
            runOn(search, threads);
            EXPECT_FALSE(search.Cancelled());
            EXPECT_EQ(search.Found(), c.found);
        }
    }
}

TEST(ItemSearch, FindsNothingWhenNothingMatchesOrThereAreNoItems)
{
    const OutlineTree tree = treeOf(9000, 1);
    auto never = [](std::string_view) { return false; };
    ItemSearch search(tree.Texts(), tree.ItemCount(), never, ItemSearch::Goal::first, 3, true, 3);
    runOn(search, 3);
    EXPECT_EQ(search.Found(), ItemSearch::none);

    const OutlineTree empty;
    ItemSearch none(empty.Texts(), 0, hit, ItemSearch::Goal::first, 0, true, 2);
    runOn(none, 2);
    EXPECT_EQ(none.Found(), ItemSearch::none);
    ItemSearch count(empty.Texts(), 0, hit, ItemSearch::Goal::count, 0, true, 1);
    runOn(count, 1);
    EXPECT_EQ(count.Count(), 0u);
    EXPECT_EQ(count.CountBefore(0), 0u);
}

TEST(ItemSearch, CountsMatchesAndRanksAnyItem)
{
    // Every third of 10000 items: 0, 3, ..., 9999.
    const OutlineTree tree = treeOf(10000, 3);
    ItemSearch search(tree.Texts(), tree.ItemCount(), hit, ItemSearch::Goal::count, 0, true, 4);
    runOn(search, 4);
    EXPECT_EQ(search.Count(), 3334u);
    const std::size_t items[] = { 0, 1, 3, 4, 4095, 4096, 4097, 8192, 9999, 10000, 20000 };
    for (const std::size_t item : items) {
        SCOPED_TRACE(item);
        const std::size_t clamped = std::min<std::size_t>(item, 10000);
        EXPECT_EQ(search.CountBefore(item), (clamped + 2) / 3);
    }
}

TEST(ItemSearch, StopsWhenCancelled)
{
    const OutlineTree tree = treeOf(20000, 7);
    std::size_t tested = 0;
    ItemSearch *self = nullptr;
    ItemSearch search(
        tree.Texts(), tree.ItemCount(),
        [&](std::string_view) {
            if (++tested == 10)
                self->Cancel();
            return false;
        },
        ItemSearch::Goal::count, 0, true, 1);
    self = &search;
    EXPECT_TRUE(search.Work());
    EXPECT_TRUE(search.Cancelled());
    EXPECT_LT(tested, 300u); // within a few hundred items of the cancel
}

TEST(ItemSearch, ReadsItsTextsAfterTheTreeIsCleared)
{
    OutlineTree tree = treeOf(100, 10);
    ItemSearch search(tree.Texts(), tree.ItemCount(), hit, ItemSearch::Goal::count, 0, true, 1);
    tree.Clear();
    EXPECT_TRUE(search.Work());
    EXPECT_EQ(search.Count(), 10u);
}

} // namespace
