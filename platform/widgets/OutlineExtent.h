#pragma once

#include "OutlineTree.h"

#include <QFont>
#include <QFontMetricsF>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// The width of the widest visible row of an outline whose width is known: its indentation (the
// indent times its level) plus the width of its displayed text.
//
// A text's width is the sum of the advances of its characters as DisplayText shows them,
// each measured once per font and kept in a table, decoded on the fly without building a
// string, so measuring a row costs a table look-up per character, not a text layout; kerning
// is left out, which is exact enough for a scroll bar. Each item's row width is kept once known
// (4 bytes an item). Counted rows are kept in a flat histogram indexed by width, with the widest
// one remembered, so showing or hiding a row is O(1) and the widest row is read at once.
//
// Widths are measured ahead of need by MeasureAhead, in short slices run while idle, in
// document order. Rows shown in a large batch (more than eagerRows) before their width is known
// are not measured on the spot: they are counted when MeasureAhead reaches them, so Widest(),
// and with it a horizontal scroll bar, may grow a moment after such rows appear. Smaller
// batches are measured at once. Either way showing, hiding and expanding all cost what they
// show or hide, never the tree size.
class OutlineExtent
{
public:
    // Rows shown at once up to this many are measured on the spot.
    static constexpr std::size_t eagerRows = 4096;

    // Forgets every text width and counted row; the next rows are measured in `font` and
    // indented by `indent` pixels a level. Character advances are kept while the font stays.
    void Reset(const QFont &font, int indent);
    // Counts, or stops counting, the rows [first, last) of `tree`. `tree` must be the tree
    // measured since the last Reset, and rows must be reported as they are shown and hidden.
    void AddRows(const OutlineTree &tree, std::size_t first, std::size_t last);
    void RemoveRows(const OutlineTree &tree, std::size_t first, std::size_t last);
    // Measures items not measured yet, in document order, until `budget` has passed, counting
    // those that are visible rows; true when every item of `tree` is measured.
    bool MeasureAhead(const OutlineTree &tree, std::chrono::nanoseconds budget);
    // Whether every item of `tree` is measured.
    bool Settled(const OutlineTree &tree) const { return ahead_ >= tree.ItemCount(); }
    // The widest counted row's indentation plus text width, 0 when none is counted.
    std::uint64_t Widest() const;

private:
    static constexpr std::uint32_t unknown = UINT32_MAX;
    // Row widths below this are counted in the flat histogram, wider ones in a map.
    static constexpr std::uint32_t flatWidths = 1u << 16;

    bool known(OutlineTree::Item item) const
    {
        return item < widths_.size() && widths_[item] != unknown;
    }
    // Measures `item`'s row and keeps its width.
    std::uint32_t measureRow(const OutlineTree &tree, OutlineTree::Item item);
    std::uint64_t textWidth(const OutlineTree &tree, OutlineTree::Item item);
    void count(std::uint32_t width);
    void uncount(std::uint32_t width);
    // Measures `unit` and keeps its advance.
    std::int32_t measure(char16_t unit);
    // Measures a character beyond U+FFFF, which is rare enough not to be kept.
    std::int32_t measureOutsideBmp(char32_t point) const;

    QFont font_;
    QFontMetricsF metrics_ { font_ };
    int indent_ = 0;
    std::vector<std::int32_t> advances_; // per UTF-16 unit in 1/64 px, negative until measured
    std::vector<std::uint32_t> widths_; // per item, `unknown` until measured; grows on demand
    OutlineTree::Item ahead_ = 0; // the items before it are all measured
    std::vector<std::uint32_t> counts_; // row width -> count of counted rows, below flatWidths
    std::uint32_t widest_ = 0; // the widest width with a count in counts_, or 0
    std::map<std::uint32_t, std::size_t> wide_; // counts of rows of flatWidths and wider
};
