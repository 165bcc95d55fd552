#include "core/tree/ExpansionState.h"

#include "core/lines/TStringList.h"
#include "core/tree/OutlineTree.h"

#include "LineLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace iniview;

namespace {

using Strings = std::vector<std::string>;

// The rows as "+" collapsed and "-" expanded items with children, "*" after `current`.
Strings rowsOf(const OutlineTree &tree, OutlineTree::Item current)
{
    Strings rows;
    for (std::size_t r = 0; r < tree.RowCount(); ++r) {
        const auto item = tree.ItemAtRow(r);
        const char *mark = !tree.HasChildren(item) ? "" : tree.Expanded(item) ? "-" : "+";
        rows.push_back(mark + std::string(tree.Text(item)) + (item == current ? "*" : ""));
    }
    return rows;
}

TEST(ExpansionState, FindsTheExpandedAndTheCurrentItemsAgainByTheirPaths)
{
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
    const ExpansionState state = ExpansionState::Of(tree, 3);
    tree.Assign(listOf(lines));
    const OutlineTree::Item current = state.RestoreOnto(tree);
    EXPECT_EQ(current, 3u);
    EXPECT_EQ(rowsOf(tree, current), (Strings { "-f", "-k", "-k", "k*", "k2" }));
}

} // namespace
