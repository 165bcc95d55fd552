#include "OutlineExtent.h"

#include "DisplayText.h"

#include <QString>

#include <algorithm>
#include <cmath>

void OutlineExtent::Reset(const QFont &font, int indent)
{
    metrics_ = QFontMetricsF(font);
    indent_ = indent;
    advances_.assign(0x10000, -1.0);
    widths_.clear();
    widths_.shrink_to_fit();
    rows_.clear();
}

double OutlineExtent::advance(char16_t unit)
{
    double &known = advances_[unit];
    if (known < 0) {
        // A tab is drawn as a space (tabs are not expanded).
        const QChar shown = unit == u'\t' ? QChar(u' ') : QChar(unit);
        known = QChar::isSurrogate(unit) ? 0.0 : std::max(0.0, metrics_.horizontalAdvance(shown));
    }
    return known;
}

std::uint32_t OutlineExtent::TextWidth(const OutlineTree &tree, OutlineTree::Item item)
{
    if (widths_.size() < tree.ItemCount())
        widths_.resize(tree.ItemCount(), unknown);
    std::uint32_t &width = widths_[item];
    if (width != unknown)
        return width;

    const std::string_view bytes = tree.Text(item);
    double sum = 0;
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; })) {
        for (const char byte : bytes)
            sum += advance(static_cast<char16_t>(byte));
    } else {
        const QString text = DisplayText(bytes);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar unit = text[i];
            if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                sum += metrics_.horizontalAdvance(text.mid(i, 2));
                ++i;
            } else {
                sum += advance(unit.unicode());
            }
        }
    }
    width = static_cast<std::uint32_t>(std::min<double>(std::ceil(sum), unknown - 1));
    return width;
}

std::uint64_t OutlineExtent::rowWidth(const OutlineTree &tree, OutlineTree::Item item)
{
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
        if (found != rows_.end() && --found->second == 0)
            rows_.erase(found);
    }
}
