#include "core/lines/LineScan.h"

#include "core/failures/EOutOfMemory.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#define INIVIEW_WIDE_SCAN 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace iniview {

namespace {

constexpr std::size_t block = 64;

// Bit i set where bytes[i] is an LF, a CR, a NUL or a blank (a space or a tab), for the 64
// bytes at `bytes`.
struct Marks
{
    std::uint64_t lf = 0;
    std::uint64_t cr = 0;
    std::uint64_t nul = 0;
    std::uint64_t blank = 0;
};

// Inline: returned from a call, the marks would go through memory every block.
inline __attribute__((always_inline)) Marks narrowMarks(const char *bytes)
{
    Marks marks;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i zero = _mm_setzero_si128();
    __m128i lowest = _mm_set1_epi8(-1);
    for (int part = 0; part < 4; ++part) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * part));
        const int shift = 16 * part;
        marks.lf |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)))) << shift;
        marks.cr |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr)))) << shift;
        const __m128i blank
            = _mm_or_si128(_mm_cmpeq_epi8(chunk, space), _mm_cmpeq_epi8(chunk, tab));
        marks.blank |= std::uint64_t(unsigned(_mm_movemask_epi8(blank))) << shift;
        lowest = _mm_min_epu8(lowest, chunk);
    }
    // A NUL is rare: its marks are only made for a block that holds one.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(lowest, zero))) {
        for (int part = 0; part < 4; ++part) {
            const __m128i chunk
                = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * part));
            marks.nul |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zero))))
                << (16 * part);
        }
    }
#else
    for (int i = 0; i < 64; ++i) {
        marks.lf |= std::uint64_t(bytes[i] == '\n') << i;
        marks.cr |= std::uint64_t(bytes[i] == '\r') << i;
        marks.nul |= std::uint64_t(bytes[i] == '\0') << i;
        marks.blank |= std::uint64_t((bytes[i] == ' ') | (bytes[i] == '\t')) << i;
    }
#endif
    return marks;
}

#if INIVIEW_WIDE_SCAN
// The same in two halves of 32 bytes. Not inlined on its own: the wide scan takes it in whole.
__attribute__((target("avx2"))) Marks wideMarks(const char *bytes)
{
    Marks marks;
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i space = _mm256_set1_epi8(' ');
    const __m256i tab = _mm256_set1_epi8('\t');
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + 32));
    const auto mask = [](__m256i marked) __attribute__((target("avx2")))
    {
        return std::uint64_t(unsigned(_mm256_movemask_epi8(marked)));
    };
    marks.lf = mask(_mm256_cmpeq_epi8(low, lf)) | mask(_mm256_cmpeq_epi8(high, lf)) << 32;
    marks.cr = mask(_mm256_cmpeq_epi8(low, cr)) | mask(_mm256_cmpeq_epi8(high, cr)) << 32;
    marks.blank = mask(_mm256_or_si256(_mm256_cmpeq_epi8(low, space), _mm256_cmpeq_epi8(low, tab)))
        | mask(_mm256_or_si256(_mm256_cmpeq_epi8(high, space), _mm256_cmpeq_epi8(high, tab))) << 32;
    if (mask(_mm256_cmpeq_epi8(_mm256_min_epu8(low, high), zero)))
        marks.nul = mask(_mm256_cmpeq_epi8(low, zero)) | mask(_mm256_cmpeq_epi8(high, zero)) << 32;
    return marks;
}
#endif

// The marks of the 64 bytes at `bytes`, made with the wide vectors or the narrow ones.
template<bool wide> inline __attribute__((always_inline)) Marks marksOf(const char *bytes)
{
#if INIVIEW_WIDE_SCAN
    return wide ? wideMarks(bytes) : narrowMarks(bytes);
#else
    return narrowMarks(bytes);
#endif
}

// The breaks of a block with `marks`: every CR and every LF that does not follow a CR
// (`carry`: the byte before the block is one), before its first NUL (`nul`).
inline __attribute__((always_inline)) std::uint64_t breaksOf(
    const Marks &marks, std::uint64_t carry, std::uint64_t nul)
{
    std::uint64_t ends = marks.cr | (marks.lf & ~((marks.cr << 1) | carry));
    if (nul)
        ends &= (nul & -nul) - 1; // only the breaks before the first NUL count
    return ends;
}

// Where the scan of one block stands: its marks, and which of its bytes are breaks.
struct Block
{
    Marks marks;
    std::uint64_t ends; // the breaks before the first NUL
    std::size_t count; // the stretch's bytes in the block
};

// The marks of the block at `at`, the breaks among them being every CR and every LF that does
// not follow a CR (`carry`: the byte before `at` is one). Reads no byte from `to` on.
template<bool wide>
inline __attribute__((always_inline)) Block blockAt(
    const char *text, std::size_t at, std::size_t to, std::uint64_t carry)
{
    Block scan;
    scan.count = std::min(block, to - at);
    const char *bytes = text + at;
    // The last bytes are marked from a copy padded with a byte that is no break nor blank.
    char padded[block];
    if (scan.count < block) {
        std::memset(padded, 'x', block);
        std::memcpy(padded, bytes, scan.count);
        bytes = padded;
    }
    scan.marks = marksOf<wide>(bytes);
    scan.ends = breaksOf(scan.marks, carry, scan.marks.nul);
    return scan;
}

// Where the records of a block's lines go: from `first` on, after the records of the blocks
// before in `table`. Should a record not place a line, or not get its side record, those
// records before are kept and the block's dropped.
struct Records
{
    LineTable &lines;
    const PackedRecord *table;
    const PackedRecord *first;

    [[noreturn]] void fail() const
    {
        lines.Extend(static_cast<std::size_t>(first - table));
        throw EOutOfMemory();
    }
};

// `line` as a side record of the table, kept apart from the loop.
[[gnu::noinline]] PackedRecord sideRecord(const LineRecord &line, const Records &records)
{
    try {
        return records.lines.Pack(line);
    } catch (const EOutOfMemory &) {
        records.fail();
    }
}

// The record of the line [start, end) of `text`, counted as LineRecord::Of counts it but from
// the marks, with no branch. `blanks` marks the blanks of the 64 bytes up to the line's break,
// the break's bit the highest; the line is shorter than 64 bytes.
inline __attribute__((always_inline)) PackedRecord markedLine(
    const char *text, std::size_t start, std::size_t end, std::uint64_t blanks)
{
    const std::size_t length = end - start;
    const std::uint64_t nonblank = ~blanks;
    // The blanks at the start stop at the break, at the latest.
    const auto lead = static_cast<unsigned>(__builtin_ctzll(nonblank >> (63 - length)));
    // Those at the end stop at the byte before the line, unless the line is all blank.
    const auto ending = static_cast<unsigned>(__builtin_clzll(nonblank << 1 | 1));
    // A blank line's blanks are all lead; its last byte is then read at its break.
    const unsigned some = lead != length;
    const unsigned trail = ending & (0u - some);
    const bool bracketed = some & (text[start + lead] == '[') & (text[end - trail - some] == ']');
    return PackedRecord::Counted(start, length, lead, trail, bracketed);
}

// The record of the line [at + start, at + end) of `text`, both in the block at `at` and the
// line after a break there (`start` is 1 or more), counted from the block's `nonblank` marks
// alone: the break before the line stops its trailing blanks, the break after it its leading
// ones.
inline __attribute__((always_inline)) PackedRecord blockLine(
    const char *text, std::size_t at, unsigned start, unsigned end, std::uint64_t nonblank)
{
    const unsigned length = end - start;
    const auto lead = static_cast<unsigned>(__builtin_ctzll(nonblank >> start));
    const auto ending = static_cast<unsigned>(__builtin_clzll((nonblank << 1) << (63 - end)));
    // A blank line's blanks are all lead; its first and last bytes are then a break, a blank
    // or the break before, none of them a bracket.
    const unsigned trail = ending & (0u - unsigned(lead != length));
    const bool bracketed = (text[at + start + lead] == '[') & (text[at + end - 1 - trail] == ']');
    return PackedRecord::Counted(at + start, length, lead, trail, bracketed);
}

// Where a scan stands between two blocks.
struct Scan
{
    std::size_t start; // where the line after the last break starts, its LF of a CR LF included
    std::uint64_t carry; // whether the byte before the block is a CR
    std::uint64_t before; // the blanks of the block before, none before the first
};

// The record of the line [start, end) of `text` that is too long for the marks or lies where
// they do not reach.
inline PackedRecord countedLine(
    const char *text, std::size_t start, std::size_t end, const Records &records)
{
    const std::size_t length = end - start;
    if (length > LineRecord::maxLength || start > LineRecord::maxOffset)
        records.fail(); // a record cannot place it
    const LineRecord line = LineRecord::Of(start, { text + start, length }, 0);
    if (PackedRecord::Fits(line))
        return PackedRecord::Of(line);
    return sideRecord(line, records);
}

// Writes from `record` on the records of the lines that end in the block at `at`, whose breaks
// are `ends` and marks `marks`, and returns where they end. `marked` is where the lines the
// marks count may start at the earliest; the block's later lines start after a break in it.
template<bool wide>
inline __attribute__((always_inline)) PackedRecord *blockLines(const char *text, std::size_t at,
    std::uint64_t ends, const Marks &marks, std::size_t marked, Scan &scan, LineTable &lines,
    const PackedRecord *table, PackedRecord *record)
{
    const Records records { lines, table, record };
    // The LFs that are the second half of a CR LF, which start no line.
    const std::uint64_t halves = marks.lf & ~ends;
    std::size_t start = scan.start;
    const unsigned bit = static_cast<unsigned>(std::countr_zero(ends));
    const std::size_t end = at + bit;
    // An LF at the start of a line can only be the second half of the CR LF that ended the
    // last one: any other LF would have ended a line itself.
    start += std::size_t(start < end) & std::size_t(text[start] == '\n');
    if (start >= marked && end - start < block) [[likely]] {
        // The blanks of the 64 bytes up to the break, from this block and the one before.
        const std::uint64_t blanks = (scan.before >> 1 >> bit) | (marks.blank << (63 - bit));
        *record++ = markedLine(text, start, end, blanks);
    } else {
        *record++ = countedLine(text, start, end, records);
    }
    ends &= ends - 1;
    auto begin = static_cast<unsigned>(bit + 1);
    if (ends) {
        const std::uint64_t nonblank = ~marks.blank;
        do {
            const auto next = static_cast<unsigned>(std::countr_zero(ends));
            begin += static_cast<unsigned>((halves >> begin) & 1);
            *record++ = blockLine(text, at, begin, next, nonblank);
            begin = next + 1;
            ends &= ends - 1;
        } while (ends);
    }
    scan.start = at + begin;
    return record;
}

// Lines are counted from the marks a group of blocks at a time, with room made once for all
// their records: as many as the group has bytes, at the most.
constexpr std::size_t groupBlocks = 64;

template<bool wide>
inline __attribute__((always_inline)) LineScan scanLines(const char *text, std::size_t from,
    std::size_t to, bool afterCr, std::size_t open, LineTable &lines)
{
    Scan scan { open, afterCr, 0 };
    // Any block but the first and the last, all of whose lines a record can place: the marks
    // reach back a block and the block is whole.
    const std::size_t inner = std::min(to, static_cast<std::size_t>(LineRecord::maxOffset));
    for (std::size_t at = from; at < to;) {
        if (at != from && at + block <= inner) [[likely]] {
            // No larger a group than the table has room for, where it has room for a block:
            // the room made for all of them is mostly left unwritten.
            const std::size_t spare = lines.Capacity() - lines.Size();
            const std::size_t blocks = std::min(
                { groupBlocks, (inner - at) / block, std::max<std::size_t>(spare / block, 1) });
            PackedRecord *const table = lines.Room(blocks * block);
            PackedRecord *record = table;
            for (const std::size_t last = at + blocks * block; at < last; at += block) {
                const Marks marks = marksOf<wide>(text + at);
                const std::uint64_t ends = breaksOf(marks, scan.carry, marks.nul);
                if (ends)
                    record = blockLines<wide>(
                        text, at, ends, marks, at - block, scan, lines, table, record);
                if (marks.nul) [[unlikely]] {
                    lines.Extend(static_cast<std::size_t>(record - table));
                    return { scan.start,
                        at + static_cast<std::size_t>(std::countr_zero(marks.nul)) };
                }
                scan.carry = marks.cr >> 63;
                scan.before = marks.blank;
            }
            lines.Extend(static_cast<std::size_t>(record - table));
            continue;
        }
        // The first block, whose first line may start before it; the last, which may be part
        // of one; and any where a line may start past what a record can place, which take the
        // path that checks.
        const Block edge = blockAt<wide>(text, at, to, scan.carry);
        if (edge.ends) {
            const std::size_t marked = at + block <= LineRecord::maxOffset
                ? (at == from ? at : at - block)
                : std::numeric_limits<std::size_t>::max();
            PackedRecord *const table = lines.Room(edge.count);
            PackedRecord *const record = blockLines<wide>(
                text, at, edge.ends, edge.marks, marked, scan, lines, table, table);
            lines.Extend(static_cast<std::size_t>(record - table));
        }
        if (edge.marks.nul)
            return { scan.start, at + static_cast<std::size_t>(std::countr_zero(edge.marks.nul)) };
        scan.carry = (edge.marks.cr >> (edge.count - 1)) & 1;
        scan.before = edge.marks.blank;
        at += edge.count;
    }
    return { scan.start, to };
}

LineScan narrowScan(const char *text, std::size_t from, std::size_t to, bool afterCr,
    std::size_t open, LineTable &lines)
{
    return scanLines<false>(text, from, to, afterCr, open, lines);
}

#if INIVIEW_WIDE_SCAN
// Flattened: the marks, the scan and its bit counts all made of the wide instructions.
__attribute__((target("avx2,bmi,bmi2,lzcnt"), flatten)) LineScan wideScan(const char *text,
    std::size_t from, std::size_t to, bool afterCr, std::size_t open, LineTable &lines)
{
    return scanLines<true>(text, from, to, afterCr, open, lines);
}
#endif

} // namespace

ScanVectors WidestScanVectors()
{
#if INIVIEW_WIDE_SCAN
    // Asked once: LZCNT has a bit of the extended features of its own, which not every
    // compiler's __builtin_cpu_supports names, and CPUID may cost a trip to a hypervisor.
    static const ScanVectors widest = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        const bool lzcnt = __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) && (ecx & bit_LZCNT);
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")
                && __builtin_cpu_supports("bmi2") && lzcnt
            ? ScanVectors::Wide
            : ScanVectors::Narrow;
    }();
    return widest;
#else
    return ScanVectors::Narrow;
#endif
}

LineScan ScanLines(const char *text, std::size_t from, std::size_t to, bool afterCr,
    std::size_t open, LineTable &lines, ScanVectors vectors)
{
#if INIVIEW_WIDE_SCAN
    if (vectors == ScanVectors::Wide)
        return wideScan(text, from, to, afterCr, open, lines);
#else
    (void)vectors;
#endif
    return narrowScan(text, from, to, afterCr, open, lines);
}

LineScan FirstBreak(const char *text, std::size_t from, std::size_t to)
{
    std::uint64_t carry = 1;
    for (std::size_t at = from; at < to; at += block) {
        const Block scan = blockAt<false>(text, at, to, carry);
        if (scan.ends)
            return { at + static_cast<std::size_t>(std::countr_zero(scan.ends)), to };
        if (scan.marks.nul)
            return { to, at + static_cast<std::size_t>(std::countr_zero(scan.marks.nul)) };
        carry = (scan.marks.cr >> (scan.count - 1)) & 1;
    }
    return { to, to };
}

} // namespace iniview
