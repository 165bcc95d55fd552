#pragma once

#include "core/tree/OutlineTree.h"
#include "core/tree/OutlineTreeObserver.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace iniview {

// The width of the widest visible row of an outline whose width is known: its indentation (the
// indent times its level) plus the width of its displayed text.
//
// A text's width is the sum of the advances of its characters as DisplayText shows them,
// each measured once per font and kept in a table, read with DisplayChars without building a
// string, so measuring a row costs a table look-up per character, not a text layout; kerning
// is left out, which is exact enough for a scroll bar. Each item's row width is kept once known
// (4 bytes an item). Counted rows are kept in a flat histogram indexed by width, with the widest
// one remembered, so showing or hiding a row is O(1) and the widest row is read at once.
//
// A text longer than a stretch (16 KiB) also keeps, per stretch, where its characters start
// and how wide the text before is, so the part of it that can be seen is found by reading one
// stretch, wherever the text is scrolled to. Whether a text is UTF-8 is decided once, when it
// is measured, and kept with its width.
//
// It follows the rows of its tree itself, as an observer: every row shown is counted, every
// row hidden uncounted, and a tree filled anew or cleared starts it afresh in the same font.
// A row that could not be counted for want of memory has the counts made again from scratch
// by the next MeasureAhead, so until then the extent is not settled.
//
// Widths are measured ahead of need by MeasureAhead, in short slices run while idle, in
// document order. Rows shown in a large batch (more than eagerRows) before their width is known
// are not measured on the spot: they are counted when MeasureAhead reaches them, so Widest(),
// and with it a horizontal scroll bar, may grow a moment after such rows appear. Smaller
// batches are measured at once. Either way showing, hiding and expanding all cost what they
// show or hide, never the tree size.
class OutlineExtent : OutlineTreeObserver
{
public:
    // Rows shown at once up to this many are measured on the spot.
    static constexpr std::size_t eagerRows = 4096;

    // The part of a row's displayed text that can be seen.
    struct Piece
    {
        // The characters, tabs and line breaks as spaces, so they are drawn on one line.
        QString text;
        // Pixels from the start of the whole text to the first character of `text`.
        double left = 0;
        // The whole text's width in pixels.
        std::uint64_t width = 0;
    };

    // A part of a row's displayed text, in pixels from the text's start.
    struct Span
    {
        std::uint64_t left = 0;
        std::uint64_t width = 0;
    };

    // The extent of the rows of `tree`, which must outlive it; nothing is measured until Reset.
    explicit OutlineExtent(const OutlineTree &tree);
    ~OutlineExtent() override;
    OutlineExtent(const OutlineExtent &) = delete;
    OutlineExtent &operator=(const OutlineExtent &) = delete;

    // Forgets every text width and counted row, then counts the rows shown, measured in `font`
    // and indented by `indent` pixels a level. Character advances are kept while the font
    // stays. May raise (memory running out).
    void Reset(const QFont &font, int indent);
    // Measures items not measured yet, in document order, until `budget` has passed, counting
    // those that are visible rows; true when every item is measured and counted.
    bool MeasureAhead(std::chrono::nanoseconds budget);
    // Whether every item is measured and every row counted.
    bool Settled() const { return !stale_ && ahead_ >= tree_.ItemCount(); }
    // The widest counted row's indentation plus text width, 0 when none is counted.
    std::uint64_t Widest() const;
    // The characters of visible row `item`'s text that cover the `span` pixels from `from`
    // pixels after the text's start, starting at the character `from` falls on, at most a few
    // times `span` characters; the row is measured (and counted) first when it is not yet.
    // Costs what is shown, plus at most one stretch, whatever the text's length.
    Piece Visible(OutlineTree::Item item, std::uint64_t from, std::uint64_t span);

    // Where the characters of `item`'s text from byte `from` up to byte `to` are drawn; both
    // are where characters start (or the text's end). The row is measured (and counted, when
    // visible) first when it is not yet. Costs a stretch at most, plus the characters between.
    Span Between(OutlineTree::Item item, std::size_t from, std::size_t to);

private:
    void TreeReset() override;
    void RowsHiding(std::size_t first, std::size_t last) override;
    void RowsShown(std::size_t first, std::size_t last) override;
    void ExpandedChanged(std::uint32_t) override { }
    // Forgets every width and count, in the font and indent kept.
    void forget();
    // Counts, or stops counting, the rows [first, last).
    void addRows(std::size_t first, std::size_t last);
    void removeRows(std::size_t first, std::size_t last);

    // An item's entry in widths_: its row width, or `unknown`, and the flag `notUtf8`.
    static constexpr std::uint32_t widthBits = 0x7FFFFFFFu;
    static constexpr std::uint32_t unknown = widthBits;
    // A row width of this or more is kept as this: the exact one is its LongText's.
    static constexpr std::uint32_t beyond = unknown - 1;
    static constexpr std::uint32_t notUtf8 = 0x80000000u;
    // Row widths below this are counted in the flat histogram, wider ones in a map.
    static constexpr std::uint32_t flatWidths = 1u << 16;
    // The bytes between two marks of a long text.
    static constexpr std::size_t stretch = std::size_t(1) << 14;

    // Where a stretch of a long text starts: the byte offset of a character in the text and
    // the advances of the characters before it.
    struct Mark
    {
        std::uint64_t at;
        std::uint64_t units;
    };
    // A text longer than a stretch: its marks, in order, and its whole width in units.
    struct LongText
    {
        std::vector<Mark> marks;
        std::uint64_t units = 0;
    };

    bool known(OutlineTree::Item item) const
    {
        return item < widths_.size() && (widths_[item] & widthBits) != unknown;
    }
    // Measures `item`'s row and keeps its width; returns the width.
    std::uint64_t measureRow(OutlineTree::Item item);
    // The width of `item`'s row, whose kept width is `kept`.
    std::uint64_t rowWidth(OutlineTree::Item item, std::uint32_t kept) const;
    // The width of `item`'s text in units; sets `utf8` to whether it is UTF-8, and keeps the
    // marks of a long text.
    std::uint64_t textUnits(OutlineTree::Item item, bool &utf8);
    void count(std::uint64_t width);
    void uncount(std::uint64_t width);
    // The advance of `point` in units, as it is drawn.
    std::int32_t advance(char32_t point)
    {
        if (point < 0x10000) {
            const std::int32_t found = advances_[point];
            return found >= 0 ? found : measure(static_cast<char16_t>(point));
        }
        const auto found = outsideBmp_.find(point);
        return found != outsideBmp_.end() ? found->second : measureOutsideBmp(point);
    }
    // Measures `unit` and keeps its advance.
    std::int32_t measure(char16_t unit);
    // Measures a character beyond U+FFFF and keeps its advance.
    std::int32_t measureOutsideBmp(char32_t point);

    const OutlineTree &tree_;
    bool stale_ = false; // rows went uncounted: counted again by the next MeasureAhead
    QFont font_;
    QFontMetricsF metrics_ { font_ };
    int indent_ = 0;
    std::vector<std::int32_t> advances_; // per UTF-16 unit in 1/64 px, negative until measured
    std::unordered_map<char32_t, std::int32_t> outsideBmp_; // the same beyond U+FFFF
    std::vector<std::uint32_t> widths_; // per item, `unknown` until measured; grows on demand
    std::unordered_map<OutlineTree::Item, LongText> long_; // the measured texts of many bytes
    OutlineTree::Item ahead_ = 0; // the items before it are all measured
    std::vector<std::uint32_t> counts_; // row width -> count of counted rows, below flatWidths
    std::uint32_t widest_ = 0; // the widest width with a count in counts_, or 0
    std::map<std::uint64_t, std::size_t> wide_; // counts of rows of flatWidths and wider
};

} // namespace iniview
