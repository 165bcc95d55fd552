#include "core/tree/ExpansionState.h"

#include "core/lines/TStringList.h"
#include "core/tree/OutlineTree.h"

#include "LineLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace iniview;

namespace {

using Strings = std::vector<std::string>;

// The rows as "+" collapsed and "-" expanded items with children, "*" after `current`.
Strings rowsOf(const OutlineTree &tree, OutlineTree::Item current)
{
    Strings rows;
    // Only showing rows are visited, so children of a collapsed item are left out, and a current
    // item hidden that way would leave no star.
    for (std::size_t r = 0; r < tree.RowCount(); ++r) {
        const auto item = tree.ItemAtRow(r);
        const char *mark = !tree.HasChildren(item) ? "" : tree.Expanded(item) ? "-" : "+";
        rows.push_back(mark + std::string(tree.Text(item)) + (item == current ? "*" : ""));
    }
    return rows;
}

TEST(ExpansionState, FindsTheExpandedAndTheCurrentItemsAgainByTheirPaths)
{
    // Items are numbered by line from 0: [a] is 1, [b] is 4 and y is 6, the numbers used in the
    // loop below.
    const Strings before
        = { "f.ini", "\t[a]", "\t\tk1", "\t\tk2", "\t[b]", "\t\tx", "\t\ty", "\t[c]", "\t\tz" };
    struct Case
    {
        const char *name;
        Strings after;
        Strings rows;
    };
    // Before: f, [a] and [b] expanded, y current; [c] collapsed.
    const Case cases[] = {
        { "the same file", before, { "-f.ini", "-[a]", "k1", "k2", "-[b]", "x", "y*", "+[c]" } },
        { "lines added above",
            { "f.ini", "\t[new]", "\t\tn", "\t[a]", "\t\tk1", "\t\tk2", "\t[b]", "\t\tx", "\t\ty",
                "\t[c]", "\t\tz" },
            { "-f.ini", "+[new]", "-[a]", "k1", "k2", "-[b]", "x", "y*", "+[c]" } },
        { "the current item gone: its parent",
            { "f.ini", "\t[a]", "\t\tk1", "\t[b]", "\t\tx", "\t[c]", "\t\tz" },
            { "-f.ini", "-[a]", "k1", "-[b]*", "x", "+[c]" } },
        { "its section gone too: the file item", { "f.ini", "\t[a]", "\t\tk1" },
            { "-f.ini*", "-[a]", "k1" } },
        { "a section moved under another name keeps nothing of the old",
            { "f.ini", "\t[a]", "\t\tk1", "\t[B]", "\t\tx", "\t\ty" },
            { "-f.ini*", "-[a]", "k1", "+[B]" } },
        { "another file", { "g.ini", "\t[a]", "\t\tk1" }, { "+g.ini*" } },
        { "an empty file", {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutlineTree tree;
        tree.Assign(listOf(before));
        tree.Expand(1);
        tree.Expand(4);
        // The state has to be taken before the second Assign, since item numbers do not survive
        // it: with the lines added above, y moves from 6 to 8, and 6 becomes [b].
        const ExpansionState state = ExpansionState::Of(tree, 6);
        tree.Assign(listOf(c.after));
        const OutlineTree::Item current = state.RestoreOnto(tree);
        EXPECT_EQ(rowsOf(tree, current), c.rows);
    }
}

TEST(ExpansionState, RestoresAnItemWhoseAncestorsShareItsText)
{
    // The same text at three depths: each is found at its own.
    const Strings lines = { "f", "\tk", "\t\tk", "\t\t\tk", "\t\tk2" };
    OutlineTree tree;
    tree.Assign(listOf(lines));
    tree.Expand(2); // opens f and the first k on the way
    // Item 3 is the deepest k, with the path f, k, k, k; matching by text alone could stop at item
    // 1 or 2.
    const ExpansionState state = ExpansionState::Of(tree, 3);
    tree.Assign(listOf(lines));
    const OutlineTree::Item current = state.RestoreOnto(tree);
    EXPECT_EQ(current, 3u);
    EXPECT_EQ(rowsOf(tree, current), (Strings { "-f", "-k", "-k", "k*", "k2" }));
}

// A tree of `lines` with the items of `open` expanded, in that order.
OutlineTree treeOf(const Strings &lines, const std::vector<OutlineTree::Item> &open = {})
{
    OutlineTree tree;
    tree.Assign(listOf(lines));
    for (const OutlineTree::Item item : open)
        tree.Expand(item);
    return tree;
}

TEST(ExpansionState, KeepsWhatWasOpenWhereTextsRepeatPathsGoOrRunDeep)
{
    Strings chain; // 300 levels: "d" at each, the last "end"
    for (int level = 0; level < 300; ++level)
        chain.push_back(std::string(level, '\t') + (level == 299 ? "end" : "d"));
    Strings chainRows;
    for (int level = 0; level < 299; ++level)
        chainRows.push_back("-d");
    chainRows.push_back("end*");
    Strings brokenChain = chain; // level 150 renamed: what is below it is another path
    brokenChain[150] = std::string(150, '\t') + "other";
    Strings brokenRows(chainRows.begin(), chainRows.begin() + 150);
    brokenRows.back() += "*";
    brokenRows.push_back("+other");
    std::vector<OutlineTree::Item> chainOpen;
    for (OutlineTree::Item item = 0; item < 299; ++item)
        chainOpen.push_back(item);

    struct Case
    {
        const char *name;
        Strings before;
        std::vector<OutlineTree::Item> open; // expanded in this order
        OutlineTree::Item current;
        Strings after;
        Strings rows;
    };
    const Case cases[] = {
        { "siblings of one text share their path: opening one opens both",
            { "f", "\t[a]", "\t\tk", "\t[a]", "\t\tk2", "\t[b]", "\t\tx" }, { 0, 3 }, 3,
            { "f", "\t[a]", "\t\tk", "\t[a]", "\t\tk2", "\t[b]", "\t\tx" },
            { "-f", "-[a]*", "k", "-[a]", "k2", "+[b]" } },
        { "the current item is looked for below the first sibling of its parent's text",
            { "f", "\t[a]", "\t\tk", "\t[a]", "\t\tk2" }, { 0, 3 }, 4,
            { "f", "\t[a]", "\t\tk", "\t[a]", "\t\tk2" }, { "-f", "-[a]*", "k", "-[a]", "k2" } },
        { "the first of repeated current texts", { "f", "\t[a]", "\t\tk", "\t\tk" }, { 0, 1 }, 3,
            { "f", "\t[a]", "\t\tk", "\t\tk" }, { "-f", "-[a]", "k*", "k" } },
        { "a text repeated under another parent is another path",
            { "f", "\ta", "\t\tx", "\t\t\t1", "\tb", "\t\tx", "\t\t\t2" }, { 0, 1, 4, 5 }, 6,
            { "f", "\ta", "\t\tx", "\t\t\t1", "\tb", "\t\tx", "\t\t\t2" },
            { "-f", "-a", "+x", "-b", "-x", "2*" } },
        { "an expanded item whose parent is gone stays closed where its text comes again",
            { "f", "\ta", "\t\tx", "\t\t\t1", "\tb" }, { 0, 1, 2 }, 3,
            { "f", "\tb", "\t\tx", "\t\t\t1" }, { "-f*", "+b" } },
        { "expanded items gone, the others kept",
            { "f", "\t[a]", "\t\tk", "\t[b]", "\t\tx", "\t[c]", "\t\tz" }, { 0, 1, 3, 5 }, 0,
            { "f", "\t[c]", "\t\tz", "\t[d]", "\t\tq" }, { "-f*", "-[c]", "z", "+[d]" } },
        { "an expanded item whose children changed", { "f", "\t[a]", "\t\tk" }, { 0, 1 }, 1,
            { "f", "\t[a]", "\t\tj" }, { "-f", "-[a]*", "j" } },
        { "texts that differ only in length", { "f", "\tab", "\t\tk", "\tabc", "\t\tk" }, { 0, 3 },
            4, { "f", "\tab", "\t\tk", "\tabc", "\t\tk" }, { "-f", "+ab", "-abc", "k*" } },
        { "several top items", { "f", "\tk", "g", "\tk", "h", "\tk" }, { 2, 4 }, 5,
            { "f", "\tk", "g", "\tk", "h", "\tk" }, { "+f", "-g", "k", "-h", "k*" } },
        { "a path of 300 levels", chain, chainOpen, 299, chain, chainRows },
        { "a path of 300 levels broken in the middle", chain, chainOpen, 299, brokenChain,
            brokenRows },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutlineTree tree = treeOf(c.before, c.open);
        const ExpansionState state = ExpansionState::Of(tree, c.current);
        tree.Assign(listOf(c.after));
        const OutlineTree::Item current = state.RestoreOnto(tree);
        EXPECT_EQ(rowsOf(tree, current), c.rows);
    }
}

TEST(ExpansionState, RestoredOntoAnExpandedTreeCollapsesWhatWasNotOpen)
{
    // The state of a tree with only the file item open, restored onto one expanded whole.
    const Strings lines = { "f", "\ta", "\t\tb", "\t\t\tc", "\t\t\t\td", "\te", "\t\tg" };
    const ExpansionState state = ExpansionState::Of(treeOf(lines, { 0 }), 5);
    OutlineTree tree = treeOf(lines);
    tree.ExpandAll(0);
    const OutlineTree::Item current = state.RestoreOnto(tree);
    EXPECT_EQ(rowsOf(tree, current), (Strings { "-f", "+a", "+e*" }));
    tree.Expand(1); // a's descendants were collapsed with it
    EXPECT_EQ(rowsOf(tree, current), (Strings { "-f", "-a", "+b", "+e*" }));
}

// Random trees of few texts, so that texts repeat among siblings and across parents, with
// random items expanded, compared with what keeping the paths as texts gives.
TEST(ExpansionState, AgreesWithPathsKeptAsTextsOnRandomTrees)
{
    std::mt19937 random(25);
    const auto randomLines = [&random] {
        Strings lines;
        const int count = 1 + static_cast<int>(random() % 30);
        int level = 0;
        for (int i = 0; i < count; ++i) {
            level = i == 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(level + 2));
            lines.push_back(std::string(level, '\t') + "abc"[random() % 3]);
        }
        return lines;
    };
    const auto pathOf = [](const OutlineTree &tree, OutlineTree::Item item) {
        Strings path;
        for (OutlineTree::Item up = item; up != OutlineTree::none; up = tree.Parent(up))
            path.insert(path.begin(), std::string(tree.Text(up)));
        return path;
    };
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        OutlineTree tree;
        tree.Assign(listOf(randomLines()));
        for (int expand = 0; expand < 6; ++expand)
            tree.Expand(static_cast<OutlineTree::Item>(random() % tree.ItemCount()));
        const auto current = static_cast<OutlineTree::Item>(random() % tree.ItemCount());
        std::set<Strings> open;
        for (OutlineTree::Item item = 0; item < tree.ItemCount(); ++item) {
            if (tree.Expanded(item))
                open.insert(pathOf(tree, item));
        }
        const Strings currentPath = pathOf(tree, current);
        const ExpansionState state = ExpansionState::Of(tree, current);

        tree.Assign(listOf(randomLines()));
        // The current item's path, the first match at each level.
        OutlineTree::Item found = 0;
        OutlineTree::Item first = 0;
        auto end = static_cast<OutlineTree::Item>(tree.ItemCount());
        for (const std::string &text : currentPath) {
            OutlineTree::Item item = first;
            while (item < end && tree.Text(item) != text)
                item = tree.End(item);
            if (item >= end)
                break;
            found = item;
            first = item + 1;
            end = tree.End(item);
        }
        std::vector<bool> expanded(tree.ItemCount());
        for (OutlineTree::Item item = 0; item < tree.ItemCount(); ++item)
            expanded[item] = tree.HasChildren(item) && open.count(pathOf(tree, item)) > 0;
        for (auto up = tree.Parent(found); up != OutlineTree::none; up = tree.Parent(up))
            expanded[up] = true; // revealed
        Strings expected;
        std::vector<bool> shown(tree.ItemCount());
        for (OutlineTree::Item item = 0; item < tree.ItemCount(); ++item) {
            const OutlineTree::Item parent = tree.Parent(item);
            shown[item] = parent == OutlineTree::none || (shown[parent] && expanded[parent]);
            if (shown[item]) {
                const char *mark = !tree.HasChildren(item) ? "" : expanded[item] ? "-" : "+";
                expected.push_back(
                    mark + std::string(tree.Text(item)) + (item == found ? "*" : ""));
            }
        }
        const OutlineTree::Item restored = state.RestoreOnto(tree);
        EXPECT_EQ(rowsOf(tree, restored), expected);
    }
}

} // namespace
