#include "core/tree/OutlineCursor.h"

#include <algorithm>

namespace iniview {

OutlineCursor::OutlineCursor(OutlineTree &tree)
    : tree_(tree)
{
    tree_.AddObserver(this);
    TreeReset();
}

OutlineCursor::~OutlineCursor()
{
    tree_.RemoveObserver(this);
}

void OutlineCursor::TreeReset()
{
    current_ = tree_.RowCount() > 0 ? tree_.ItemAtRow(0) : OutlineTree::none;
}

std::size_t OutlineCursor::Row() const
{
    return current_ == OutlineTree::none ? 0 : tree_.RowOf(current_);
}

void OutlineCursor::SetRow(std::size_t row)
{
    const std::size_t rows = tree_.RowCount();
    if (rows > 0)
        current_ = tree_.ItemAtRow(std::min(row, rows - 1));
}

void OutlineCursor::GoTo(OutlineTree::Item item)
{
    tree_.Reveal(item);
    current_ = item;
}

void OutlineCursor::Move(CursorMove move, std::size_t pageRows)
{
    if (current_ == OutlineTree::none)
        return;
    const std::size_t row = Row();
    const std::size_t page = std::max<std::size_t>(pageRows, 1);
    switch (move) {
    case CursorMove::up:
        SetRow(row > 0 ? row - 1 : 0);
        return;
    case CursorMove::down:
        SetRow(row + 1);
        return;
    case CursorMove::pageUp:
        SetRow(row > page ? row - page : 0);
        return;
    case CursorMove::pageDown:
        SetRow(row + std::min(page, tree_.RowCount()));
        return;
    case CursorMove::home:
        SetRow(0);
        return;
    case CursorMove::end:
        SetRow(tree_.RowCount());
        return;
    case CursorMove::parent:
        if (tree_.Parent(current_) != OutlineTree::none)
            current_ = tree_.Parent(current_);
        return;
    case CursorMove::firstChild:
        if (tree_.Expanded(current_))
            current_ = tree_.FirstChild(current_);
        return;
    }
}

void OutlineCursor::Change(OutlineTree::Item item, CursorChange how)
{
    if (item >= tree_.ItemCount() || tree_.RowOf(item) == OutlineTree::noRow)
        return;
    switch (how) {
    case CursorChange::expand:
        tree_.Expand(item);
        break;
    case CursorChange::collapse:
        tree_.Collapse(item);
        break;
    case CursorChange::toggle:
        if (tree_.Expanded(item))
            tree_.Collapse(item);
        else
            tree_.Expand(item);
        break;
    case CursorChange::expandBelow:
        tree_.ExpandAll(item);
        break;
    }
    // Only a collapse hides rows, and only those below `item`.
    if (current_ != OutlineTree::none && tree_.RowOf(current_) == OutlineTree::noRow)
        current_ = item;
}

void OutlineCursor::ChangeCurrent(CursorChange how)
{
    if (current_ != OutlineTree::none)
        Change(current_, how);
}

void OutlineCursor::ExpandAll()
{
    const auto count = static_cast<OutlineTree::Item>(tree_.ItemCount());
    for (OutlineTree::Item top = 0; top < count; top = tree_.End(top))
        Change(top, CursorChange::expandBelow);
}

void OutlineCursor::CollapseAll()
{
    const auto count = static_cast<OutlineTree::Item>(tree_.ItemCount());
    for (OutlineTree::Item top = 0; top < count; top = tree_.End(top))
        Change(top, CursorChange::collapse);
}

bool OutlineCursor::TypeAhead(bool fresh, const std::function<bool(OutlineTree::Item)> &startsWith)
{
    const std::size_t rows = tree_.RowCount();
    const std::size_t start = Row() + (fresh ? 1 : 0);
    for (std::size_t step = 0; step < rows; ++step) {
        const OutlineTree::Item item = tree_.ItemAtRow((start + step) % rows);
        if (startsWith(item)) {
            current_ = item;
            return true;
        }
    }
    return false;
}

} // namespace iniview
