#include "core/lines/LineSplitter.h"

#include "core/failures/EOutOfMemory.h"
#include "core/lines/LineScan.h"

#include <limits>

namespace iniview {

namespace {

// A line start that stands for "somewhere before the stretch".
constexpr std::size_t unknown = std::numeric_limits<std::size_t>::max();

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
    // Whether the byte before is a CR is not known yet: an LF first is left to the join, and
    // so is the line up to the first break, which starts before the stretch.
    leadingLf_ = from < to && text[from] == '\n';
    const LineScan first = FirstBreak(text, from, to);
    firstBreak_ = first.rest;
    if (first.rest == to) {
        rest_ = unknown;
        nul_ = first.nul;
        return;
    }
    const LineScan scan
        = ScanLines(text, first.rest + 1, to, text[first.rest] == '\r', first.rest + 1, lines_);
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
    const LineScan scan = ScanLines(text, from, to, afterCr, open_, lines_);
    open_ = scan.rest;
    done_ = scan.nul;
    ended_ = scan.nul < to;
    return !ended_;
}

bool LineSplitter::Add(const char *text, StretchLines &stretch)
{
    if (const std::optional<std::size_t> at = Join(text, stretch))
        stretch.CopyTo(lines_, *at);
    return !ended_;
}

std::optional<std::size_t> LineSplitter::Join(const char *text, StretchLines &stretch)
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
    stretch.sides_ = lines_.AddSides(stretch.lines_);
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
