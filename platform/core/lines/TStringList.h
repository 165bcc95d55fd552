#pragma once

#include "core/failures/EOutOfMemory.h"
#include "core/lines/LineTable.h"
#include "core/lines/PartsTogether.h"
#include "core/lines/TextBuffer.h"
#include "core/lines/UsableCpus.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An ordered, unsorted list of 8-bit lines indexed from 0. Lines are bytes, never decoded.
//
// All lines live in one shared text buffer with a fixed-size record per line (a LineTable),
// so a list of millions of lines costs no heap object per line. Loading splits the text where
// it was read, without moving it. A line may begin with tabs kept in its record instead of
// the buffer (its indent), which is how a line is indented without moving its bytes; the
// line's text is the indent followed by its body. Copies made with SharedText() and
// SharedLines() share the buffer and the records; the list copies them before its next change
// (copy on write).
//
// "Many blanks" below is 31 or more at a line's start, or 7 or more at its end (see
// PackedRecord): only then are a line's bytes read to trim it.
//
// Indices out of range raise Exception "List index out of bounds (N)". Views returned by
// Body() stay valid until the list is next changed.
class TStringList
{
public:
    TStringList() = default;

    std::size_t Count() const { return lines_ ? lines_->Size() : 0; }
    // A copy of line `index`, its indent included.
    std::string Strings(std::size_t index) const;
    // The tabs in front of line `index` that are kept apart from its bytes.
    std::size_t Indent(std::size_t index) const { return record(index).Indent(); }
    // The bytes of line `index` after its indent.
    std::string_view Body(std::size_t index) const { return bytesOf(record(index)); }
    // The spaces and tabs at the start of line `index`, its indent included.
    std::size_t LeadingBlanks(std::size_t index) const
    {
        return record(index).LeadingBlanks(text_->Data());
    }
    // What is left of line `index` when the spaces and tabs at both its ends are cut off:
    // Body(index).substr(first, length), and whether that begins with "[" and ends with "]".
    struct Trim
    {
        std::size_t first;
        std::size_t length;
        bool bracketed;
    };
    // Reads no byte of the line, unless it starts or ends with many blanks.
    Trim Trimmed(std::size_t index) const
    {
        const iniview::LineRecord line = record(index);
        if (!line.EndsKnown())
            return trimBytes(index);
        return { line.Lead(), line.Length() - line.Lead() - line.Trail(), line.Bracketed() };
    }

    // Replaces line `index` with `text`, which may be a view into this list.
    void Put(std::size_t index, std::string_view text);
    // Replaces line `index` with `tabs` tab characters followed by what Trimmed(from) leaves
    // of line `from` (line `index` itself by default); line `from`, when it is another, is
    // left empty, so no two lines share bytes. The bytes do not move. Constant time, reading no
    // byte of the line, unless it starts or ends with many blanks, or `tabs` is over
    // LineRecord::maxIndent.
    void PutTrimmed(std::size_t index, std::size_t tabs, std::size_t from)
    {
        record(index);
        if (tabs > iniview::LineRecord::maxIndent || !record(from).EndsKnown()) {
            putTrimmedBytes(index, tabs, from);
            return;
        }
        // The table is made this list's own first, so the record is read and written in place.
        iniview::LineTable &lines = writableLines();
        const iniview::LineRecord moved = lines[from].Trimmed(static_cast<unsigned>(tabs));
        lines.Set(index, moved);
        if (from != index)
            lines.Set(from, iniview::LineRecord::Of(moved.Offset(), {}, 0));
    }
    void PutTrimmed(std::size_t index, std::size_t tabs) { PutTrimmed(index, tabs, index); }
    // Inserts `text` before line `index`; `index` == Count() appends, so 0 is valid on an
    // empty list. Later lines move up by one; inserting before the first line after a load
    // costs no move.
    void Insert(std::size_t index, std::string_view text);
    void Add(std::string_view text) { Insert(Count(), text); }
    // Removes line `index`; later lines move down by one.
    void Delete(std::size_t index);
    // Swaps two lines without touching their bytes.
    void Exchange(std::size_t first, std::size_t second)
    {
        record(first);
        record(second);
        writableLines().Swap(first, second);
    }
    // Keeps, from line `first` on, only the lines that hold more than blanks, in their order,
    // each replaced with tabsOf(Trimmed(index)) tab characters followed by what Trimmed leaves
    // of it, as PutTrimmed does; the lines before `first` stay as they are. Reads the lines'
    // records, and no byte of a line unless it starts or ends with many blanks, so the
    // bytes need not be in the cache: in one pass, or for a long list in parts by `threads`
    // threads at once (0: as the list's length and the CPUs this process may use suit; 1: in
    // one pass), each part kept within its own records, which are then moved together. The
    // result is the same. `tabsOf` may be called on several threads at once, for the blank
    // lines too (what it gives for them is not used), and again for a line that needs more
    // tabs than a record holds.
    template<typename TabsOf>
    void KeepTrimmed(std::size_t first, TabsOf &&tabsOf, std::size_t threads = 0);
    // Removes every line from `count` on; does nothing when the list is not longer.
    void Truncate(std::size_t count);
    void Clear();

    // Replaces the lines with the split of `text`: CR, LF and CR LF each end a line, LF CR and
    // CR CR give an empty line between, the first NUL ends the text, and a break at the very
    // end adds no empty line. Every other byte stays.
    void SetText(std::string_view text);
    // Replaces the lines with those of the file at `path`, split as by SetText, read again
    // if the file changes meanwhile (see ReadUnchangedFile). Raises EFOpenError when the file
    // cannot be opened or read or keeps changing, EOutOfMemory when it does not fit; the list
    // is then unchanged.
    void LoadFromFile(const std::string &path);

    // The buffer and the records behind the lines, for a reader that keeps its own copy of
    // the lines (the outline) without copying either. Null for a list never filled.
    std::shared_ptr<const iniview::TextBuffer> SharedText() const { return text_; }
    std::shared_ptr<const iniview::LineTable> SharedLines() const { return lines_; }

private:
    iniview::LineRecord record(std::size_t index) const
    {
        if (index >= Count())
            outOfBounds(index);
        return (*lines_)[index];
    }
    [[noreturn]] static void outOfBounds(std::size_t index);
    std::string_view bytesOf(const iniview::LineRecord &line) const
    {
        return { text_->Data() + line.Offset(), static_cast<std::size_t>(line.Length()) };
    }
    Trim trimBytes(std::size_t index) const;
    // What Trimmed(index) tells, without the check of the index.
    Trim trimOf(std::size_t index) const
    {
        const iniview::LineRecord line = (*lines_)[index];
        if (!line.EndsKnown())
            return trimBytes(index);
        return { line.Lead(), line.Length() - line.Lead() - line.Trail(), line.Bracketed() };
    }
    // KeepTrimmed over records [from, to) of `lines`, this list's own records: each kept line
    // is put down over the blank ones before it, never below `from`; returns the end of those
    // kept. A kept line that needs more tabs than a record holds is left to `deep(at, index)`,
    // which must put line `index` at `at`, as its record is not written there. Reads no byte of
    // a line and changes nothing but the records [from, to) and their side records, unless a
    // line starts or ends with many blanks.
    template<typename TabsOf, typename Deep>
    std::size_t keepTrimmedRun(iniview::LineTable &lines, std::size_t from, std::size_t to,
        TabsOf &tabsOf, Deep &deep) const;
    // The one line `index` that keepTrimmedRun cannot keep from its record alone, put at `at`;
    // returns the end of the kept lines after it. Kept apart so that the run's loop stays small.
    template<typename TabsOf, typename Deep>
    std::size_t keepRareLine(iniview::LineTable &lines, std::size_t at, std::size_t index,
        TabsOf &tabsOf, Deep &deep) const;
    // KeepTrimmed in parts; false, with nothing changed, where the list is too short for parts
    // to pay or there is no memory for them.
    template<typename TabsOf>
    bool keepTrimmedInParts(std::size_t first, TabsOf &tabsOf, std::size_t threads);
    static std::size_t threadsToKeepTrimmed(std::size_t lines);
    void putTrimmedBytes(std::size_t index, std::size_t tabs, std::size_t from);
    void adopt(
        std::shared_ptr<iniview::TextBuffer> text, std::shared_ptr<iniview::LineTable> lines);
    // The buffer and the records, made this list's own first when it has none or shares them
    // (copy on write).
    iniview::TextBuffer &writableText()
    {
        if (!text_ || text_.use_count() > 1)
            ownText();
        return *text_;
    }
    iniview::LineTable &writableLines()
    {
        if (!lines_ || lines_.use_count() > 1)
            ownLines();
        return *lines_;
    }
    void ownText();
    void ownLines();

    std::shared_ptr<iniview::TextBuffer> text_;
    std::shared_ptr<iniview::LineTable> lines_;
};

template<typename TabsOf, typename Deep>
std::size_t TStringList::keepTrimmedRun(
    iniview::LineTable &lines, std::size_t from, std::size_t to, TabsOf &tabsOf, Deep &deep) const
{
    // Every record is written, a blank line's too, and the cursor moves on only past a kept
    // one: a blank line then costs no branch taken one time in a few, which no predictor
    // guesses. What is written for a blank line is written over by the next kept one, or cut
    // off at the end. The rare lines leave the loop, on a branch that is almost never taken.
    iniview::PackedRecord *const records = lines.Stored();
    std::size_t kept = from;
    for (std::size_t index = from; index < to; ++index) {
        const iniview::PackedRecord stored = records[index];
        if (!stored.EndsKnown()) [[unlikely]] {
            kept = keepRareLine(lines, kept, index, tabsOf, deep);
            continue;
        }
        const std::size_t length = stored.Length() - stored.Lead() - stored.Trail();
        const std::size_t tabs = tabsOf(Trim { stored.Lead(), length, stored.Bracketed() });
        if (tabs > iniview::PackedRecord::maxIndent) [[unlikely]] {
            kept = keepRareLine(lines, kept, index, tabsOf, deep);
            continue;
        }
        records[kept] = stored.Trimmed(static_cast<unsigned>(tabs));
        kept += length != 0;
    }
    return kept;
}

template<typename TabsOf, typename Deep>
[[gnu::noinline]] std::size_t TStringList::keepRareLine(
    iniview::LineTable &lines, std::size_t at, std::size_t index, TabsOf &tabsOf, Deep &deep) const
{
    iniview::PackedRecord *const records = lines.Stored();
    const iniview::PackedRecord stored = records[index];
    const iniview::LineRecord line = lines.Unpack(stored);
    const Trim trim = trimOf(index);
    if (trim.length == 0)
        return at;
    const std::size_t tabs = tabsOf(trim);
    // More tabs than a packed record holds would take a side record of its own, which only
    // one thread may add.
    if (tabs > iniview::PackedRecord::maxIndent)
        deep(at, index);
    else
        // Trimmed, a line as read fits in its own side record, or in none.
        records[at] = lines.Repack(stored,
            iniview::LineRecord::Of(line.Offset() + trim.first,
                bytesOf(line).substr(trim.first, trim.length), static_cast<unsigned>(tabs)));
    return at + 1;
}

template<typename TabsOf>
bool TStringList::keepTrimmedInParts(std::size_t first, TabsOf &tabsOf, std::size_t threads)
{
    const std::size_t count = Count();
    if (threads == 0)
        threads = threadsToKeepTrimmed(count - first);
    threads = std::min(threads, count - first);
    if (threads < 2)
        return false;
    struct Part
    {
        std::size_t from = 0;
        std::size_t to = 0;
        std::size_t kept = 0;
        // The kept lines, counted from the part's first, that need more tabs than their
        // records hold: kept as they were, and put once the parts are together.
        std::vector<std::size_t> deep;
        bool outOfMemory = false;
    };
    std::vector<Part> parts;
    std::optional<iniview::PartsTogether> together;
    try {
        parts.reserve(threads);
        std::vector<std::size_t> starts;
        for (std::size_t k = 0; k < threads; ++k)
            starts.push_back(first + (count - first) / threads * k);
        for (std::size_t k = 0; k < threads; ++k) {
            parts.emplace_back();
            parts.back().from = starts[k];
            parts.back().to = k + 1 == threads ? count : starts[k + 1];
        }
        together.emplace(starts, count, first, threads);
    } catch (const std::bad_alloc &) {
        return false; // the one pass needs no memory
    }
    iniview::LineTable &lines = writableLines();
    iniview::PackedRecord *const records = lines.Stored();
    iniview::RunOnThreads(threads, [&]() noexcept {
        for (std::size_t k; (k = together->TakePart()) < parts.size();) {
            Part &part = parts[k];
            // Each kept line goes down over the blank ones of its own part, never further, so
            // no part reads what another writes. A line that needs more tabs than a record holds
            // is kept as it was and put once the parts are together, as putting it may add to
            // the text.
            auto deep = [&](std::size_t at, std::size_t index) {
                try {
                    part.deep.push_back(at - part.from);
                } catch (const std::bad_alloc &) {
                    part.outOfMemory = true;
                }
                records[at] = records[index];
            };
            const std::size_t to = keepTrimmedRun(lines, part.from, part.to, tabsOf, deep);
            part.kept = to - part.from;
            together->Kept(k, part.kept);
        }
        if (together->JoinMovers()) {
            for (std::size_t s; (s = together->TakeStretch()) < together->Stretches();)
                together->Move(records, s);
        }
    });
    const std::size_t kept = together->End();
    Truncate(kept);
    for (const Part &part : parts) {
        if (part.outOfMemory)
            throw iniview::EOutOfMemory();
    }
    std::size_t at = first;
    for (const Part &part : parts) {
        for (const std::size_t deep : part.deep)
            putTrimmedBytes(at + deep, tabsOf(Trimmed(at + deep)), at + deep);
        at += part.kept;
    }
    return true;
}

template<typename TabsOf>
void TStringList::KeepTrimmed(std::size_t first, TabsOf &&tabsOf, std::size_t threads)
{
    const std::size_t count = Count();
    if (first >= count)
        return;
    if (keepTrimmedInParts(first, tabsOf, threads))
        return;
    iniview::LineTable &lines = writableLines();
    // The lines passed over may still name the bytes of lines kept before, so the line put
    // here first names none, lest its text be written over theirs.
    auto deep = [&](std::size_t at, std::size_t index) {
        if (at != index)
            lines.Set(at, iniview::LineRecord::Of(lines[index].Offset(), {}, 0));
        putTrimmedBytes(at, tabsOf(Trimmed(index)), index);
    };
    const std::size_t kept = keepTrimmedRun(lines, first, count, tabsOf, deep);
    Truncate(kept);
}
