#pragma once

#include "core/tree/OutlineTree.h"
#include "widgets/outline/OutlineExtent.h"
#include "widgets/outline/RowGeometry.h"

#include <QPalette>
#include <QString>

#include <cstddef>

class QPainter;
class QRect;
class QWidget;

namespace iniview {

// Paints the rows of an outline control on its viewport: the tree lines, the plus or minus
// sign, the text, the current row's highlight and focus rectangle, and the mark of a match.
// Every place comes from RowGeometry, so what is painted is where mouse hits and screen
// readers find it. Made for one paint.
class RowPainter
{
public:
    // Paints with `painter` in the colours of `control` (its palette, enabled or not) on a
    // viewport `width` pixels wide; `treeLines`: whether the style draws tree lines.
    RowPainter(QPainter &painter, const QWidget &control, const RowGeometry &rows, int width,
        bool treeLines);

    // Fills `area` with the background.
    void PaintBackground(const QRect &area);
    // Paints the tree lines and the sign of `row`, which shows `item` of `tree`.
    void PaintLinesAndSign(const OutlineTree &tree, std::size_t row, OutlineTree::Item item);
    // Paints `piece` of `item`'s text in `row`; the current row (`current`) highlighted, with
    // the focus rectangle when `focused`. An item with empty text gets no mark.
    void PaintText(const OutlineTree &tree, std::size_t row, OutlineTree::Item item,
        const OutlineExtent::Piece &piece, bool current, bool focused);
    // Marks the first part of `piece` that matches `needle` as shown, ignoring case: in the
    // match colour on the current row (`current`), in a lighter form of it on the others. May
    // raise.
    void PaintMatch(const OutlineTree &tree, std::size_t row, OutlineTree::Item item,
        const OutlineExtent::Piece &piece, const QString &needle, bool current);
    // Whether text at viewport x `x` (of a row's text start) can be seen at all.
    bool TextShows(std::int64_t x) const { return x < width_; }

private:
    QPainter &painter_;
    const QPalette &colors_;
    QPalette::ColorGroup group_;
    RowGeometry rows_;
    int width_;
    bool treeLines_;
};

} // namespace iniview
