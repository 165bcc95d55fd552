/*
 * Answers accessibility queries about one outline item from the outline's current tree and scroll
 * position. Row() turns the item into its present row on every call, and validity, text, rectangle
 * and state all depend on that result. An item without a row is therefore reported as invalid,
 * with empty text and an empty rectangle.
 */
#include "TOutlineItemAccessible.h"

#include "DisplayText.h"
#include "TOutline.h"

#include <QScrollBar>
#include <QWidget>

TOutlineItemAccessible::TOutlineItemAccessible(TOutline *outline, OutlineTree::Item item)
    : outline_(outline)
    , item_(item)
{ }

std::size_t TOutlineItemAccessible::Row() const
{
    // The bound is tested before RowOf sees the item: with 5 items in the tree, item 7 gives
    // noRow.
    if (!outline_ || item_ >= outline_->Tree().ItemCount())
        return OutlineTree::noRow;
    return outline_->Tree().RowOf(item_);
}

bool TOutlineItemAccessible::isValid() const
{
    return Row() != OutlineTree::noRow;
}

QWindow *TOutlineItemAccessible::window() const
{
    return outline_ ? outline_->window()->windowHandle() : nullptr;
}

QAccessibleInterface *TOutlineItemAccessible::parent() const
{
    return outline_ ? QAccessible::queryAccessibleInterface(outline_.data()) : nullptr;
}

QString TOutlineItemAccessible::text(QAccessible::Text t) const
{
    if (!isValid())
        return {};
    switch (t) {
    case QAccessible::Name:
        return DisplayText(outline_->Tree().Text(item_));
    case QAccessible::Description:
        return QStringLiteral("level %1").arg(outline_->Tree().Level(item_));
    default:
        return {};
    }
}

QRect TOutlineItemAccessible::rect() const
{
    const std::size_t row = Row();
    if (row == OutlineTree::noRow)
        return {};
    // The whole row from the sign slot to the right edge, in screen coordinates.
    const QWidget *view = outline_->viewport();
    const long long height = outline_->RowHeight();
    const long long top = outline_->verticalScrollBar()->value();
    // The scroll bar counts rows, not pixels: row 12 with row 10 on top and a height of 20 gives y
    // = 40.
    const long long y = (static_cast<long long>(row) - top) * height;
    // Each level indents by one row height: level 3 at height 20, scrolled sideways by 15, starts
    // at 25.
    const long long x = height * (outline_->Tree().Level(item_) - 1) - outline_->HorizontalOffset();
    if (y < -height || y > view->height())
        return {}; // far off screen; no need for coordinates that may not fit
    const QPoint origin = view->mapToGlobal(QPoint(static_cast<int>(x), static_cast<int>(y)));
    // The width shrinks as x grows, which keeps the right edge at the viewport's edge, and it
    // stays at least 1 for deeply indented rows.
    return QRect(
        origin, QSize(std::max(1, view->width() - static_cast<int>(x)), static_cast<int>(height)));
}

QAccessible::State TOutlineItemAccessible::state() const
{
    QAccessible::State state;
    const std::size_t row = Row();
    if (row == OutlineTree::noRow) {
        state.invalid = true;
        return state;
    }
    const OutlineTree &tree = outline_->Tree();
    state.selectable = true;
    state.focusable = true;
    if (tree.HasChildren(item_)) {
        state.expandable = true;
        state.expanded = tree.Expanded(item_);
        state.collapsed = !tree.Expanded(item_);
    }
    if (row == outline_->CurrentRow()) {
        state.selected = true;
        state.focused = outline_->hasFocus();
    }
    const long long top = outline_->verticalScrollBar()->value();
    // The extra row counts one cut off at the bottom: 110 pixels at height 20 show 6 rows.
    const long long shown = outline_->viewport()->height() / outline_->RowHeight() + 1;
    const long long at = static_cast<long long>(row);
    if (at < top || at >= top + shown) {
        state.invisible = true;
        state.offscreen = true;
    }
    return state;
}
