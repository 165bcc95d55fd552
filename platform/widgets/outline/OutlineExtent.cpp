#include "widgets/outline/OutlineExtent.h"

#include "text/DisplayChars.h"
#include "text/DisplayText.h"

#include <QString>

#include <algorithm>
#include <iterator>

namespace iniview {

namespace {

constexpr std::uint64_t unitsPerPixel = 64;

// The character drawn for `point`: a tab is not expanded and a line break does not break the
// row, so both are drawn (and measured) as a space.
char32_t shownPoint(char32_t point)
{
    switch (point) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u0085': // next line
    case u'\u2028': // line separator
    case u'\u2029': // paragraph separator
        return u' ';
    default:
        return point;
    }
}

// An advance in pixels as a whole number of units.
std::int32_t toUnits(double pixels)
{
    return static_cast<std::int32_t>(std::clamp(pixels * unitsPerPixel, 0.0, 1e9));
}

} // namespace

OutlineExtent::OutlineExtent(const OutlineTree &tree)
    : tree_(tree)
{
    tree_.AddObserver(this);
}

OutlineExtent::~OutlineExtent()
{
    tree_.RemoveObserver(this);
}

void OutlineExtent::Reset(const QFont &font, int indent)
{
    if (advances_.empty() || font != font_) {
        font_ = font;
        metrics_ = QFontMetricsF(font);
        advances_.assign(0x10000, -1);
        outsideBmp_.clear();
    }
    indent_ = indent;
    TreeReset();
}

void OutlineExtent::TreeReset()
{
    forget();
    if (advances_.empty())
        return; // not measuring before the first Reset
    try {
        addRows(0, tree_.RowCount());
    } catch (...) {
        stale_ = true;
        throw;
    }
}

void OutlineExtent::RowsShown(std::size_t first, std::size_t last)
{
    if (advances_.empty())
        return;
    try {
        addRows(first, last);
    } catch (...) {
        stale_ = true; // counted in part
        throw;
    }
}

void OutlineExtent::RowsHiding(std::size_t first, std::size_t last)
{
    if (!advances_.empty() && !stale_)
        removeRows(first, last);
}

void OutlineExtent::forget()
{
    stale_ = false;
    std::vector<std::uint32_t>().swap(widths_);
    long_.clear();
    ahead_ = 0;
    std::fill(
        counts_.begin(), counts_.begin() + std::min<std::size_t>(counts_.size(), widest_ + 1), 0u);
    widest_ = 0;
    wide_.clear();
}

std::uint64_t OutlineExtent::Widest() const
{
    return wide_.empty() ? widest_ : wide_.rbegin()->first;
}

void OutlineExtent::count(std::uint64_t width)
{
    if (width >= flatWidths) {
        ++wide_[width];
        return;
    }
    if (width >= counts_.size())
        counts_.resize(std::max<std::size_t>(width + 1, 2 * counts_.size()), 0);
    ++counts_[width];
    widest_ = std::max(widest_, static_cast<std::uint32_t>(width));
}

void OutlineExtent::uncount(std::uint64_t width)
{
    if (width >= flatWidths) {
        const auto found = wide_.find(width);
        if (found != wide_.end() && --found->second == 0)
            wide_.erase(found);
        return;
    }
    if (width >= counts_.size() || counts_[width] == 0)
        return;
    --counts_[width];
    // The next widest is below: walking down costs at most the histogram's size.
    while (widest_ > 0 && counts_[widest_] == 0)
        --widest_;
}

std::int32_t OutlineExtent::measure(char16_t unit)
{
    const QChar shown(static_cast<char16_t>(shownPoint(unit)));
    const double width = QChar::isSurrogate(unit) ? 0.0 : metrics_.horizontalAdvance(shown);
    return advances_[unit] = toUnits(width);
}

std::int32_t OutlineExtent::measureOutsideBmp(char32_t point)
{
    return outsideBmp_[point] = toUnits(metrics_.horizontalAdvance(QString::fromUcs4(&point, 1)));
}

std::uint64_t OutlineExtent::textUnits(OutlineTree::Item item, bool &utf8)
{
    const std::string_view bytes = tree_.Text(item);
    utf8 = IsUtf8(bytes);
    DisplayChars chars(bytes, utf8);
    LongText *marked = nullptr;
    if (bytes.size() > stretch) {
        marked = &long_[item];
        marked->marks.clear();
    }
    // The table's place stays while the font does; kept here, the loop below reads it once.
    const std::int32_t *const known = advances_.data();
    auto unitsOf = [&](char32_t point) {
        if (point < 0x10000 && known[point] >= 0)
            return known[point];
        return advance(point);
    };
    std::uint64_t sum = 0; // in units
    while (!chars.AtEnd()) {
        if (marked)
            marked->marks.push_back(Mark { chars.Offset(), sum });
        // A character may end past `stop`, never past the end.
        const std::size_t stop = std::min(chars.Offset() + stretch, bytes.size());
        while (chars.Offset() < stop)
            sum += unitsOf(chars.Next());
    }
    if (marked)
        marked->units = sum;
    return sum;
}

std::uint64_t OutlineExtent::rowWidth(OutlineTree::Item item, std::uint32_t kept) const
{
    if (kept < beyond)
        return kept;
    const auto found = long_.find(item);
    return found == long_.end() ? kept
                                : std::uint64_t(indent_) * tree_.Level(item)
            + (found->second.units + unitsPerPixel - 1) / unitsPerPixel;
}

std::uint64_t OutlineExtent::measureRow(OutlineTree::Item item)
{
    if (item >= widths_.size())
        widths_.resize(std::size_t(item) + 1, unknown);
    bool utf8 = true;
    const std::uint64_t units = textUnits(item, utf8);
    const std::uint64_t width
        = std::uint64_t(indent_) * tree_.Level(item) + (units + unitsPerPixel - 1) / unitsPerPixel;
    const auto kept = static_cast<std::uint32_t>(std::min<std::uint64_t>(width, beyond));
    widths_[item] = kept | (utf8 ? 0u : notUtf8);
    return width;
}

OutlineExtent::Piece OutlineExtent::Visible(
    OutlineTree::Item item, std::uint64_t from, std::uint64_t span)
{
    if (!known(item))
        count(measureRow(item)); // a visible row is counted once its width is known
    const bool utf8 = !(widths_[item] & notUtf8);
    const std::string_view bytes = tree_.Text(item);
    DisplayChars chars(bytes, utf8);

    Piece piece;
    const std::uint64_t first = from * unitsPerPixel;
    const std::uint64_t last = (from + span) * unitsPerPixel;
    std::uint64_t units = 0;
    if (const auto found = long_.find(item); found != long_.end()) {
        const std::vector<Mark> &marks = found->second.marks;
        piece.width = (found->second.units + unitsPerPixel - 1) / unitsPerPixel;
        // The last stretch that starts at or before `first`.
        const auto after = std::upper_bound(marks.begin(), marks.end(), first,
            [](std::uint64_t sought, const Mark &mark) { return sought < mark.units; });
        if (after != marks.begin()) {
            chars = DisplayChars(bytes, utf8, std::prev(after)->at);
            units = std::prev(after)->units;
        }
    } else {
        const std::uint64_t indent = std::uint64_t(indent_) * tree_.Level(item);
        const std::uint64_t row = widths_[item] & widthBits;
        piece.width = row > indent ? row - indent : 0;
    }
    // Skip the characters that end at or before `first`.
    while (first > 0 && !chars.AtEnd()) {
        const DisplayChars was = chars;
        const std::int32_t step = advance(chars.Next());
        if (units + std::uint64_t(step) > first) {
            chars = was;
            break;
        }
        units += std::uint64_t(step);
    }
    piece.left = static_cast<double>(units) / unitsPerPixel;
    // Characters without width (combining marks, controls) could make the piece unbounded.
    const std::uint64_t most = 4 * span + 64;
    while (!chars.AtEnd() && units < last && std::uint64_t(piece.text.size()) < most) {
        const char32_t point = shownPoint(chars.Next());
        units += std::uint64_t(advance(point));
        if (point < 0x10000) {
            piece.text += QChar(static_cast<char16_t>(point));
        } else {
            piece.text += QChar(QChar::highSurrogate(point));
            piece.text += QChar(QChar::lowSurrogate(point));
        }
    }
    return piece;
}

OutlineExtent::Span OutlineExtent::Between(OutlineTree::Item item, std::size_t from, std::size_t to)
{
    if (!known(item)) {
        const std::uint64_t width = measureRow(item);
        const std::size_t row = tree_.RowOf(item);
        if (row != OutlineTree::noRow)
            count(width);
    }
    const bool utf8 = !(widths_[item] & notUtf8);
    const std::string_view bytes = tree_.Text(item);
    DisplayChars chars(bytes, utf8);
    std::uint64_t units = 0;
    if (const auto found = long_.find(item); found != long_.end()) {
        // The last stretch that starts at or before `from`.
        const std::vector<Mark> &marks = found->second.marks;
        const auto after = std::upper_bound(marks.begin(), marks.end(), from,
            [](std::size_t sought, const Mark &mark) { return sought < mark.at; });
        if (after != marks.begin()) {
            chars = DisplayChars(bytes, utf8, std::prev(after)->at);
            units = std::prev(after)->units;
        }
    }
    while (!chars.AtEnd() && chars.Offset() < from)
        units += std::uint64_t(advance(chars.Next()));
    const std::uint64_t left = units;
    while (!chars.AtEnd() && chars.Offset() < to)
        units += std::uint64_t(advance(chars.Next()));
    return Span { left / unitsPerPixel, (units - left + unitsPerPixel - 1) / unitsPerPixel };
}

void OutlineExtent::addRows(std::size_t first, std::size_t last)
{
    const bool eager = last - std::min(first, last) <= eagerRows;
    // Millions of rows can come at once: the common case runs on local copies of the members.
    const std::uint32_t *widths = widths_.data();
    std::size_t measured = widths_.size();
    std::uint32_t *counts = counts_.data();
    std::size_t flat = counts_.size();
    std::uint32_t widest = widest_;
    for (std::size_t row = first; row < last; ++row) {
        const OutlineTree::Item item = tree_.ItemAtRow(row);
        const std::uint32_t width = item < measured ? widths[item] & widthBits : unknown;
        if (width < flat) {
            ++counts[width];
            widest = std::max(widest, width);
            continue;
        }
        if (width == unknown && !eager)
            continue; // MeasureAhead counts it when it gets there
        widest_ = widest;
        count(width == unknown ? measureRow(item) : rowWidth(item, width));
        widths = widths_.data();
        measured = widths_.size();
        counts = counts_.data();
        flat = counts_.size();
        widest = widest_;
    }
    widest_ = widest;
}

void OutlineExtent::removeRows(std::size_t first, std::size_t last)
{
    const std::uint32_t *const widths = widths_.data();
    const std::size_t measured = widths_.size();
    std::uint32_t *const counts = counts_.data();
    const std::size_t flat = counts_.size();
    for (std::size_t row = first; row < last; ++row) {
        const OutlineTree::Item item = tree_.ItemAtRow(row);
        const std::uint32_t width = item < measured ? widths[item] & widthBits : unknown;
        if (width < flat) {
            --counts[width]; // counted when it was shown, since its width was known then
            continue;
        }
        if (width != unknown) // a row of unknown width was never counted
            uncount(rowWidth(item, width));
    }
    // Removing only lowers the widest; walking down costs at most the histogram's size.
    while (widest_ > 0 && counts[widest_] == 0)
        --widest_;
}

bool OutlineExtent::MeasureAhead(std::chrono::nanoseconds budget)
{
    if (stale_)
        TreeReset(); // counted in part after a failure: from scratch, as after a reset
    const OutlineTree &tree = tree_;
    const std::size_t items = tree.ItemCount();
    if (ahead_ >= items)
        return true;
    widths_.reserve(items); // address space only: pages are touched as widths are written
    const auto deadline = std::chrono::steady_clock::now() + budget;
    // The rows are in document order, so one cursor tells which measured items are visible.
    std::size_t row = tree.FirstRowFrom(ahead_);
    const std::size_t rows = tree.RowCount();
    while (ahead_ < items) {
        const OutlineTree::Item end = static_cast<OutlineTree::Item>(
            std::min<std::size_t>(items, std::size_t(ahead_) + 1024));
        for (; ahead_ < end; ++ahead_) {
            if (known(ahead_))
                continue;
            const std::uint64_t width = measureRow(ahead_);
            while (row < rows && tree.ItemAtRow(row) < ahead_)
                ++row;
            if (row < rows && tree.ItemAtRow(row) == ahead_)
                count(width);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    return ahead_ >= items;
}

} // namespace iniview
