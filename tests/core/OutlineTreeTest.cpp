#include "core/tree/OutlineTree.h"
#include "core/failures/EOutlineError.h"
#include "core/lines/TStringList.h"

#include "FailureTexts.h"
#include "LineLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace iniview;

namespace {

using Strings = std::vector<std::string>;

// Every item in document order as "level:text".
Strings itemsOf(const OutlineTree &tree)
{
    Strings items;
    for (OutlineTree::Item i = 0; i < tree.ItemCount(); ++i)
        items.push_back(std::to_string(tree.Level(i)) + ":" + std::string(tree.Text(i)));
    return items;
}

// The visible rows' texts, with "+" for a collapsed and "-" for an expanded item with children.
Strings rowsOf(const OutlineTree &tree)
{
    Strings rows;
    for (std::size_t r = 0; r < tree.RowCount(); ++r) {
        const auto item = tree.ItemAtRow(r);
        // An item without children gets no mark, so a bare "[b]" in an expected list also states
        // that nothing lies beneath it.
        const char *mark = !tree.HasChildren(item) ? "" : tree.Expanded(item) ? "-" : "+";
        rows.push_back(mark + std::string(tree.Text(item)));
    }
    return rows;
}

// An EOutlineError from Assign passes through here and the tree is lost with it, so the test of
// rejected lines calls Assign on a tree it keeps.
OutlineTree treeOf(const Strings &lines)
{
    OutlineTree tree;
    tree.Assign(listOf(lines));
    return tree;
}

TEST(OutlineTree, PlacesLinesByTheirLeadingBlanks)
{
    struct Case
    {
        const char *name;
        Strings lines;
        Strings items;
    };
    // A line's level is its count of leading blanks plus one, but at most one below the line
    // before. After "f.ini" at level 1, ";c1" with two blanks lands at level 2; ";c2", also with
    // two blanks, then follows a level 2 item and lands at level 3 as its child.
    const Case cases[] = {
        { "empty list", {}, {} },
        { "outline lines", { "f.ini", "\t[a]", "\t\tk=1", "\t\tk=2", "\t[b]", "\t\tx" },
            { "1:f.ini", "2:[a]", "3:k=1", "3:k=2", "2:[b]", "3:x" } },
        { "lines before the first section form their own subtree",
            { "f.ini", "\t\t;c1", "\t\t;c2", "\t\t;c3", "\t[a]", "\t\tk" },
            { "1:f.ini", "2:;c1", "3:;c2", "3:;c3", "2:[a]", "3:k" } },
        { "one leading blank on the first line is dropped", { " f.ini", "\tx" },
            { "1:f.ini", "2:x" } },
        { "spaces and tabs count alike", { "f", " \tx", "\t y" }, { "1:f", "2:x", "3:y" } },
        { "blanks inside and at the end stay", { "f", "\ta  b \t" }, { "1:f", "2:a  b \t" } },
        { "a line of blanks is an item with empty text", { "f", "\t\t", "\tz" },
            { "1:f", "2:", "2:z" } },
        { "fewer blanks climb up", { "a", " b", "  c", "   d", " e", "f" },
            { "1:a", "2:b", "3:c", "4:d", "2:e", "1:f" } },
        { "several top items", { "a", "b", " c" }, { "1:a", "1:b", "2:c" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OutlineTree tree = treeOf(c.lines);
        EXPECT_EQ(itemsOf(tree), c.items);
    }
}

TEST(OutlineTree, PlacesLinesWithHundredsOfLeadingBlanks)
{
    Strings lines;
    Strings items;
    for (std::size_t blanks = 0; blanks < 300; ++blanks) {
        lines.push_back(
            std::string(blanks, blanks % 2 ? ' ' : '\t') + "x" + std::to_string(blanks));
        items.push_back(std::to_string(blanks + 1) + ":x" + std::to_string(blanks));
    }
    OutlineTree tree = treeOf(lines);
    EXPECT_EQ(itemsOf(tree), items);
    // The expanded flags share their bytes with the levels: neither may disturb the other.
    tree.ExpandAll(0);
    EXPECT_EQ(itemsOf(tree), items);
    EXPECT_EQ(tree.RowCount(), 300u);
    EXPECT_TRUE(tree.Expanded(298));
    // End is one past the last descendant: item 298 has the single child 299, so its end is 300,
    // the same as for the root of the whole chain.
    EXPECT_EQ(tree.End(298), 300u);
    EXPECT_EQ(tree.End(0), 300u);
    tree.Collapse(0);
    EXPECT_FALSE(tree.Expanded(298));
    EXPECT_EQ(tree.End(298), 300u);
}

TEST(OutlineTree, KnowsParentsChildrenAndSiblings)
{
    const OutlineTree tree = treeOf({ "f", "\t[a]", "\t\tk1", "\t\tk2", "\t[b]", "g" });
    EXPECT_EQ(tree.Parent(0), OutlineTree::none);
    EXPECT_EQ(tree.Parent(2), 1u);
    EXPECT_EQ(tree.Parent(4), 0u);
    EXPECT_EQ(tree.FirstChild(0), 1u);
    EXPECT_EQ(tree.FirstChild(2), OutlineTree::none);
    EXPECT_EQ(tree.NextSibling(1), 4u);
    EXPECT_EQ(tree.NextSibling(2), 3u);
    EXPECT_EQ(tree.NextSibling(3), OutlineTree::none);
    // Item 5 comes right after [b] but is a top item, so the end of a subtree is a sibling only
    // when the levels agree.
    EXPECT_EQ(tree.NextSibling(4), OutlineTree::none);
    EXPECT_EQ(tree.NextSibling(0), 5u);
    EXPECT_EQ(tree.End(0), 5u);
    EXPECT_FALSE(tree.HasChildren(4));
}

TEST(OutlineTree, RejectsALineTooDeepAndKeepsWhatCameBefore)
{
    struct Case
    {
        const char *name;
        Strings lines;
        Strings items;
        Strings rows;
    };
    const Case cases[] = {
        { "two leading blanks on the first line", { "  f.ini", "\tx" }, {}, {} },
        { "two blanks more than the last level", { "f", "\tx", "\t\t\t\ty", "\tz" },
            { "1:f", "2:x" }, { "+f" } },
        { "a tab and two spaces after a top item", { "a", "b", "\t  c", " d" }, { "1:a", "1:b" },
            { "a", "b" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutlineTree tree;
        try {
            tree.Assign(listOf(c.lines));
            ADD_FAILURE() << "no failure";
        } catch (const EOutlineError &failure) {
            EXPECT_EQ(failure.Message(), fileLoadErrorMessage);
        }
        EXPECT_EQ(itemsOf(tree), c.items);
        EXPECT_EQ(rowsOf(tree), c.rows);
    }
}

TEST(OutlineTree, ExpandsAndCollapsesItsRows)
{
    // Items 0 to 6 in this order; ";d" is a child of ";c", by the level rule for lines before the
    // first section.
    OutlineTree tree = treeOf({ "f", "\t\t;c", "\t\t;d", "\t[a]", "\t\tk1", "\t\tk2", "\t[b]" });
    EXPECT_EQ(rowsOf(tree), (Strings { "+f" })); // all items start collapsed

    tree.Expand(0);
    EXPECT_EQ(rowsOf(tree), (Strings { "-f", "+;c", "+[a]", "[b]" }));
    tree.Expand(3);
    EXPECT_EQ(rowsOf(tree), (Strings { "-f", "+;c", "-[a]", "k1", "k2", "[b]" }));
    // The rows now hold items 0 1 3 4 5 6, so item 5 is at row 4; item 2 is hidden under the
    // collapsed ";c" and has no row.
    EXPECT_EQ(tree.RowOf(5), 4u);
    EXPECT_EQ(tree.RowOf(2), OutlineTree::noRow);

    tree.Expand(3); // already expanded
    tree.Expand(4); // no children
    EXPECT_EQ(rowsOf(tree), (Strings { "-f", "+;c", "-[a]", "k1", "k2", "[b]" }));

    // Collapsing collapses every descendant; expanding again shows children collapsed.
    tree.Collapse(0);
    EXPECT_EQ(rowsOf(tree), (Strings { "+f" }));
    EXPECT_FALSE(tree.Expanded(3));
    tree.Expand(0);
    EXPECT_EQ(rowsOf(tree), (Strings { "-f", "+;c", "+[a]", "[b]" }));
    tree.Collapse(6); // collapsed already
    EXPECT_EQ(rowsOf(tree), (Strings { "-f", "+;c", "+[a]", "[b]" }));
}

TEST(OutlineTree, FindsTheFirstRowFromAnItem)
{
    OutlineTree tree = treeOf({ "f", "\t[a]", "\t\tk1", "\t\tk2", "\t[b]", "g" });
    tree.Expand(0);
    // Rows: f [a] [b] g, i.e. items 0 1 4 5.
    EXPECT_EQ(tree.FirstRowFrom(0), 0u);
    EXPECT_EQ(tree.FirstRowFrom(2), 2u); // hidden k1: the next shown item is [b]
    // FirstRowFrom of an item and of its end bound the subtree's rows as a half-open range: [a]
    // covers rows 1 to 2, and f covers rows 0 to 3.
    EXPECT_EQ(tree.FirstRowFrom(tree.End(1)), 2u);
    EXPECT_EQ(tree.FirstRowFrom(tree.End(0)), 3u);
    // Item 6 is one past the last, which is a valid argument, so the range also works for a
    // subtree that ends the document.
    EXPECT_EQ(tree.FirstRowFrom(6), tree.RowCount());
}

TEST(OutlineTree, ExpandsAllDescendants)
{
    OutlineTree tree = treeOf({ "f", "\t\t;c", "\t\t;d", "\t[a]", "\t\tk1", "\t[b]", "g", " h" });
    tree.Expand(0);
    tree.Expand(3);
    tree.ExpandAll(0);
    // The subtree of f ends before "g", which therefore stays collapsed; [a], expanded beforehand,
    // must not be shown twice.
    EXPECT_EQ(rowsOf(tree), (Strings { "-f", "-;c", ";d", "-[a]", "k1", "[b]", "+g" }));
    tree.Collapse(1);
    EXPECT_EQ(rowsOf(tree), (Strings { "-f", "+;c", "-[a]", "k1", "[b]", "+g" }));
    tree.ExpandAll(5); // no children: nothing happens
    tree.ExpandAll(6);
    EXPECT_EQ(rowsOf(tree), (Strings { "-f", "+;c", "-[a]", "k1", "[b]", "-g", "h" }));
}

TEST(OutlineTree, ExpandingAHiddenItemOpensItsAncestors)
{
    OutlineTree tree = treeOf({ "a", " b", "  c", "   d" });
    tree.Expand(2);
    EXPECT_EQ(rowsOf(tree), (Strings { "-a", "-b", "-c", "d" }));
}

TEST(OutlineTree, ClearsAndReassignsFromScratch)
{
    OutlineTree tree = treeOf({ "f", "\tx", "\t\ty" });
    tree.ExpandAll(0);
    tree.Assign(listOf({ "g", "\tz" }));
    EXPECT_EQ(itemsOf(tree), (Strings { "1:g", "2:z" }));
    // Item 0 was expanded in the old tree; its successor with the same number must start
    // collapsed.
    EXPECT_EQ(rowsOf(tree), (Strings { "+g" }));
    tree.Clear();
    EXPECT_EQ(tree.ItemCount(), 0u);
    EXPECT_EQ(tree.RowCount(), 0u);
}

TEST(OutlineTree, KeepsItsTextWhenTheListChangesOrGoes)
{
    OutlineTree tree;
    {
        TStringList list;
        list.SetText("f\n\tx\n");
        tree.Assign(list);
        list.Put(1, "\tchanged");
        list.Clear();
    }
    EXPECT_EQ(itemsOf(tree), (Strings { "1:f", "2:x" }));
}

TEST(OutlineTree, HandlesAMillionItems)
{
    TStringList list;
    list.Add("big.ini");
    for (int s = 0; s < 50'000; ++s) {
        list.Add("\t[s]");
        for (int k = 0; k < 19; ++k)
            list.Add("\t\tk=v");
    }
    OutlineTree tree;
    tree.Assign(list);
    // One top item plus 50,000 sections of 20 items each, the section line and its 19 keys.
    ASSERT_EQ(tree.ItemCount(), 1'000'001u);
    tree.ExpandAll(0);
    EXPECT_EQ(tree.RowCount(), 1'000'001u);
    // With everything expanded each item's row equals its number, which gives an exact value to
    // check deep in the list.
    EXPECT_EQ(tree.RowOf(999'999), 999'999u);
    tree.Collapse(1);
    EXPECT_EQ(tree.RowCount(), 1'000'001u - 19);
    tree.Collapse(0);
    EXPECT_EQ(tree.RowCount(), 1u);
}

// Items with more descendants, or parents further back, than a 16-bit distance reaches, some
// at levels their level byte does not hold: expanding and collapsing them must leave their
// places as they were and show exactly their rows.
TEST(OutlineTree, ExpandsAndCollapsesItemsWithFarEndsAndParents)
{
    TStringList list;
    list.Add("f");
    list.Add("\t[a]");
    for (int k = 0; k < 70'000; ++k)
        list.Add("\t\tk");
    list.Add("\t[b]");
    for (std::size_t b = 2; b < 127; ++b)
        list.Add(std::string(b, ' ') + "x");
    // Below the first level that a level byte does not hold.
    for (int k = 0; k < 70'000; ++k)
        list.Add(std::string(127, '\t') + "y");
    list.Add(std::string(128, '\t') + "z");
    list.Add("\t[c]");
    const OutlineTree::Item a = 1, b = 70'002, apart = b + 125, y = apart + 1;
    const OutlineTree::Item lastY = y + 69'999, c = lastY + 2;
    const auto placesOf = [](const OutlineTree &tree) {
        std::vector<std::size_t> places;
        for (OutlineTree::Item i = 0; i < tree.ItemCount(); ++i) {
            places.push_back(tree.Level(i));
            places.push_back(tree.Parent(i));
            places.push_back(tree.End(i));
        }
        return places;
    };
    for (const std::size_t threads : { 1, 4 }) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        OutlineTree tree;
        tree.Assign(list, threads);
        ASSERT_EQ(tree.ItemCount(), c + 1);
        EXPECT_EQ(tree.End(a), b);
        EXPECT_EQ(tree.Parent(b - 1), a);
        EXPECT_EQ(tree.NextSibling(a), b);
        EXPECT_EQ(tree.NextSibling(b), c);
        EXPECT_EQ(tree.Level(apart), 127u);
        EXPECT_EQ(tree.End(apart), c);
        EXPECT_EQ(tree.Parent(lastY), apart);
        EXPECT_EQ(tree.Level(lastY), 128u);
        EXPECT_EQ(tree.NextSibling(y), y + 1);
        EXPECT_EQ(tree.NextSibling(lastY), OutlineTree::none);
        EXPECT_EQ(tree.End(lastY), lastY + 2);
        const std::vector<std::size_t> places = placesOf(tree);

        tree.ExpandAll(0);
        EXPECT_EQ(tree.RowCount(), tree.ItemCount());
        for (const OutlineTree::Item item : { 0u, a, b, apart, lastY })
            EXPECT_TRUE(tree.Expanded(item)) << "item " << item;
        EXPECT_FALSE(tree.Expanded(y));
        EXPECT_EQ(placesOf(tree), places);

        tree.Collapse(apart);
        EXPECT_EQ(tree.RowCount(), tree.ItemCount() - (c - apart - 1));
        EXPECT_FALSE(tree.Expanded(lastY));
        tree.Collapse(a);
        EXPECT_EQ(tree.RowOf(b), a + 1);
        EXPECT_EQ(placesOf(tree), places);

        // Revealing an item opens its ancestors through their far ends.
        tree.Collapse(0);
        tree.Expand(lastY);
        EXPECT_EQ(tree.RowOf(lastY + 1), tree.RowOf(lastY) + 1);
        EXPECT_EQ(tree.RowOf(b - 1), OutlineTree::noRow);
        EXPECT_EQ(tree.RowOf(c), tree.RowCount() - 1);
        tree.ExpandExactly({ 0, a });
        EXPECT_EQ(tree.RowCount(), 1 + 3 + 70'000u);
        EXPECT_FALSE(tree.Expanded(apart));
        EXPECT_EQ(placesOf(tree), places);
    }
}

// Large lists are placed in parts by several threads: every item's level, parent and end must
// be those of placing the lines one after another, a failing line included, wherever the edges
// between parts fall.
TEST(OutlineTree, PlacesLargeListsAsLineAfterLine)
{
    struct Model
    {
        std::vector<std::size_t> levels, parents, ends;
        bool failed = false;
    };
    // The placement rule, plainly: each line after the path of the one before.
    const auto modelOf = [](const std::vector<std::size_t> &blanks) {
        Model model;
        std::vector<std::size_t> path;
        for (std::size_t i = 0; i < blanks.size(); ++i) {
            if (blanks[i] > path.size() + 1) {
                model.failed = true;
                break;
            }
            const std::size_t level = std::min(blanks[i], path.size());
            while (path.size() > level) {
                model.ends[path.back()] = i;
                path.pop_back();
            }
            model.levels.push_back(level + 1);
            model.parents.push_back(level == 0 ? OutlineTree::none : path.back());
            model.ends.push_back(i + 1);
            path.push_back(i);
        }
        for (const std::size_t item : path)
            model.ends[item] = model.levels.size();
        return model;
    };
    constexpr std::size_t size = 300'000;
    unsigned seed = 11;
    const auto next = [&seed](std::size_t limit) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % limit;
    };
    std::vector<std::pair<const char *, std::vector<std::size_t>>> cases;
    {
        std::vector<std::size_t> outline { 0, 2, 2 }; // lines before the first section
        while (outline.size() < size)
            outline.push_back(next(20) == 0 ? 1 : 2);
        cases.emplace_back("outline lines", outline);
        outline[size / 2 + 3] = 5;
        cases.emplace_back("outline lines, one too deep halfway", outline);
    }
    {
        std::vector<std::size_t> walk { 0 };
        std::size_t depth = 1;
        while (walk.size() < size) {
            const std::size_t b = next(4) == 0 ? next(depth + 2) : std::min(depth, 1 + next(6));
            walk.push_back(b);
            depth = std::min(b, depth) + 1;
        }
        cases.emplace_back("a random walk of levels", walk);
    }
    {
        std::vector<std::size_t> stairs;
        while (stairs.size() < size) {
            for (std::size_t b = 0; b < 700 && stairs.size() < size; ++b)
                stairs.push_back(b);
            for (std::size_t b = 700; b-- > 1 && stairs.size() < size;)
                stairs.push_back(next(3) == 0 ? b / 2 : b);
        }
        cases.emplace_back("stairs hundreds of levels deep", stairs);
        stairs[size - 10] = stairs[size - 11] + 3;
        cases.emplace_back("stairs, one too deep near the end", stairs);
    }
    // Parents and ends further than a 16-bit distance reaches, within parts and across them.
    {
        std::vector<std::size_t> flat { 0, 1 };
        flat.resize(size, 2);
        cases.emplace_back("one section of keys", flat);
        flat[size - 5] = 5;
        cases.emplace_back("one section of keys, one too deep near the end", flat);
    }
    {
        std::vector<std::size_t> nested { 0 };
        const auto run = [&](std::size_t b, std::size_t count) {
            for (std::size_t i = 0; i < count && nested.size() < size; ++i)
                nested.push_back(b);
        };
        while (nested.size() < size) {
            run(1, 1);
            run(2, 65'534); // the longest subtree whose end still fits
            run(1, 1);
            run(2, 65'535);
            run(1, 1);
            run(2, 3);
            run(1, 1);
            run(2, 1);
            run(3, 80'000); // a long subtree among the section's keys, then far keys after it
            run(2, 70'000);
        }
        cases.emplace_back("long sections beside and inside one another", nested);
    }
    {
        std::vector<std::size_t> deep;
        const auto run = [&](std::size_t b, std::size_t count) {
            for (std::size_t i = 0; i < count && deep.size() < size; ++i)
                deep.push_back(b);
        };
        for (std::size_t b = 0; b < 200; ++b)
            run(b, 1);
        run(200, 70'000); // far children on a level kept apart
        run(126, 1);
        run(127, 70'000); // far children of the last level a byte holds
        run(125, 70'000);
        for (std::size_t depth = 126; deep.size() < size;) {
            const std::size_t b = std::min(depth, 120 + next(12));
            run(b, 1 + next(3));
            depth = std::min(b, depth) + 1;
        }
        cases.emplace_back("a long chain, then long runs at levels around a byte's limit", deep);
    }
    for (const auto &[name, blanks] : cases) {
        SCOPED_TRACE(name);
        TStringList list;
        std::string line;
        for (const std::size_t b : blanks) {
            line.assign(b, b % 3 ? '\t' : ' ');
            line += 'x';
            list.Add(line);
        }
        const Model model = modelOf(blanks);
        for (const std::size_t threads : { 0, 1, 3, 8 }) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            OutlineTree tree;
            bool failed = false;
            try {
                tree.Assign(list, threads);
            } catch (const EOutlineError &) {
                failed = true;
            }
            EXPECT_EQ(failed, model.failed);
            ASSERT_EQ(tree.ItemCount(), model.levels.size());
            for (OutlineTree::Item i = 0; i < tree.ItemCount(); ++i) {
                ASSERT_EQ(tree.Level(i), model.levels[i]) << "item " << i;
                ASSERT_EQ(tree.Parent(i), model.parents[i]) << "item " << i;
                ASSERT_EQ(tree.End(i), model.ends[i]) << "item " << i;
                const std::size_t parent = model.parents[i];
                const std::size_t limit
                    = parent == OutlineTree::none ? model.ends.size() : model.ends[parent];
                ASSERT_EQ(
                    tree.NextSibling(i), model.ends[i] < limit ? model.ends[i] : OutlineTree::none)
                    << "item " << i;
            }
            // All collapsed: the top items are the rows.
            EXPECT_EQ(tree.RowCount(),
                static_cast<std::size_t>(std::count(model.levels.begin(), model.levels.end(), 1u)));
        }
    }
}

// Keeps its own list of the rows from nothing but the tree's reports, as a view would, and
// a log of the reports.
class RowMirror : public OutlineTreeObserver
{
public:
    // The rows start empty: a caller fills them from the tree before registering the mirror, since
    // registering sends no report.
    explicit RowMirror(const OutlineTree &tree)
        : tree_(tree)
    { }

    void TreeReset() override
    {
        log.push_back("reset");
        rows.clear();
        for (std::size_t r = 0; r < tree_.RowCount(); ++r)
            rows.push_back(tree_.ItemAtRow(r));
    }
    // Comes before the tree drops the rows, so ItemAtRow still answers for them; the range
    // excludes last.
    void RowsHiding(std::size_t first, std::size_t last) override
    {
        log.push_back("hiding " + std::to_string(first) + "-" + std::to_string(last));
        // Still shown while being told.
        for (std::size_t r = first; r < last; ++r)
            EXPECT_EQ(tree_.ItemAtRow(r), rows.at(r));
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(first),
            rows.begin() + static_cast<std::ptrdiff_t>(last));
    }
    // Comes after the tree has the rows, the reverse of hiding. Inserting in ascending order keeps
    // each position valid: with one row held, "shown 1-3" inserts at 1, then at 2.
    void RowsShown(std::size_t first, std::size_t last) override
    {
        log.push_back("shown " + std::to_string(first) + "-" + std::to_string(last));
        for (std::size_t r = first; r < last; ++r)
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(r), tree_.ItemAtRow(r));
    }
    void ExpandedChanged(std::uint32_t item) override
    {
        log.push_back("toggled " + std::to_string(item));
    }

    std::vector<OutlineTree::Item> rows;
    Strings log;

private:
    const OutlineTree &tree_;
};

std::vector<OutlineTree::Item> rowItems(const OutlineTree &tree)
{
    std::vector<OutlineTree::Item> rows;
    for (std::size_t r = 0; r < tree.RowCount(); ++r)
        rows.push_back(tree.ItemAtRow(r));
    return rows;
}

TEST(OutlineTree, ReportsEachChangeOfItsRows)
{
    const Strings lines = { "f", "\t[a]", "\t\tk1", "\t\t\tdeep", "\t\tk2", "\t[b]", "\t\tx" };
    struct Case
    {
        const char *name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(OutlineTree &);
        Strings log;
    };
    const Case cases[] = {
        { "expand", [](OutlineTree &t) { t.Expand(0); }, { "shown 1-3", "toggled 0" } },
        { "expand a hidden item opens its ancestors first", [](OutlineTree &t) { t.Expand(2); },
            { "shown 1-3", "toggled 0", "shown 2-4", "toggled 1", "shown 3-4", "toggled 2" } },
        { "collapse hides every visible descendant",
            [](OutlineTree &t) {
                t.Expand(2);
                // All five rows below f go in one report, and only item 0 is reported as toggled,
                // though items 1 and 2 collapse with it.
                t.Collapse(0);
            },
            { "shown 1-3", "toggled 0", "shown 2-4", "toggled 1", "shown 3-4", "toggled 2",
                "hiding 1-6", "toggled 0" } },
        { "expand all shows the whole range",
            [](OutlineTree &t) {
                t.Expand(0);
                // Item 1 opens first, showing k1 and k2 at rows 2 and 3. Those two rows are then
                // hidden and the full range k1, deep, k2 is shown as 2-5, so item 2 is toggled
                // without a shown report of its own.
                t.ExpandAll(1);
            },
            { "shown 1-3", "toggled 0", "shown 2-4", "toggled 1", "hiding 2-4", "shown 2-5",
                "toggled 2" } },
        { "reveal", [](OutlineTree &t) { t.Reveal(3); },
            { "shown 1-3", "toggled 0", "shown 2-4", "toggled 1", "shown 3-4", "toggled 2" } },
        { "nothing to do tells nothing",
            [](OutlineTree &t) {
                t.Collapse(0);
                // Item 3 is hidden and has no children, so its ancestors stay closed, whereas
                // Reveal on the same item opens them.
                t.Expand(3);
                t.ExpandAll(6);
            },
            {} },
        { "clear", [](OutlineTree &t) { t.Clear(); }, { "reset" } },
        { "assign",
            [](OutlineTree &t) {
                // One Assign gives two resets, and the mirror rereads its rows at each, so the
                // tree must be readable both times.
                t.Assign(listOf({ "g", "\tx" }));
            },
            { "reset", "reset" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutlineTree tree = treeOf(lines);
        RowMirror mirror(tree);
        mirror.rows = rowItems(tree);
        tree.AddObserver(&mirror);
        c.change(tree);
        EXPECT_EQ(mirror.log, c.log);
        EXPECT_EQ(mirror.rows, rowItems(tree));
    }
}

TEST(OutlineTree, AViewFollowingItsReportsKeepsItsRowsThroughAnyChanges)
{
    // A deeper tree, changed at random; after every change the mirror matches the tree.
    Strings lines = { "f" };
    for (int s = 0; s < 6; ++s) {
        lines.push_back("\t[s" + std::to_string(s) + "]");
        for (int k = 0; k < 4; ++k) {
            lines.push_back("\t\tk" + std::to_string(k));
            if (k % 2 == 0)
                lines.push_back("\t\t\tsub");
        }
    }
    OutlineTree tree = treeOf(lines);
    RowMirror mirror(tree);
    mirror.rows = rowItems(tree);
    tree.AddObserver(&mirror);
    unsigned seed = 7;
    auto next = [&seed](unsigned bound) {
        // Unsigned arithmetic wraps, which is defined, and the upper bits are used because the low
        // bits of such a generator repeat quickly. The fixed seed gives the same steps in each
        // run: from 7 the first draw is 52332, and modulo the 43 items that picks item 1.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    const auto count = static_cast<unsigned>(tree.ItemCount());
    for (int step = 0; step < 400; ++step) {
        const auto item = static_cast<OutlineTree::Item>(next(count));
        switch (next(4)) {
        case 0:
            tree.Expand(item);
            break;
        case 1:
            if (tree.RowOf(item) != OutlineTree::noRow)
                tree.Collapse(item);
            break;
        case 2:
            tree.ExpandAll(item);
            break;
        default:
            tree.Reveal(item);
            break;
        }
        // Stops at the first mismatch, because a mirror that has gone wrong would make the later
        // steps fail as well.
        ASSERT_EQ(mirror.rows, rowItems(tree)) << "step " << step;
    }
    tree.RemoveObserver(&mirror);
    // The next check needs f to be open here: collapsing a closed item changes no rows, and the
    // two lists would still be equal. The fixed seed keeps this end state the same from run to
    // run.
    tree.Collapse(0);
    EXPECT_NE(mirror.rows, rowItems(tree)); // no longer told
}

} // namespace
