#include "TStringList.h"

#include "EOutOfMemory.h"
#include "Exception.h"
#include "ReadOnlyFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Spare bytes kept in front of every loaded line: room for a prefix of up to two tabs.
constexpr std::uint64_t lineRoom = 2;

constexpr std::size_t notFound = std::numeric_limits<std::size_t>::max();

bool isBreak(char byte)
{
    return byte == '\n' || byte == '\r';
}

// The first byte of the break that holds the CR or LF at `at`: a CR right before an LF
// belongs to it.
std::size_t tokenStart(const char *data, std::size_t at)
{
    return data[at] == '\n' && at > 0 && data[at - 1] == '\r' ? at - 1 : at;
}

// Position of the last CR or LF in data[0, to), or notFound.
std::size_t lastBreakBefore(const char *data, std::size_t to)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; to >= 16; to -= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + to - 16));
        const auto found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
        if (found)
            return to - 16 + static_cast<std::size_t>(31 - std::countl_zero(found));
    }
#endif
    while (to > 0) {
        if (isBreak(data[--to]))
            return to;
    }
    return notFound;
}

// What the split needs to know before it starts: where the text ends (its first NUL or its
// size), how many CR and LF bytes lie before that, and how many of those are CR LF pairs.
struct Census
{
    std::size_t end = 0;
    std::size_t breakBytes = 0;
    std::size_t crlfs = 0;
};

Census takeCensus(const char *data, std::size_t size)
{
    Census census;
    std::size_t at = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, counted in byte lanes that are summed before they can overflow.
    const __m128i zero = _mm_setzero_si128();
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    __m128i crBefore = zero; // the last block's CR marks
    while (at + 16 <= size) {
        __m128i breakLanes = zero;
        __m128i crlfLanes = zero;
        bool nul = false;
        for (int round = 0; round < 255 && at + 16 <= size; ++round, at += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))) {
                nul = true; // the bytes below count up to it
                break;
            }
            const __m128i isCr = _mm_cmpeq_epi8(bytes, cr);
            const __m128i isLf = _mm_cmpeq_epi8(bytes, lf);
            const __m128i afterCr
                = _mm_or_si128(_mm_slli_si128(isCr, 1), _mm_srli_si128(crBefore, 15));
            breakLanes = _mm_sub_epi8(breakLanes, _mm_or_si128(isCr, isLf));
            crlfLanes = _mm_sub_epi8(crlfLanes, _mm_and_si128(afterCr, isLf));
            crBefore = isCr;
        }
        const __m128i breakSums = _mm_sad_epu8(breakLanes, zero);
        const __m128i crlfSums = _mm_sad_epu8(crlfLanes, zero);
        census.breakBytes += static_cast<std::size_t>(_mm_cvtsi128_si64(breakSums))
            + static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(breakSums, zero)));
        census.crlfs += static_cast<std::size_t>(_mm_cvtsi128_si64(crlfSums))
            + static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(crlfSums, zero)));
        if (nul)
            break;
    }
#endif
    // The rest (all of it elsewhere) byte by byte, up to the first NUL.
    for (; at < size && data[at] != '\0'; ++at) {
        census.breakBytes += isBreak(data[at]);
        census.crlfs += data[at] == '\n' && at > 0 && data[at - 1] == '\r';
    }
    census.end = at;
    return census;
}

} // namespace

void TStringList::outOfBounds(std::size_t index)
{
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

void TStringList::ownText()
{
    if (!text_)
        text_ = std::make_shared<TextBuffer>();
    else
        text_ = std::make_shared<TextBuffer>(*text_); // a reader shares the bytes: copy first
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

void TStringList::PutPrefixed(
    std::size_t index, std::string_view prefix, std::size_t first, std::size_t length)
{
    const std::string_view part = Strings(index).substr(first, length);
    const char *base = text_->Data();
    const bool inside = prefix.data() >= base && prefix.data() < base + text_->Size();
    const Line line = lines_[index];
    const std::uint64_t start = line.offset + first;
    const std::uint64_t free = line.room + first; // the line's bytes before the part
    if (inside || prefix.size() > free) {
        std::string text(prefix);
        text.append(part);
        Put(index, text);
        return;
    }
    // The part stays where it is; only the prefix is written, into the bytes before it.
    TextBuffer &buffer = writableText();
    const std::uint64_t offset = start - prefix.size();
    if (!prefix.empty())
        std::memcpy(buffer.Data() + offset, prefix.data(), prefix.size());
    lines_[index] = Line(offset, prefix.size() + part.size(), free - prefix.size());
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

// Splits `text` in place in two passes: one counts the breaks, so the size of the result is
// known exactly, and one walks the lines from the last to the first and moves each straight
// to its final place with two spare bytes before it. The breaks that are dropped pay for part
// of that room, so the buffer grows by at most two bytes a line and is never copied.
void TStringList::adopt(TextBuffer text)
{
    lines_.clear();
    text_.reset();

    const Census census = takeCensus(text.Data(), text.Size());
    const std::size_t end = census.end;
    const std::size_t tokens = census.breakBytes - census.crlfs;
    // A break at the very end adds no line.
    const std::size_t count = end == 0 ? 0 : tokens + (isBreak(text.Data()[end - 1]) ? 0 : 1);
    std::vector<Line> lines;
    // One record to spare: the caller usually inserts a line next, which must not make the
    // vector grow to twice its size.
    lines.reserve(count + 1);
    AdviseHugePages(lines.data(), lines.capacity() * sizeof(Line));
    lines.resize(count, Line { 0, 0, 0 });

    const std::uint64_t total = end - census.breakBytes + lineRoom * count;
    if (total > text.Size())
        text.Resize(total);
    char *data = text.Data();
    // Each line's new place is never before its old one (each break takes at most two bytes
    // and gives two back), so moving the last line first never overwrites a line still to be
    // moved.
    std::uint64_t after = total;
    std::size_t lineEnd = end == 0 ? 0 : tokenStart(data, end - 1);
    if (end != 0 && !isBreak(data[end - 1]))
        lineEnd = end;
    for (std::size_t index = count; index-- > 0;) {
        const std::size_t found = lastBreakBefore(data, lineEnd);
        const std::size_t start = found == notFound ? 0 : found + 1;
        const std::size_t length = lineEnd - start;
        const std::uint64_t offset = after - length;
        std::memmove(data + offset, data + start, length);
        lines[index] = Line(offset, length, lineRoom);
        after = offset - lineRoom;
        if (found != notFound)
            lineEnd = tokenStart(data, found);
    }
    text.Resize(total);
    text.ShrinkToFit();

    text_ = std::make_shared<TextBuffer>(std::move(text));
    lines_ = std::move(lines);
}
