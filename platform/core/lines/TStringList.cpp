#include "core/lines/TStringList.h"

#include "core/failures/EOutOfMemory.h"
#include "core/failures/Exception.h"
#include "core/lines/LineSplitter.h"
#include "core/lines/ReadLines.h"
#include "core/lines/ReadOnlyFile.h"
#include "core/lines/ReadUnchangedFile.h"

#include <algorithm>
#include <cstring>

using iniview::EOutOfMemory;
using iniview::LineRecord;
using iniview::LineSplitter;
using iniview::LineTable;
using iniview::ReadLines;
using iniview::ReadOnlyFile;
using iniview::ReadUnchangedFile;
using iniview::TextBuffer;

namespace {

// Room after the text for a few more lines, such as the file name put before a loaded file.
constexpr std::size_t spareBytes = 4096;
// A text is split this many bytes at a time, so each stretch is split while in the cache.
constexpr std::size_t splitStretch = std::size_t(256) << 10;

// Converting in parts moves the kept records of every part but the first once more, so it
// pays only from this many lines for each thread, two threads on two CPUs included (measured,
// see bench/README.md).
constexpr std::size_t linesPerThread = std::size_t(1) << 18;

// A text of more bytes than a record can place cannot be in memory anyway.
void checkFits(std::uint64_t offset, std::size_t size)
{
    if (size > LineRecord::maxLength || offset > LineRecord::maxOffset)
        throw EOutOfMemory();
}

} // namespace

std::size_t TStringList::threadsToKeepTrimmed(std::size_t lines)
{
    return iniview::ThreadsFor(lines, linesPerThread);
}

void TStringList::outOfBounds(std::size_t index)
{
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

void TStringList::ownText()
{
    text_ = text_ ? std::make_shared<TextBuffer>(*text_) : std::make_shared<TextBuffer>();
}

void TStringList::ownLines()
{
    lines_ = lines_ ? std::make_shared<LineTable>(*lines_) : std::make_shared<LineTable>();
}

std::string TStringList::Strings(std::size_t index) const
{
    const std::string_view body = Body(index);
    std::string line(Indent(index), '\t');
    line.append(body);
    return line;
}

TStringList::Trim TStringList::trimBytes(std::size_t index) const
{
    // A plain loop: find_first_not_of looks each byte up in the set, several times slower on
    // a line indented by dozens of blanks.
    const std::string_view body = Body(index);
    auto blank = [](char byte) { return byte == ' ' || byte == '\t'; };
    std::size_t first = 0;
    while (first < body.size() && blank(body[first]))
        ++first;
    if (first == body.size())
        return { body.size(), 0, false };
    std::size_t end = body.size();
    while (blank(body[end - 1]))
        --end;
    return { first, end - first, body[first] == '[' && body[end - 1] == ']' };
}

void TStringList::Put(std::size_t index, std::string_view text)
{
    record(index);
    checkFits(0, text.size());
    // A view into our own buffer must be read through its offset: detaching moves the bytes.
    const char *base = text_ ? text_->Data() : nullptr;
    const bool inside = base && text.data() >= base && text.data() < base + text_->Size();
    const std::size_t from = inside ? static_cast<std::size_t>(text.data() - base) : 0;
    TextBuffer &buffer = writableText();
    LineTable &lines = writableLines();
    if (inside)
        text = { buffer.Data() + from, text.size() };

    const LineRecord line = lines[index];
    // A text no longer than the line takes its place, once its record is written: that may
    // fail. A longer one goes to the end.
    if (text.size() <= line.Length()) {
        lines.Set(index, LineRecord::Of(line.Offset(), text, 0));
        std::memmove(buffer.Data() + line.Offset(), text.data(), text.size());
        return;
    }
    const std::uint64_t offset = buffer.Append(text);
    checkFits(offset, text.size());
    lines.Set(index, LineRecord::Of(offset, { buffer.Data() + offset, text.size() }, 0));
}

void TStringList::putTrimmedBytes(std::size_t index, std::size_t tabs, std::size_t from)
{
    const Trim trim = Trimmed(from);
    const std::string_view part = Body(from).substr(trim.first, trim.length);
    const std::uint64_t offset = record(from).Offset() + trim.first;
    if (tabs > LineRecord::maxIndent) {
        std::string text(tabs, '\t');
        text.append(part);
        Put(index, text);
    } else {
        writableLines().Set(index, LineRecord::Of(offset, part, static_cast<unsigned>(tabs)));
    }
    if (from != index)
        writableLines().Set(from, LineRecord::Of(offset, {}, 0));
}

void TStringList::Insert(std::size_t index, std::string_view text)
{
    if (index > Count())
        outOfBounds(index);
    checkFits(0, text.size());
    TextBuffer &buffer = writableText();
    LineTable &lines = writableLines();
    const std::uint64_t offset = buffer.Append(text);
    checkFits(offset, text.size());
    lines.Insert(index, LineRecord::Of(offset, { buffer.Data() + offset, text.size() }, 0));
}

void TStringList::Delete(std::size_t index)
{
    record(index);
    writableLines().Erase(index);
}

void TStringList::Truncate(std::size_t count)
{
    if (count < Count())
        writableLines().Truncate(count);
}

void TStringList::Clear()
{
    lines_.reset();
    text_.reset();
}

void TStringList::SetText(std::string_view text)
{
    checkFits(text.size(), 0);
    auto lines = std::make_shared<LineTable>();
    lines->Reset(0, 1);
    LineSplitter splitter(*lines);
    for (std::size_t from = 0; from < text.size(); from += splitStretch) {
        if (!splitter.Split(text.data(), from, std::min(text.size(), from + splitStretch)))
            break;
    }
    const std::size_t end = splitter.Finish(text.data());
    auto buffer = std::make_shared<TextBuffer>();
    buffer->Reserve(end + spareBytes);
    buffer->Append(text.substr(0, end));
    adopt(std::move(buffer), std::move(lines));
}

void TStringList::LoadFromFile(const std::string &path)
{
    auto text = std::make_shared<TextBuffer>();
    auto lines = std::make_shared<LineTable>();
    ReadUnchangedFile(path, [&](ReadOnlyFile &file) {
        *text = TextBuffer(); // an attempt before this one is given back first
        // One record to spare at the front: a line is usually put before the first next.
        *lines = LineTable();
        lines->Reset(0, 1);
        const bool nul = ReadLines(file, *text, *lines, 0, spareBytes);
        // The NUL that ended the text was read too, so it is part of what the file held.
        return std::string_view(text->Data(), text->Size() + (nul ? 1 : 0));
    }); // closed, and the lease given back, before anything else
    adopt(std::move(text), std::move(lines));
}

void TStringList::adopt(std::shared_ptr<TextBuffer> text, std::shared_ptr<LineTable> lines)
{
    text_ = std::move(text);
    lines_ = std::move(lines);
}
