#pragma once

#include "core/lines/LineTable.h"

#include <cstddef>

namespace iniview {

// Where a scan of a stretch of a text for its line breaks stopped.
struct LineScan
{
    std::size_t rest; // where the line after the last break starts
    std::size_t nul; // the first NUL, or the end of the stretch
};

// The vector instructions a scan marks the bytes with, 64 at a time: SSE2, which every x86-64
// CPU has (or plain code elsewhere), or AVX2 with the bit instructions BMI1, BMI2 and LZCNT.
enum class ScanVectors { Narrow, Wide };

// The widest vectors this CPU runs.
ScanVectors WidestScanVectors();

// Finds the line breaks among bytes [from, to) of `text` before their first NUL: every CR,
// and every LF that does not follow a CR (`afterCr`: the byte before `from` is one), and
// appends to `lines` the record of the line that each break ends (LineRecord::Of), the first
// starting at `open`, an LF at a line's start being the second half of a CR LF and not part of
// it. Reads no byte outside the stretch but those of the line that starts at `open`. Raises
// EOutOfMemory when the records do not fit or a line is longer than LineRecord::maxLength;
// `lines` then holds none of the block of 64 bytes the failure came in. `vectors` must run on
// this CPU; every choice appends the same records.
LineScan ScanLines(const char *text, std::size_t from, std::size_t to, bool afterCr,
    std::size_t open, LineTable &lines, ScanVectors vectors = WidestScanVectors());

// The first break among bytes [from, to) of `text` before their first NUL, an LF at `from`
// being none (`to` when there is none), as `rest`, and where that NUL is (or `to`) when there
// is no break before it.
LineScan FirstBreak(const char *text, std::size_t from, std::size_t to);

} // namespace iniview
