#include "TStringList.h"

#include "EOutOfMemory.h"
#include "Exception.h"
#include "ReadOnlyFile.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Spare bytes kept in front of every loaded line: room for a prefix of up to two tabs.
constexpr std::uint64_t lineRoom = 2;

} // namespace

void TStringList::checkIndex(std::size_t index, std::size_t limit) const
{
    if (index >= limit)
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

std::string_view TStringList::Strings(std::size_t index) const
{
    checkIndex(index, lines_.size());
    const Line &line = lines_[index];
    return { text_->Data() + line.offset, static_cast<std::size_t>(line.length) };
}

TStringList::Span TStringList::SpanOf(std::size_t index) const
{
    checkIndex(index, lines_.size());
    return { lines_[index].offset, lines_[index].length };
}

TextBuffer &TStringList::writableText()
{
    if (!text_)
        text_ = std::make_shared<TextBuffer>();
    else if (text_.use_count() > 1)
        text_ = std::make_shared<TextBuffer>(*text_); // a reader shares the bytes: copy first
    return *text_;
}

void TStringList::Put(std::size_t index, std::string_view text)
{
    checkIndex(index, lines_.size());
    // A view into our own buffer must be read through its offset: detaching moves the bytes.
    const char *base = text_ ? text_->Data() : nullptr;
    const bool inside = base && text.data() >= base && text.data() < base + text_->Size();
    const std::size_t from = inside ? static_cast<std::size_t>(text.data() - base) : 0;
    TextBuffer &buffer = writableText();
    if (inside)
        text = { buffer.Data() + from, text.size() };

    Line &line = lines_[index];
    const std::uint64_t slot = line.room + line.length;
    if (text.size() <= slot) {
        // In place, right-aligned in the old slot; the text may overlap it.
        const std::uint64_t end = line.offset + line.length;
        const std::uint64_t offset = end - text.size();
        std::memmove(buffer.Data() + offset, text.data(), text.size());
        line = Line(offset, text.size(), slot - text.size());
        return;
    }
    line = Line(buffer.Append(text), text.size(), 0);
}

void TStringList::Insert(std::size_t index, std::string_view text)
{
    checkIndex(index, lines_.size() + 1);
    TextBuffer &buffer = writableText();
    // Reserve the record first so that a failure leaves the buffer's new bytes unreferenced,
    // not the list inconsistent.
    if (lines_.size() == lines_.capacity())
        lines_.reserve(std::max<std::size_t>(16, lines_.capacity() * 2));
    const std::uint64_t offset = buffer.Append(text);
    lines_.insert(
        lines_.begin() + static_cast<std::ptrdiff_t>(index), Line { offset, text.size(), 0 });
}

void TStringList::Delete(std::size_t index)
{
    checkIndex(index, lines_.size());
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TStringList::Exchange(std::size_t first, std::size_t second)
{
    checkIndex(first, lines_.size());
    checkIndex(second, lines_.size());
    std::swap(lines_[first], lines_[second]);
}

void TStringList::Truncate(std::size_t count)
{
    if (count < lines_.size())
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(count), lines_.end());
}

void TStringList::Clear()
{
    lines_.clear();
    text_.reset();
}

void TStringList::SetText(std::string_view text)
{
    TextBuffer copy;
    copy.Append(text);
    adopt(std::move(copy));
}

void TStringList::LoadFromFile(const std::string &path)
{
    TextBuffer text;
    {
        ReadOnlyFile file(path);
        text = file.ReadText();
    } // closed (and the lease given back) before the split
    adopt(std::move(text));
}

// Splits `text` in place: a first pass records where each line starts and ends, then the
// lines are moved, last first, to make room for two spare bytes before each. The breaks that
// are dropped pay for part of that room, so the buffer grows by at most two bytes a line and
// is never copied.
void TStringList::adopt(TextBuffer text)
{
    lines_.clear();
    text_.reset();

    const char *begin = text.Data();
    std::size_t end = text.Size();
    if (const void *nul = end ? std::memchr(begin, '\0', end) : nullptr)
        end = static_cast<std::size_t>(static_cast<const char *>(nul) - begin);

    const std::size_t breaks = static_cast<std::size_t>(std::count(begin, begin + end, '\n'))
        + static_cast<std::size_t>(std::count(begin, begin + end, '\r'));
    std::vector<Line> lines;
    lines.reserve(breaks + 1);

    std::size_t pos = 0;
    std::uint64_t kept = 0;
    while (pos < end) {
        std::size_t stop = pos;
        while (stop < end && begin[stop] != '\n' && begin[stop] != '\r')
            ++stop;
        lines.push_back(Line { pos, stop - pos, 0 });
        kept += stop - pos;
        pos = stop;
        if (pos < end && begin[pos] == '\r')
            ++pos;
        if (pos < end && begin[pos] == '\n')
            ++pos;
    }

    const std::uint64_t total = kept + lineRoom * lines.size();
    if (total > text.Size())
        text.Resize(total);
    char *data = text.Data();
    std::uint64_t after = total;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        // Each line's new place is never before its old one, so moving the last line first
        // never overwrites a line still to be moved.
        const std::uint64_t offset = after - line->length;
        std::memmove(data + offset, data + line->offset, line->length);
        *line = Line(offset, line->length, lineRoom);
        after = offset - lineRoom;
    }
    text.Resize(total);
    text.ShrinkToFit();

    text_ = std::make_shared<TextBuffer>(std::move(text));
    lines_ = std::move(lines);
}
