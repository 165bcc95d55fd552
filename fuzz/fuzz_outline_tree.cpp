// The outline tree: placement of arbitrary lines, then expanding and collapsing, each step
// checked against a plain model of the tree.
#include "Check.h"

#include "core/failures/EOutlineError.h"
#include "core/lines/TStringList.h"
#include "core/tree/OutlineTree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace iniview;

namespace {

using Item = OutlineTree::Item;
constexpr Item none = OutlineTree::none;

// The tree as the placement rule builds it, with the expanded flags that the operations set.
struct Model
{
    std::vector<std::string> lines;
    std::vector<std::size_t> blanks;
    std::vector<unsigned> level;
    std::vector<Item> parent;
    std::vector<Item> end;
    std::vector<bool> expanded;
    bool rejected = false;

    std::size_t Count() const { return level.size(); }
    bool HasChildren(Item item) const { return end[item] > item + 1; }
};

// A line with t leading blanks after a last item at level a (0 when empty) is rejected when
// t > a + 1 and otherwise placed at level min(t, a) + 1 below the latest item one level up.
Model ReferencePlacement(const TStringList &lines)
{
    Model model;
    std::vector<Item> latestAt(1, none); // [l]: the latest item at level l; [0] the root
    for (std::size_t i = 0; i < lines.Count(); ++i) {
        const std::string line = lines.Strings(i);
        std::size_t t = 0;
        while (t < line.size() && (line[t] == ' ' || line[t] == '\t'))
            ++t;
        const std::size_t a = model.level.empty() ? 0 : model.level.back();
        if (t > a + 1) {
            model.rejected = true;
            break;
        }
        const auto level = static_cast<unsigned>(std::min(t, a) + 1);
        const auto item = static_cast<Item>(model.Count());
        model.lines.emplace_back(line);
        model.blanks.push_back(t);
        model.level.push_back(level);
        model.parent.push_back(latestAt[level - 1]);
        latestAt.resize(level + 1);
        latestAt[level] = item;
    }

    // An item ends at the next item that is not deeper, or at the end.
    const auto count = static_cast<Item>(model.Count());
    model.end.assign(count, count);
    std::vector<Item> open;
    for (Item item = 0; item < count; ++item) {
        while (!open.empty() && model.level[open.back()] >= model.level[item]) {
            model.end[open.back()] = item;
            open.pop_back();
        }
        open.push_back(item);
    }
    model.expanded.assign(count, false);
    return model;
}

void ModelExpand(Model &model, Item item)
{
    if (model.expanded[item] || !model.HasChildren(item))
        return;
    for (Item up = item; up != none; up = model.parent[up])
        model.expanded[up] = true;
}

void ModelCollapse(Model &model, Item item)
{
    if (!model.expanded[item])
        return;
    for (Item inside = item; inside < model.end[item]; ++inside)
        model.expanded[inside] = false;
}

void ModelExpandAll(Model &model, Item item)
{
    if (!model.HasChildren(item))
        return;
    ModelExpand(model, item);
    for (Item inside = item; inside < model.end[item]; ++inside)
        model.expanded[inside] = model.HasChildren(inside);
}

bool IsBlanks(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

void CheckTree(const OutlineTree &tree, const Model &model)
{
    Require(tree.ItemCount() == model.Count(), "the placed items are those of the reference");
    std::vector<bool> visible(model.Count());
    std::vector<Item> rows;
    for (Item item = 0; item < model.Count(); ++item) {
        const Item parent = tree.Parent(item);
        Require(parent == model.parent[item], "each item has its reference parent");
        Require(tree.Level(item) == model.level[item], "each item has its reference level");
        Require(parent == none ? tree.Level(item) == 1 : tree.Level(item) == tree.Level(parent) + 1,
            "a child is one level below its parent");
        Require(tree.End(item) == model.end[item], "each item ends after its last descendant");
        Require(tree.HasChildren(item) == model.HasChildren(item), "HasChildren is right");
        Require(tree.FirstChild(item) == (model.HasChildren(item) ? item + 1 : none),
            "FirstChild is right");
        const Item limit = parent == none ? Item(model.Count()) : model.end[parent];
        Require(tree.NextSibling(item) == (model.end[item] < limit ? model.end[item] : none),
            "NextSibling is right");

        const std::string &line = model.lines[item];
        const std::size_t blanks = model.blanks[item];
        Require(tree.Text(item) == std::string_view(line).substr(blanks),
            "an item's text is its line without the leading blanks");
        Require(IsBlanks(std::string_view(line).substr(0, blanks))
                && (tree.Text(item).empty() || !IsBlanks(tree.Text(item).substr(0, 1))),
            "exactly the leading blanks are cut off");

        Require(tree.Expanded(item) == model.expanded[item], "the expanded flags are right");
        Require(!tree.Expanded(item) || parent == none || tree.Expanded(parent),
            "no collapsed item has an expanded descendant");
        visible[item] = parent == none || (visible[parent] && tree.Expanded(parent));
        if (visible[item])
            rows.push_back(item);
    }

    Require(tree.RowCount() == rows.size(), "the rows are the items whose ancestors are expanded");
    for (std::size_t row = 0; row < rows.size(); ++row)
        Require(tree.ItemAtRow(row) == rows[row], "the rows are the visible items in order");
    std::size_t row = 0;
    for (Item item = 0; item < model.Count(); ++item) {
        const std::size_t expected = visible[item] ? row++ : OutlineTree::noRow;
        Require(tree.RowOf(item) == expected, "RowOf gives the row of a visible item, or none");
    }
}

// Assigns the lines, placed by `threads` threads at once, and checks the outcome of the
// placement; returns its reference.
Model AssignChecked(OutlineTree &tree, std::string_view text, std::size_t threads)
{
    TStringList lines;
    lines.SetText(text);
    Model model = ReferencePlacement(lines);
    bool rejected = false;
    try {
        tree.Assign(lines, threads);
    } catch (const EOutlineError &error) {
        Require(error.Message() == "File load error", "the rejection says File load error");
        rejected = true;
    }
    Require(rejected == model.rejected, "Assign fails exactly on a line too deep for its place");

    // The tree keeps its own copy of the texts: changing the list must not reach it.
    for (std::size_t i = 0; i < lines.Count(); ++i)
        lines.Put(i, std::string(lines.Strings(i).size(), '#'));
    CheckTree(tree, model);
    return model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Up to the first NUL the bytes are the lines; after it, three bytes an operation.
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t nul = std::min(input.find('\0'), input.size());
    std::string_view operations = input.substr(std::min(nul + 1, input.size()));

    OutlineTree tree;
    Model model = AssignChecked(tree, input, 1);

    for (int step = 0; step < 512 && operations.size() >= 3; ++step) {
        const auto code = std::uint8_t(operations[0]);
        const std::size_t pick = std::uint8_t(operations[1]) << 8 | std::uint8_t(operations[2]);
        operations.remove_prefix(3);
        if (code % 8 == 7) {
            // In parts, whatever the length: the joins between parts must not show.
            model = AssignChecked(tree, input, 1 + pick % 4);
            continue;
        }
        // Odd codes pick among the visible rows, even ones among all items.
        const std::size_t choices = code % 2 ? tree.RowCount() : tree.ItemCount();
        if (choices == 0)
            continue;
        const Item item = code % 2 ? tree.ItemAtRow(pick % choices) : Item(pick % choices);
        switch (code % 8 / 2) {
        case 0:
            tree.Expand(item);
            ModelExpand(model, item);
            break;
        case 1:
            tree.Collapse(item);
            ModelCollapse(model, item);
            break;
        case 2:
            tree.ExpandAll(item);
            ModelExpandAll(model, item);
            break;
        default:
            // code 6: collapse then expand again, which must show only the children.
            tree.Collapse(item);
            ModelCollapse(model, item);
            tree.Expand(item);
            ModelExpand(model, item);
            break;
        }
        CheckTree(tree, model);
    }
    return 0;
}
