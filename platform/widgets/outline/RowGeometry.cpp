/*
 * Converts between row numbers, levels and viewport pixels by plain arithmetic on one row height,
 * a top row and a horizontal offset. Vertical answers count from the top row; horizontal ones all
 * derive from TextLeft.
 */
#include "widgets/outline/RowGeometry.h"

#include "core/tree/OutlineTree.h"

#include <algorithm>

namespace iniview {

// The height is raised to at least 1 because the methods below divide by it.
RowGeometry::RowGeometry(
    int rowHeight, std::size_t topRow, std::int64_t horizontalOffset, bool drawsSigns)
    : rowHeight_(std::max(1, rowHeight))
    , topRow_(topRow)
    , horizontalOffset_(horizontalOffset)
    , drawsSigns_(drawsSigns)
{ }

std::int64_t RowGeometry::RowTop(std::size_t row) const
{
    // Signed: a row above the top one lies above the viewport.
    const std::int64_t rows
        = row >= topRow_ ? std::int64_t(row - topRow_) : -std::int64_t(topRow_ - row);
    return rows * rowHeight_;
}

std::size_t RowGeometry::RowAt(int y, std::size_t rows) const
{
    if (y < 0)
        return OutlineTree::noRow;
    const std::size_t row = FirstRowFrom(y);
    return row < rows ? row : OutlineTree::noRow;
}

// With rows 16 high and top row 5, y 40 gives 5 + 40 / 16 = 7; a negative y counts as 0.
std::size_t RowGeometry::FirstRowFrom(int top) const
{
    return topRow_ + static_cast<std::size_t>(std::max(0, top) / rowHeight_);
}

// The end is exclusive, so a paint loop runs while row < end; a bottom above the viewport ends at
// the top row.
std::size_t RowGeometry::EndRowTo(int bottom, std::size_t rows) const
{
    if (bottom < 0)
        return std::min(rows, topRow_);
    return std::min(rows, FirstRowFrom(bottom) + 1);
}

std::size_t RowGeometry::FullRows(int height) const
{
    return static_cast<std::size_t>(std::max(1, height / rowHeight_));
}

std::int64_t RowGeometry::TextLeft(unsigned level) const
{
    return std::int64_t(rowHeight_) * level - horizontalOffset_;
}

std::int64_t RowGeometry::SignLeft(unsigned level) const
{
    return TextLeft(level) - rowHeight_;
}

std::int64_t RowGeometry::SignMiddle(unsigned level) const
{
    return SignLeft(level) + (rowHeight_ - 1) / 2;
}

bool RowGeometry::OnSign(unsigned level, bool hasChildren, int x) const
{
    return HasSign(hasChildren) && x >= SignLeft(level) && x < TextLeft(level);
}

} // namespace iniview
