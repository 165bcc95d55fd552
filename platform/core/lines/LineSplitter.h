#pragma once

#include "core/lines/LineTable.h"

#include <cstddef>

namespace iniview {

// Splits a text into lines as its bytes arrive, appending one record per line to a table;
// the bytes themselves stay where they are. CR, LF and CR LF each end a line, LF CR and CR CR
// give an empty line between, the first NUL ends the text, and a break at the very end adds no
// empty line.
//
// The text may move between calls (a buffer that grows), but its bytes already given must not
// change.
class LineSplitter
{
public:
    // Appends to `lines`, which must outlive the splitter.
    explicit LineSplitter(LineTable &lines)
        : lines_(lines)
    { }
    // Splits only the lines of `text` that start in [from, limit), so that splitters over
    // consecutive ranges of one text together give its lines once each: the end of a line
    // that starts before `from` is skipped, and the split stops at the first line starting at
    // `limit` or later. The bytes from from - 2 on must have arrived.
    LineSplitter(LineTable &lines, const char *text, std::size_t from, std::size_t limit);

    // Splits what has arrived of the text, its first `available` bytes; a few of the last
    // may wait for the next call. Returns false once a NUL has ended the text: what follows it
    // is never looked at. Raises EOutOfMemory when the table cannot grow or a line is longer
    // than LineRecord::maxLength.
    bool Split(const char *text, std::size_t available);
    // Splits the rest of the text, its first `size` bytes in all, and closes the last line.
    // Returns where the text ends: at its first NUL, or `size`.
    std::size_t Finish(const char *text, std::size_t size);
    // Whether a NUL ended the text within the lines split.
    bool FoundNul() const { return ended_; }

private:
    static constexpr std::size_t block = 64;

    void splitBlock(const char *text, const char *bytes, std::size_t at, std::size_t count);
    void addLine(const char *text, std::size_t end);

    LineTable &lines_;
    std::size_t done_ = 0; // bytes looked at so far
    std::size_t start_ = 0; // where the line being read starts
    bool afterCr_ = false; // the byte before done_ is a CR
    bool ended_ = false; // a NUL was found at done_
    std::size_t limit_ = ~std::size_t(0); // no line starting here or later is split
    bool stopped_ = false; // a line started at limit_ or later
    bool skip_ = false; // the line being read started before the range
};

} // namespace iniview
