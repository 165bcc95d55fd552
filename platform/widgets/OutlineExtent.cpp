/*
 * Measures outline rows and counts them by pixel width in rows_. AddRows and RemoveRows both get a
 * row's width from rowWidth, which adds the indentation to TextWidth; that in turn sums character
 * advances from a table filled on first use. Reset must come first, since it creates the table,
 * and it drops the text widths and counts that depend on the font or the indent.
 */
#include "OutlineExtent.h"

#include "DisplayText.h"

#include <QString>

#include <algorithm>
#include <array>

namespace {

constexpr std::uint64_t unitsPerPixel = 64;

// The character DisplayText shows for `byte` in text that is not UTF-8.
char16_t cp1251Char(unsigned char byte)
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> chars {};
        for (int code = 0; code < 256; ++code) {
            // A single byte is ASCII or not UTF-8, so it is shown as in Windows-1251.
            const char single = static_cast<char>(code);
            chars[static_cast<std::size_t>(code)]
                = DisplayText(std::string_view(&single, 1))[0].unicode();
        }
        return chars;
    }();
    return table[byte];
}

// An advance in pixels as a whole number of units.
std::int32_t toUnits(double pixels)
{
    // The lower bound keeps a measured advance from being negative, which marks an unmeasured one;
    // the upper bound fits 32 bits. An advance of 7.5 pixels becomes 480.
    return static_cast<std::int32_t>(std::clamp(pixels * unitsPerPixel, 0.0, 1e9));
}

} // namespace

void OutlineExtent::Reset(const QFont &font, int indent)
{
    // The table is rebuilt only for another font, so a new indent or tree keeps the advances
    // already measured.
    if (advances_.empty() || font != font_) {
        font_ = font;
        metrics_ = QFontMetricsF(font);
        advances_.assign(0x10000, -1);
    }
    indent_ = indent;
    widths_.clear();
    widths_.shrink_to_fit();
    rows_.clear();
}

std::int32_t OutlineExtent::measure(char16_t unit)
{
    // A tab is drawn as a space (tabs are not expanded).
    const QChar shown = unit == u'\t' ? QChar(u' ') : QChar(unit);
    // Half of a surrogate pair has no glyph of its own and counts as zero.
    const double width = QChar::isSurrogate(unit) ? 0.0 : metrics_.horizontalAdvance(shown);
    return advances_[unit] = toUnits(width);
}

std::int32_t OutlineExtent::measureOutsideBmp(char32_t point) const
{
    return toUnits(metrics_.horizontalAdvance(QString::fromUcs4(&point, 1)));
}

std::uint32_t OutlineExtent::TextWidth(const OutlineTree &tree, OutlineTree::Item item)
{
    if (widths_.size() < tree.ItemCount())
        widths_.resize(tree.ItemCount(), unknown);
    std::uint32_t &width = widths_[item];
    if (width != unknown)
        return width;

    // The pointer stays valid through the loop because measure writes into the table without
    // resizing it.
    const std::int32_t *const known = advances_.data();
    auto advance = [&](char16_t unit) {
        const std::int32_t found = known[unit];
        return found >= 0 ? found : measure(unit);
    };
    const std::string_view bytes = tree.Text(item);
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = at + bytes.size();
    std::uint64_t sum = 0; // in units
    if (!IsUtf8(bytes)) {
        while (at != end)
            sum += advance(cp1251Char(*at++));
    } else {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            at += 3; // the mark is not shown
        while (at != end) {
            // Well-formed UTF-8: the lead byte tells the length.
            char32_t point = *at++;
            if (point < 0x80) {
                sum += advance(static_cast<char16_t>(point));
                continue;
            }
            // The lead byte's marker bits are masked off and each following byte adds six bits: E2
            // 82 AC gives 0x2000, 0x80 and 0x2C, together U+20AC.
            if (point >= 0xF0) {
                point = (point & 0x07) << 18 | (at[0] & 0x3Fu) << 12 | (at[1] & 0x3Fu) << 6
                    | (at[2] & 0x3Fu);
                at += 3;
            } else if (point >= 0xE0) {
                point = (point & 0x0F) << 12 | (at[0] & 0x3Fu) << 6 | (at[1] & 0x3Fu);
                at += 2;
            } else {
                point = (point & 0x1F) << 6 | (at[0] & 0x3Fu);
                at += 1;
            }
            sum += point < 0x10000 ? advance(static_cast<char16_t>(point))
                                   : measureOutsideBmp(point);
        }
    }
    // Rounds up to whole pixels, so 65 units give 2. The cap keeps a real width from equaling
    // `unknown`.
    width = static_cast<std::uint32_t>(
        std::min<std::uint64_t>((sum + unitsPerPixel - 1) / unitsPerPixel, unknown - 1));
    return width;
}

std::uint64_t OutlineExtent::rowWidth(const OutlineTree &tree, OutlineTree::Item item)
{
    // Widened to 64 bits before multiplying, so deep levels cannot overflow.
    return std::uint64_t(indent_) * tree.Level(item) + TextWidth(tree, item);
}

void OutlineExtent::AddRows(const OutlineTree &tree, std::size_t first, std::size_t last)
{
    for (std::size_t row = first; row < last; ++row)
        ++rows_[rowWidth(tree, tree.ItemAtRow(row))];
}

void OutlineExtent::RemoveRows(const OutlineTree &tree, std::size_t first, std::size_t last)
{
    for (std::size_t row = first; row < last; ++row) {
        const auto found = rows_.find(rowWidth(tree, tree.ItemAtRow(row)));
        // A width whose count reaches zero is erased, so rows_ holds only widths still in use.
        if (found != rows_.end() && --found->second == 0)
            rows_.erase(found);
    }
}
