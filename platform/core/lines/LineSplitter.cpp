#include "core/lines/LineSplitter.h"

#include "core/failures/EOutOfMemory.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace iniview {

namespace {

constexpr std::size_t block = 64;
// A line start that stands for "somewhere before the stretch".
constexpr std::size_t unknown = std::numeric_limits<std::size_t>::max();

// Bit i set where bytes[i] is an LF, a CR or a NUL, for the 64 bytes at `bytes`.
struct Marks
{
    std::uint64_t lf = 0;
    std::uint64_t cr = 0;
    std::uint64_t nul = 0;
};

// Inline: returned from a call, the marks would go through memory every block.
inline __attribute__((always_inline)) Marks marksOf(const char *bytes)
{
    Marks marks;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    for (int part = 0; part < 4; ++part) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * part));
        const int shift = 16 * part;
        marks.lf |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)))) << shift;
        marks.cr |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr)))) << shift;
        marks.nul |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zero))))
            << shift;
    }
#else
    for (int i = 0; i < 64; ++i) {
        marks.lf |= std::uint64_t(bytes[i] == '\n') << i;
        marks.cr |= std::uint64_t(bytes[i] == '\r') << i;
        marks.nul |= std::uint64_t(bytes[i] == '\0') << i;
    }
#endif
    return marks;
}

struct Scan
{
    std::size_t rest; // where the line after the last break starts
    std::size_t nul; // the first NUL, or the end of the stretch
};

// Finds the line breaks among bytes [from, to) of `text` before their first NUL: every CR,
// and every LF that does not follow a CR (`afterCr`: the byte before `from` is one). Calls
// `line(start, end)` for the line that each break ends, `start` being `open` for the first.
// Reads no byte outside the stretch.
template<typename Line>
Scan scanBreaks(
    const char *text, std::size_t from, std::size_t to, bool afterCr, std::size_t open, Line &&line)
{
    std::uint64_t carry = afterCr;
    std::size_t start = open;
    for (std::size_t at = from; at < to; at += block) {
        const std::size_t count = std::min(block, to - at);
        const char *bytes = text + at;
        // The last bytes are marked from a copy padded with a byte that is no break.
        char padded[block];
        if (count < block) {
            std::memset(padded, 'x', block);
            std::memcpy(padded, bytes, count);
            bytes = padded;
        }
        const Marks marks = marksOf(bytes);
        const std::uint64_t valid
            = count == block ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
        const std::uint64_t nul = marks.nul & valid;
        std::uint64_t ends = (marks.cr | (marks.lf & ~((marks.cr << 1) | carry))) & valid;
        if (nul)
            ends &= (nul & -nul) - 1; // only the breaks before the first NUL count
        while (ends) {
            const std::size_t end = at + static_cast<std::size_t>(std::countr_zero(ends));
            line(start, end);
            start = end + 1;
            ends &= ends - 1;
        }
        if (nul)
            return { start, at + static_cast<std::size_t>(std::countr_zero(nul)) };
        carry = (marks.cr >> (count - 1)) & 1;
    }
    return { start, to };
}

inline __attribute__((always_inline)) void appendLine(
    LineTable &lines, const char *text, std::size_t start, std::size_t end)
{
    // An LF at the start of a line can only be the second half of the CR LF that ended the
    // last one: any other LF would have ended a line itself.
    if (start < end && text[start] == '\n')
        ++start;
    if (end - start > LineRecord::maxLength || start > LineRecord::maxOffset)
        throw EOutOfMemory(); // a record cannot place it
    lines.PushBack(LineRecord::Of(start, { text + start, end - start }, 0));
}

} // namespace

void StretchLines::Split(const char *text, std::size_t from, std::size_t to)
{
    lines_.Reset(0, 0);
    from_ = from;
    to_ = to;
    firstBreak_ = to;
    // Whether the byte before is a CR is not known yet: an LF first is left to the join.
    leadingLf_ = from < to && text[from] == '\n';
    const Scan scan
        = scanBreaks(text, from, to, true, unknown, [&](std::size_t start, std::size_t end) {
              if (start == unknown)
                  firstBreak_ = end;
              else
                  appendLine(lines_, text, start, end);
          });
    rest_ = scan.rest;
    nul_ = scan.nul;
}

void LineSplitter::addLine(const char *text, std::size_t start, std::size_t end)
{
    appendLine(lines_, text, start, end);
}

bool LineSplitter::Split(const char *text, std::size_t from, std::size_t to)
{
    if (ended_)
        return false;
    const bool afterCr = from > 0 && text[from - 1] == '\r';
    const Scan scan = scanBreaks(text, from, to, afterCr, open_,
        [&](std::size_t start, std::size_t end) { appendLine(lines_, text, start, end); });
    open_ = scan.rest;
    done_ = scan.nul;
    ended_ = scan.nul < to;
    return !ended_;
}

bool LineSplitter::Add(const char *text, const StretchLines &stretch)
{
    if (const std::optional<std::size_t> at = Join(text, stretch))
        stretch.CopyTo(lines_, *at);
    return !ended_;
}

std::optional<std::size_t> LineSplitter::Join(const char *text, const StretchLines &stretch)
{
    if (ended_)
        return std::nullopt;
    const std::size_t from = stretch.from_;
    if (stretch.leadingLf_ && !(from > 0 && text[from - 1] == '\r')) {
        addLine(text, open_, from);
        open_ = from + 1;
    }
    if (stretch.firstBreak_ < stretch.to_) {
        addLine(text, open_, stretch.firstBreak_);
        open_ = stretch.rest_;
    }
    const std::size_t at = lines_.Size();
    lines_.Extend(stretch.lines_.Size());
    done_ = stretch.End();
    ended_ = stretch.nul_ < stretch.to_;
    return at;
}

std::size_t LineSplitter::Finish(const char *text)
{
    // The bytes after the last break are a line, unless they are only the LF of its CR LF.
    const std::size_t end = done_;
    if (open_ < end && !(end - open_ == 1 && text[open_] == '\n'))
        addLine(text, open_, end);
    open_ = end;
    return end;
}

} // namespace iniview
