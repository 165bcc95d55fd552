#include "core/tree/OutlineCursor.h"

#include "LineLists.h"
#include "core/tree/OutlineTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace iniview;

namespace {

using Strings = std::vector<std::string>;

void assign(OutlineTree &tree, const Strings &lines)
{
    tree.Assign(listOf(lines));
}

// The rows: "+" before a collapsed and "-" before an expanded item with children, "*" after
// the current row.
Strings rowsOf(const OutlineTree &tree, const OutlineCursor &cursor)
{
    Strings rows;
    for (std::size_t row = 0; row < tree.RowCount(); ++row) {
        const OutlineTree::Item item = tree.ItemAtRow(row);
        const char *mark = !tree.HasChildren(item) ? "" : tree.Expanded(item) ? "-" : "+";
        rows.push_back(mark + std::string(tree.Text(item)) + (item == cursor.Current() ? "*" : ""));
    }
    return rows;
}

const Strings sample = { "f.ini", "\t[a]", "\t\tk1", "\t\tk2", "\t[b]", "\t\tx", "\t[c]", "g" };

// One step of a case: a move (a page being three rows) or a change of the current item.
using Step = std::function<void(OutlineCursor &)>;
Step move(CursorMove how)
{
    return [how](OutlineCursor &cursor) { cursor.Move(how, 3); };
}
Step change(CursorChange how)
{
    return [how](OutlineCursor &cursor) { cursor.ChangeCurrent(how); };
}
const Step up = move(CursorMove::up), down = move(CursorMove::down),
           pageUp = move(CursorMove::pageUp), pageDown = move(CursorMove::pageDown),
           home = move(CursorMove::home), end = move(CursorMove::end),
           left = move(CursorMove::parent), right = move(CursorMove::firstChild),
           toggle = change(CursorChange::toggle), plus = change(CursorChange::expand),
           minus = change(CursorChange::collapse), star = change(CursorChange::expandBelow);

TEST(OutlineCursor, AnswersEveryMoveAndChangeOfTheInteraction)
{
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        Strings rows;
    };
    const Case cases[] = {
        { "a fresh assignment", {}, { "+f.ini*", "g" } },
        { "toggle expands", { toggle }, { "-f.ini*", "+[a]", "+[b]", "[c]", "g" } },
        { "toggle again collapses", { toggle, toggle }, { "+f.ini*", "g" } },
        { "toggle on an item without children", { down, toggle }, { "+f.ini", "g*" } },
        { "+ expands", { plus }, { "-f.ini*", "+[a]", "+[b]", "[c]", "g" } },
        { "+ on an expanded item", { plus, plus }, { "-f.ini*", "+[a]", "+[b]", "[c]", "g" } },
        { "- collapses it and all below", { star, minus }, { "+f.ini*", "g" } },
        { "- on a collapsed item", { minus }, { "+f.ini*", "g" } },
        { "* expands all below", { star },
            { "-f.ini*", "-[a]", "k1", "k2", "-[b]", "x", "[c]", "g" } },
        { "* on a child", { plus, down, star },
            { "-f.ini", "-[a]*", "k1", "k2", "+[b]", "[c]", "g" } },
        { "Down", { plus, down }, { "-f.ini", "+[a]*", "+[b]", "[c]", "g" } },
        { "Down at the end stays", { end, down }, { "+f.ini", "g*" } },
        { "Up", { plus, down, down, up }, { "-f.ini", "+[a]*", "+[b]", "[c]", "g" } },
        { "Up at the top stays", { up }, { "+f.ini*", "g" } },
        { "End", { star, end }, { "-f.ini", "-[a]", "k1", "k2", "-[b]", "x", "[c]", "g*" } },
        { "Home", { star, end, home }, { "-f.ini*", "-[a]", "k1", "k2", "-[b]", "x", "[c]", "g" } },
        { "Page Down moves a page of 3 rows", { star, pageDown },
            { "-f.ini", "-[a]", "k1", "k2*", "-[b]", "x", "[c]", "g" } },
        { "Page Down near the end stops at the last row", { star, pageDown, pageDown, pageDown },
            { "-f.ini", "-[a]", "k1", "k2", "-[b]", "x", "[c]", "g*" } },
        { "Page Up", { star, end, pageUp },
            { "-f.ini", "-[a]", "k1", "k2", "-[b]*", "x", "[c]", "g" } },
        { "Page Up near the top stops at the first row", { star, down, pageUp },
            { "-f.ini*", "-[a]", "k1", "k2", "-[b]", "x", "[c]", "g" } },
        { "Left goes to the parent", { star, down, down, left },
            { "-f.ini", "-[a]*", "k1", "k2", "-[b]", "x", "[c]", "g" } },
        { "Left on a top item", { plus, left }, { "-f.ini*", "+[a]", "+[b]", "[c]", "g" } },
        { "Right goes to the first child of an expanded item", { plus, right },
            { "-f.ini", "+[a]*", "+[b]", "[c]", "g" } },
        { "Right on a collapsed item", { plus, down, right },
            { "-f.ini", "+[a]*", "+[b]", "[c]", "g" } },
        { "Right on an item without children", { end, right }, { "+f.ini", "g*" } },
        { "collapsing the item that holds the current row makes that item current",
            { star, down, down, [](OutlineCursor &c) { c.Change(0, CursorChange::collapse); } },
            { "+f.ini*", "g" } },
        { "collapsing another item keeps the current row",
            { star, end, [](OutlineCursor &c) { c.Change(1, CursorChange::collapse); } },
            { "-f.ini", "+[a]", "-[b]", "x", "[c]", "g*" } },
        { "a hidden item is not changed",
            { [](OutlineCursor &c) { c.Change(1, CursorChange::expand); } }, { "+f.ini*", "g" } },
        { "expand all", { [](OutlineCursor &c) { c.ExpandAll(); } },
            { "-f.ini*", "-[a]", "k1", "k2", "-[b]", "x", "[c]", "g" } },
        { "collapse all from a row deep down",
            { star, down, down, [](OutlineCursor &c) { c.CollapseAll(); } }, { "+f.ini*", "g" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutlineTree tree;
        OutlineCursor cursor(tree);
        assign(tree, sample);
        for (const Step &step : c.steps)
            step(cursor);
        EXPECT_EQ(rowsOf(tree, cursor), c.rows);
    }
}

TEST(OutlineCursor, StartsOnTheFirstRowWheneverTheTreeIsFilledOrEmptied)
{
    OutlineTree tree;
    OutlineCursor cursor(tree);
    EXPECT_EQ(cursor.Current(), OutlineTree::none);
    EXPECT_EQ(cursor.Row(), 0u);
    cursor.Move(CursorMove::down, 3); // nothing to move on
    cursor.ChangeCurrent(CursorChange::expand);
    EXPECT_EQ(cursor.Current(), OutlineTree::none);

    assign(tree, sample);
    cursor.Move(CursorMove::end, 3);
    EXPECT_EQ(cursor.Current(), 7u);
    assign(tree, { "n.ini", "\t[s]" });
    EXPECT_EQ(cursor.Current(), 0u);
    cursor.Move(CursorMove::end, 3);
    // Filled in part before a line that does not fit: the first row all the same.
    EXPECT_ANY_THROW(assign(tree, { "m.ini", "\t\t\tdeep" }));
    EXPECT_EQ(rowsOf(tree, cursor), (Strings { "m.ini*" }));
    tree.Clear();
    EXPECT_EQ(cursor.Current(), OutlineTree::none);

    // A tree whose rows are set afresh (ExpandExactly) also starts it at the first row; GoTo
    // then reveals the item it is asked for.
    assign(tree, sample);
    cursor.GoTo(5);
    EXPECT_EQ(rowsOf(tree, cursor), (Strings { "-f.ini", "+[a]", "-[b]", "x*", "[c]", "g" }));
    tree.ExpandExactly({ 0 });
    EXPECT_EQ(rowsOf(tree, cursor), (Strings { "-f.ini*", "+[a]", "+[b]", "[c]", "g" }));
}

TEST(OutlineCursor, PagesNeverRunPastEitherEnd)
{
    OutlineTree tree;
    OutlineCursor cursor(tree);
    assign(tree, sample);
    cursor.ChangeCurrent(CursorChange::expandBelow);
    struct Case
    {
        const char *name;
        CursorMove move;
        std::size_t page;
        std::size_t from;
        std::size_t to;
    };
    const Case cases[] = {
        { "a page of none moves as one", CursorMove::pageDown, 0, 2, 3 },
        { "the largest page down", CursorMove::pageDown, std::size_t(-1), 2, 7 },
        { "the largest page up", CursorMove::pageUp, std::size_t(-1), 5, 0 },
        { "a page up of exactly the rows above", CursorMove::pageUp, 5, 5, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cursor.SetRow(c.from);
        cursor.Move(c.move, c.page);
        EXPECT_EQ(cursor.Row(), c.to);
    }
}

TEST(OutlineCursor, TypesAheadFromTheNextRowOrFromTheCurrentOneWrappingAround)
{
    OutlineTree tree;
    OutlineCursor cursor(tree);
    assign(tree, { "f.ini", "\tbanana", "\tberry", "\tbark", "\tcherry" });
    cursor.ChangeCurrent(CursorChange::expand);
    std::string typed;
    auto startsWith = [&](OutlineTree::Item item) { return tree.Text(item).starts_with(typed); };
    struct Case
    {
        const char *name;
        std::size_t from;
        bool fresh;
        const char *typed;
        bool found;
        std::size_t to;
    };
    const Case cases[] = {
        { "a new text from the row after the current one", 1, true, "b", true, 2 },
        { "more of the same text from the current row", 1, false, "ba", true, 1 },
        { "more of it, further on", 1, false, "bar", true, 3 },
        { "round past the last row", 3, true, "b", true, 1 },
        { "round to the current row itself", 4, true, "c", true, 4 },
        { "to the file item", 2, true, "f", true, 0 },
        { "nothing starts so: the row stays", 2, false, "x", false, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cursor.SetRow(c.from);
        typed = c.typed;
        EXPECT_EQ(cursor.TypeAhead(c.fresh, startsWith), c.found);
        EXPECT_EQ(cursor.Row(), c.to);
    }

    // Only the rows shown are looked at.
    cursor.SetRow(0);
    cursor.ChangeCurrent(CursorChange::collapse);
    typed = "cherry";
    EXPECT_FALSE(cursor.TypeAhead(true, startsWith));
    EXPECT_EQ(cursor.Row(), 0u);
}

} // namespace
