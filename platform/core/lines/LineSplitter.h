#pragma once

#include "core/lines/LineTable.h"

#include <cstddef>
#include <optional>
#include <utility>

namespace iniview {

// The lines of one stretch of a text, split on their own: on any thread, reading no byte
// outside the stretch, while the text before it may still be arriving. A LineSplitter then
// joins the stretches in order and completes the lines that run into each from before it.
class StretchLines
{
public:
    // Gives up the table of records, to be used again by another stretch, and takes one:
    // splitting into a table already used touches no fresh memory.
    LineTable TakeTable() { return std::move(lines_); }
    void UseTable(LineTable table) { lines_ = std::move(table); }
    // Splits bytes [from, to) of `text` (see LineSplitter), replacing what was split before.
    // Raises EOutOfMemory when the records do not fit or a line is longer than
    // LineRecord::maxLength.
    void Split(const char *text, std::size_t from, std::size_t to);
    // Where a NUL ends the text within the stretch, or `to`.
    std::size_t End() const { return nul_ < to_ ? nul_ : to_; }
    // How many records a join adds for the stretch, at most.
    std::size_t Count() const { return lines_.Size() + 2; }
    // Writes the records of the lines that lie wholly inside the stretch into `lines` from
    // record `at` on, the room LineSplitter::Join gave them.
    void CopyTo(LineTable &lines, std::size_t at) const { lines.Write(at, lines_, sides_); }

private:
    friend class LineSplitter;

    LineTable lines_; // the lines from the first break in the stretch on
    std::size_t from_ = 0;
    std::size_t to_ = 0;
    std::size_t firstBreak_ = 0; // to_ when the stretch holds none
    std::size_t rest_ = 0; // where the line after the last break starts
    std::size_t nul_ = 0; // to_ when the stretch holds none
    std::size_t sides_ = 0; // where the join put copies of the side records
    bool leadingLf_ = false; // an LF at from_, a break unless the byte before is a CR
};

// Splits a text into lines, appending one record per line to a table; the bytes themselves
// stay where they are. CR, LF and CR LF each end a line, LF CR and CR CR give an empty line
// between, the first NUL ends the text, and a break at the very end adds no empty line. Each
// record knows its line's blanks at both ends (LineRecord::Of), counted while the bytes are
// fresh in the cache.
//
// The text is given in consecutive stretches, each either split here (Split) or split apart
// and joined (Add). The text may move between calls (a buffer that grows), but its bytes given
// must not change.
class LineSplitter
{
public:
    // Appends to `lines`, which must outlive the splitter.
    explicit LineSplitter(LineTable &lines)
        : lines_(lines)
    { }

    // Splits bytes [from, to) of `text`, the stretch after those given before. Returns false
    // once a NUL has ended the text: what follows it is never looked at. Raises EOutOfMemory
    // as StretchLines::Split does, and when the table cannot grow.
    bool Split(const char *text, std::size_t from, std::size_t to);
    // Appends the lines of `stretch`, split from `text` apart, the stretch after those given
    // before; every byte of `text` before the stretch must have arrived. Returns and raises as
    // Split does.
    bool Add(const char *text, StretchLines &stretch);
    // As Add, but the records of the lines wholly inside the stretch only get room at the end
    // of the table, from the record returned on, for StretchLines::CopyTo to fill, on any
    // thread, while the table does not grow; nothing once the text had ended before.
    std::optional<std::size_t> Join(const char *text, StretchLines &stretch);
    // Closes the last line of the text, the stretches given being all of it. Returns where the
    // text ends: at its first NUL, or at the end of the last stretch.
    std::size_t Finish(const char *text);

private:
    void addLine(const char *text, std::size_t start, std::size_t end);

    LineTable &lines_;
    std::size_t done_ = 0; // the end of the stretches given
    std::size_t open_ = 0; // where the line being read starts
    bool ended_ = false; // a NUL was found at done_
};

} // namespace iniview
