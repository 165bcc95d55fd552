#include "core/lines/LineSplitter.h"

#include "core/failures/EOutOfMemory.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace iniview {

#endif

namespace {

// Bit i set where bytes[i] is an LF, a CR or a NUL, for the 64 bytes at `bytes`.
struct Marks
{
    std::uint64_t lf = 0;
    std::uint64_t cr = 0;
    std::uint64_t nul = 0;
};

Marks marksOf(const char *bytes)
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

} // namespace

LineSplitter::LineSplitter(LineTable &lines, const char *text, std::size_t from, std::size_t limit)
    : lines_(lines)
    , limit_(limit)
{
    if (from == 0)
        return;
    // Start on the byte before the range, as if a line began there: it ends at the first break
    // from there on, and only the lines after that one start inside the range.
    done_ = from - 1;
    start_ = from - 1;
    afterCr_ = from >= 2 && text[from - 2] == '\r';
    skip_ = true;
}

void LineSplitter::addLine(const char *text, std::size_t end)
{
    if (skip_) {
        skip_ = false;
        return;
    }
    std::size_t start = start_;
    // An LF inside a line can only be the second half of the CR LF that ended the last one.
    if (start < end && text[start] == '\n')
        ++start;
    if (end - start > LineRecord::maxLength)
        throw EOutOfMemory(); // a record cannot place it
    lines_.PushBack(LineRecord::Of(start, { text + start, end - start }, 0));
}

// `bytes` holds the same `count` bytes as text + at (the last block of a text is split from a
// padded copy), and is readable for a whole block.
void LineSplitter::splitBlock(
    const char *text, const char *bytes, std::size_t at, std::size_t count)
{
    const Marks marks = marksOf(bytes);
    const std::uint64_t valid
        = count == block ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
    std::uint64_t nul = marks.nul & valid;
    // Every CR ends a line, and so does every LF that does not follow a CR.
    const std::uint64_t afterCr = (marks.cr << 1) | std::uint64_t(afterCr_);
    std::uint64_t ends = (marks.cr | (marks.lf & ~afterCr)) & valid;
    if (nul)
        ends &= (nul & -nul) - 1; // only the breaks before the first NUL count
    while (ends) {
        const std::size_t end = at + static_cast<std::size_t>(std::countr_zero(ends));
        addLine(text, end);
        start_ = end + 1;
        if (start_ >= limit_) {
            stopped_ = true;
            return;
        }
        ends &= ends - 1;
    }
    afterCr_ = (marks.cr >> (count - 1)) & 1;
    if (nul) {
        done_ = at + static_cast<std::size_t>(std::countr_zero(nul));
        ended_ = true;
        return;
    }
    done_ = at + count;
}

bool LineSplitter::Split(const char *text, std::size_t available)
{
    while (!ended_ && !stopped_ && available - done_ >= block)
        splitBlock(text, text + done_, done_, block);
    return !ended_ && !stopped_;
}

std::size_t LineSplitter::Finish(const char *text, std::size_t size)
{
    if (Split(text, size) && done_ < size) {
        // Fewer bytes than a block: split them from a copy padded with a byte that is no break.
        char padded[block];
        std::memset(padded, 'x', block);
        std::memcpy(padded, text + done_, size - done_);
        splitBlock(text, padded, done_, size - done_);
    }
    const std::size_t end = done_;
    if (stopped_)
        return end;
    // The bytes after the last break are a line, unless they are only the LF of its CR LF.
    if (start_ < end && !(end - start_ == 1 && text[start_] == '\n'))
        addLine(text, end);
    return end;
}

} // namespace iniview
