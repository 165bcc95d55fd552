// Splitting a text into lines: SetText and LoadFromFile against a plain reference.
#include "Check.h"

#include "core/lines/LineScan.h"
#include "core/lines/LineSplitter.h"
#include "core/lines/LineTable.h"
#include "core/lines/ReadLines.h"
#include "core/lines/ReadOnlyFile.h"
#include "core/lines/TStringList.h"
#include "core/lines/TextBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace iniview;

namespace {

// The text cut at its first NUL, every CR LF and lone CR turned into LF, one final break
// dropped. Joined with LF, the lines must give back exactly this.
std::string ReferenceJoined(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            joined += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            joined += text[i];
        }
    }
    if (!joined.empty() && joined.back() == '\n')
        joined.pop_back();
    return joined;
}

std::size_t ReferenceCount(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    if (text.empty())
        return 0;
    std::size_t count = 1;
    for (char byte : ReferenceJoined(text))
        count += byte == '\n';
    return count;
}

// A scratch file of this process in $TMPDIR, removed after each use: libFuzzer ends the
// process without running exit handlers.
const std::string &ScratchPath()
{
    static const std::string path = [] {
        const char *dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/fuzz_split." + std::to_string(getpid());
    }();
    return path;
}

void CheckLines(const TStringList &lines, std::string_view text)
{
    std::string joined;
    for (std::size_t i = 0; i < lines.Count(); ++i) {
        const std::string line = lines.Strings(i);
        Require(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos,
            "no line holds CR, LF or NUL");
        Require(lines.Indent(i) == 0 && lines.Body(i) == line, "a split line is all body");
        // What the list keeps of each line's ends, against the bytes.
        const std::size_t first = line.find_first_not_of(" \t");
        const TStringList::Trim trim = lines.Trimmed(i);
        if (first == std::string::npos) {
            Require(trim.length == 0, "a blank line trims to nothing");
            Require(lines.LeadingBlanks(i) == line.size(), "a blank line is all leading blanks");
        } else {
            const std::size_t last = line.find_last_not_of(" \t");
            Require(trim.first == first && trim.length == last + 1 - first,
                "Trimmed cuts exactly the blanks at both ends");
            Require(trim.bracketed == (line[first] == '[' && line[last] == ']'),
                "Trimmed knows whether what is left is bracketed");
            Require(lines.LeadingBlanks(i) == first, "LeadingBlanks counts the leading blanks");
        }
        if (i > 0)
            joined += '\n';
        joined += line;
    }
    Require(lines.Count() == ReferenceCount(text), "the line count is right");
    Require(joined == ReferenceJoined(text), "the lines joined with LF match the reference");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    TStringList lines;
    lines.Add("left over from before");
    lines.SetText(text);
    CheckLines(lines, text);

    // Split in stretches of a few bytes, some apart and joined, as threads reading a large
    // file split it, it comes out the same.
    {
        const std::size_t step = 1 + text.size() % 13;
        LineTable stretches;
        LineSplitter splitter(stretches);
        StretchLines stretch;
        for (std::size_t from = 0, i = 0; from < text.size(); from += step, ++i) {
            const std::size_t to = std::min(text.size(), from + step);
            bool more = true;
            if ((i * 7 + text.size()) % 3 != 0) {
                stretch.Split(text.data(), from, to);
                more = splitter.Add(text.data(), stretch);
            } else {
                more = splitter.Split(text.data(), from, to);
            }
            if (!more)
                break;
        }
        splitter.Finish(text.data());
        Require(stretches.Size() == lines.Count(), "a split in stretches gives as many lines");
        for (std::size_t i = 0; i < stretches.Size(); ++i)
            Require(std::string_view(text.data() + stretches[i].Offset(), stretches[i].Length())
                    == lines.Body(i),
                "a split in stretches gives the same lines");
    }

    // Scanned with the narrow vectors and with the widest this CPU runs, the lines that a break
    // ends come out as SetText gives them, each record as its bytes make it.
    for (const ScanVectors vectors : { ScanVectors::Narrow, WidestScanVectors() }) {
        LineTable scanned;
        ScanLines(text.data(), 0, text.size(), false, 0, scanned, vectors);
        Require(scanned.Size() == lines.Count() || scanned.Size() + 1 == lines.Count(),
            "a scan gives every line that a break ends");
        for (std::size_t i = 0; i < scanned.Size(); ++i) {
            const LineRecord record = scanned[i];
            const std::string_view bytes(text.data() + record.Offset(), record.Length());
            const LineRecord fresh
                = PackedRecord::Stored(LineRecord::Of(record.Offset(), bytes, 0));
            Require(bytes == lines.Body(i), "a scan gives the lines of SetText");
            Require(record.Lead() == fresh.Lead() && record.Trail() == fresh.Trail()
                    && record.Bracketed() == fresh.Bracketed() && record.Indent() == 0,
                "a scan knows the ends of each line as its bytes tell them");
        }
    }

    // A file load splits exactly as SetText does.
    if (std::FILE *file = std::fopen(ScratchPath().c_str(), "wb")) {
        const bool written = std::fwrite(data, 1, size, file) == size;
        Require(std::fclose(file) == 0 && written, "the scratch file can be written");
    } else {
        Require(false, "the scratch file can be opened");
    }
    TStringList loaded;
    loaded.LoadFromFile(ScratchPath());
    // Split in parts by several threads, as large files are, it comes out the same: parts of a
    // few bytes, so that lines and breaks cross their edges every way.
    {
        ReadOnlyFile file(ScratchPath());
        TextBuffer buffer;
        LineTable parts;
        ReadLines(file, buffer, parts, 2 + size % 7, 0, 1 + size % 13);
        Require(parts.Size() == lines.Count(), "a split in parts gives as many lines");
        for (std::size_t i = 0; i < parts.Size(); ++i)
            Require(std::string_view(buffer.Data() + parts[i].Offset(), parts[i].Length())
                    == lines.Body(i),
                "a split in parts gives the same lines");
    }
    std::remove(ScratchPath().c_str());
    Require(loaded.Count() == lines.Count(), "LoadFromFile gives as many lines as SetText");
    for (std::size_t i = 0; i < lines.Count(); ++i)
        Require(loaded.Strings(i) == lines.Strings(i), "LoadFromFile gives the lines of SetText");
    return 0;
}
