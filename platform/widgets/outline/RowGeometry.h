#pragma once

#include <cstddef>
#include <cstdint>

namespace iniview {

// Where the rows of a TOutline lie in its viewport: each row is RowHeight pixels high, the
// text of an item at level n starts n row heights from the left edge (less the horizontal
// offset), and its sign sits in the square slot of one row height just left of the text.
// A plain value taken from the control at one moment; painting, mouse hits and assistive
// technology all ask it, so they agree on every pixel.
class RowGeometry
{
public:
    // `rowHeight` is at least 1; `topRow` is the row shown at y 0; `horizontalOffset` the
    // pixels scrolled off the left edge; `drawsSigns` whether the style draws signs at all.
    RowGeometry(int rowHeight, std::size_t topRow, std::int64_t horizontalOffset, bool drawsSigns);

    int RowHeight() const { return rowHeight_; }
    std::size_t TopRow() const { return topRow_; }

    // The viewport y of the top of `row`; negative for a row above the top row.
    std::int64_t RowTop(std::size_t row) const;
    // The row crossing viewport y `y`, or OutlineTree::noRow above the top or at `rows` and
    // below (`rows` is the number of visible rows).
    std::size_t RowAt(int y, std::size_t rows) const;
    // The first row crossing viewport heights from `top` on, and one past the last row (at
    // most `rows`) crossing them up to `bottom` inclusive.
    std::size_t FirstRowFrom(int top) const;
    std::size_t EndRowTo(int bottom, std::size_t rows) const;
    // The rows that fit wholly in a viewport `height` high, at least 1.
    std::size_t FullRows(int height) const;

    // The viewport x of the text of an item at `level`.
    std::int64_t TextLeft(unsigned level) const;
    // The viewport x of the left of the sign slot of an item at `level` (one row height wide,
    // ending where the text starts).
    std::int64_t SignLeft(unsigned level) const;
    // The viewport x of the middle of the sign slot of an item at `level`: where the tree lines
    // of that level run.
    std::int64_t SignMiddle(unsigned level) const;
    // Whether an item shows a sign: one with children, when the style draws signs.
    bool HasSign(bool hasChildren) const { return drawsSigns_ && hasChildren; }
    // Whether viewport x `x` is on the sign of an item at `level` (HasSign).
    bool OnSign(unsigned level, bool hasChildren, int x) const;

private:
    int rowHeight_;
    std::size_t topRow_;
    std::int64_t horizontalOffset_;
    bool drawsSigns_;
};

} // namespace iniview
