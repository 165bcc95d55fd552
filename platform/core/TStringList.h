#pragma once

#include "TextBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An ordered, unsorted list of 8-bit lines indexed from 0. Lines are bytes, never decoded.
//
// All lines live in one shared text buffer with a fixed-size record per line, so a list of
// millions of lines costs no heap object per line. Every loaded line keeps two spare bytes in
// front of it, so replacing a line with a text at most two bytes longer (a prefix of tabs)
// rewrites it in place. A copy made with SharedText() shares the buffer; the list copies it
// before its next change (copy on write).
//
// Indices out of range raise Exception "List index out of bounds (N)". Views returned by
// Strings() stay valid until the list is next changed.
class TStringList
{
public:
    // Where a line's bytes sit in the shared buffer.
    struct Span
    {
        std::uint64_t offset;
        std::uint64_t length;
    };

    TStringList() = default;

    std::size_t Count() const { return lines_.size(); }
    std::string_view Strings(std::size_t index) const
    {
        checkIndex(index, lines_.size());
        const Line &line = lines_[index];
        return { text_->Data() + line.offset, static_cast<std::size_t>(line.length) };
    }
    Span SpanOf(std::size_t index) const
    {
        checkIndex(index, lines_.size());
        return { lines_[index].offset, lines_[index].length };
    }

    // Replaces line `index` with `text`, which may be a view into this list.
    void Put(std::size_t index, std::string_view text);
    // Replaces line `index` with `prefix` followed by the part of the line that
    // Strings(index).substr(first, length) gives; so a line is trimmed and prefixed without
    // moving its bytes when the room in front of the part holds the prefix.
    void PutPrefixed(
        std::size_t index, std::string_view prefix, std::size_t first, std::size_t length);
    // Inserts `text` before line `index`; `index` == Count() appends, so 0 is valid on an
    // empty list. Later lines move up by one.
    void Insert(std::size_t index, std::string_view text);
    void Add(std::string_view text) { Insert(Count(), text); }
    // Removes line `index`; later lines move down by one.
    void Delete(std::size_t index);
    // Swaps two lines without touching their bytes.
    void Exchange(std::size_t first, std::size_t second)
    {
        checkIndex(first, lines_.size());
        checkIndex(second, lines_.size());
        std::swap(lines_[first], lines_[second]);
    }
    // Removes every line from `count` on; does nothing when the list is not longer.
    void Truncate(std::size_t count);
    void Clear();

    // Replaces the lines with the split of `text`: CR, LF and CR LF each end a line, LF CR and
    // CR CR give an empty line between, the first NUL ends the text, and a break at the very
    // end adds no empty line. Every other byte stays.
    void SetText(std::string_view text);
    // Replaces the lines with those of the file at `path`, split as by SetText. Raises
    // EFOpenError when the file cannot be opened or read, EOutOfMemory when it does not fit.
    void LoadFromFile(const std::string &path);

    // The buffer holding every line's bytes, for a reader that keeps its own copy of the
    // lines (the outline) without copying the bytes.
    std::shared_ptr<const TextBuffer> SharedText() const { return text_; }

private:
    // 16 bytes a line: no line can be 2^56 bytes long, and more room than 255 bytes is not
    // worth keeping.
    struct Line
    {
        Line(std::uint64_t at, std::uint64_t size, std::uint64_t spare)
            : offset(at)
            , length(size & ((std::uint64_t(1) << 56) - 1))
            , room(std::min<std::uint64_t>(spare, 255) & 255)
        { }
        std::uint64_t offset;
        std::uint64_t length : 56;
        std::uint64_t room : 8; // free bytes right before offset
    };

    void checkIndex(std::size_t index, std::size_t limit) const
    {
        if (index >= limit)
            outOfBounds(index);
    }
    [[noreturn]] static void outOfBounds(std::size_t index);
    void adopt(TextBuffer text);
    // The buffer, made this list's own first when it has none or shares it (copy on write).
    TextBuffer &writableText()
    {
        if (!text_ || text_.use_count() > 1)
            ownText();
        return *text_;
    }
    void ownText();

    std::shared_ptr<TextBuffer> text_;
    std::vector<Line> lines_;
};
