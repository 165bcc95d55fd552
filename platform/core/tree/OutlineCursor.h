#pragma once

#include "core/tree/OutlineTree.h"
#include "core/tree/OutlineTreeObserver.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace iniview {

// The ways the current row moves.
enum class CursorMove {
    up, // the row above
    down, // the row below
    pageUp, // a page of rows up
    pageDown, // a page of rows down
    home, // the first row
    end, // the last row
    parent, // the current item's parent
    firstChild, // the current item's first child, when it is expanded
};

// The ways the current item opens and closes.
enum class CursorChange {
    expand, // shows its children
    collapse, // hides its descendants
    toggle, // expands it when collapsed, collapses it when expanded
    expandBelow, // expands it and every descendant
};

// The current item of an OutlineTree and everything that moves it, without any user interface:
// the moves of the keys, opening and closing items, and going to the next row that starts
// with what was typed. The current item is always a visible row, or OutlineTree::none when
// the tree has no rows; it follows the item it is in when that is collapsed, and becomes the
// first row whenever the tree is filled anew or cleared (it observes the tree for that).
class OutlineCursor : OutlineTreeObserver
{
public:
    // A cursor over `tree`, which must outlive it.
    explicit OutlineCursor(OutlineTree &tree);
    ~OutlineCursor() override;
    OutlineCursor(const OutlineCursor &) = delete;
    OutlineCursor &operator=(const OutlineCursor &) = delete;

    OutlineTree::Item Current() const { return current_; }
    // The current row; 0 when the tree has no rows.
    std::size_t Row() const;
    // Makes `row`, clamped to the rows there are, current; nothing when there are none.
    void SetRow(std::size_t row);
    // Makes `item` current, its collapsed ancestors expanded first. May raise (memory running
    // out while rows are shown), an observer's failure included.
    void GoTo(OutlineTree::Item item);

    // Moves the current row as `move` says; a page is `pageRows` rows (at least one). Moves
    // that have nowhere to go leave it where it is.
    void Move(CursorMove move, std::size_t pageRows);
    // Changes `item` (a visible row; nothing happens to a hidden one) as `how` says; when the
    // current item goes into a collapse, `item` becomes current. May raise as GoTo.
    void Change(OutlineTree::Item item, CursorChange how);
    // The same on the current item.
    void ChangeCurrent(CursorChange how);
    // Expands every top item and all below it, or collapses every top item.
    void ExpandAll();
    void CollapseAll();

    // Type-ahead: makes current the first row whose item `startsWith` accepts, looking from
    // the current row on (from the row after it when `fresh`, a new text being typed) and
    // wrapping around; leaves the current row when no row is accepted. Returns whether one was.
    bool TypeAhead(bool fresh, const std::function<bool(OutlineTree::Item)> &startsWith);

private:
    void TreeReset() override;
    void RowsHiding(std::size_t, std::size_t) override { }
    void RowsShown(std::size_t, std::size_t) override { }
    void ExpandedChanged(std::uint32_t) override { }

    OutlineTree &tree_;
    OutlineTree::Item current_ = OutlineTree::none;
};

} // namespace iniview
