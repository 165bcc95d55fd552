#pragma once

#include "LineTable.h"

#include <cstddef>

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

    // Splits what has arrived of the text, its first `available` bytes; a few of the last
    // may wait for the next call. Returns false once a NUL has ended the text: what follows it
    // is never looked at. Raises EOutOfMemory when the table cannot grow.
    bool Split(const char *text, std::size_t available);
    // Splits the rest of the text, its first `size` bytes in all, and closes the last line.
    // Returns where the text ends: at its first NUL, or `size`.
    std::size_t Finish(const char *text, std::size_t size);

private:
    static constexpr std::size_t block = 64;

    void splitBlock(const char *text, const char *bytes, std::size_t at, std::size_t count);
    void addLine(const char *text, std::size_t end);

    LineTable &lines_;
    std::size_t done_ = 0; // bytes looked at so far
    std::size_t start_ = 0; // where the line being read starts
    bool afterCr_ = false; // the byte before done_ is a CR
    bool ended_ = false; // a NUL was found at done_
};
