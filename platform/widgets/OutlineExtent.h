#pragma once

#include "OutlineTree.h"

#include <QFont>
#include <QFontMetricsF>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// The width of the widest visible row of an outline: its indentation (the indent times its
// level) plus the width of its displayed text.
//
// A text's width is the sum of the advances of its characters as DisplayText shows them,
// each measured once per font and kept in a table, decoded on the fly without building a
// string, so measuring a row costs a table look-up per character, not a text layout; kerning
// is left out, which is exact enough for a scroll bar. Each item's width is kept once known (4
// bytes an item). The visible rows' widths are counted in a histogram, so showing or hiding rows
// costs a histogram update per row shown or hidden and the widest row is its last key: expanding,
// collapsing and expanding all cost what they show or hide, never the tree size.
class OutlineExtent
{
public:
    // Forgets every text width and counted row; the next rows are measured in `font` and
    // indented by `indent` pixels a level. Character advances are kept while the font stays.
    void Reset(const QFont &font, int indent);
    // Counts, or stops counting, the rows [first, last) of `tree`.
    void AddRows(const OutlineTree &tree, std::size_t first, std::size_t last);
    void RemoveRows(const OutlineTree &tree, std::size_t first, std::size_t last);
    // The widest counted row's indentation plus text width, 0 when none is counted.
    std::uint64_t Widest() const { return rows_.empty() ? 0 : rows_.rbegin()->first; }
    // The width of `item`'s displayed text as measured here.
    std::uint32_t TextWidth(const OutlineTree &tree, OutlineTree::Item item);

private:
    static constexpr std::uint32_t unknown = UINT32_MAX;

    std::uint64_t rowWidth(const OutlineTree &tree, OutlineTree::Item item);
    // Measures `unit` and keeps its advance.
    std::int32_t measure(char16_t unit);
    // Measures a character beyond U+FFFF, which is rare enough not to be kept.
    std::int32_t measureOutsideBmp(char32_t point) const;

    QFont font_;
    QFontMetricsF metrics_ { font_ };
    int indent_ = 0;
    std::vector<std::int32_t> advances_; // per UTF-16 unit in 1/64 px, negative until measured
    std::vector<std::uint32_t> widths_; // per item, `unknown` until measured
    std::map<std::uint64_t, std::size_t> rows_; // row width -> count of counted rows
};
