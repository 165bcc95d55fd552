#include "core/lines/LineScan.h"
#include "core/lines/LineTable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace iniview;

namespace {

using namespace std::string_literals;

// The lines that end at a break in `text`, as [start, end) pairs, found byte by byte: a CR, an
// LF, or a CR LF ends one, the first NUL ends the text.
std::vector<std::pair<std::size_t, std::size_t>> referenceLines(const std::string &text)
{
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(start, i);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

// Every choice of vectors this CPU runs.
std::vector<ScanVectors> runnableVectors()
{
    std::vector<ScanVectors> all = { ScanVectors::Narrow };
    if (WidestScanVectors() == ScanVectors::Wide)
        all.push_back(ScanVectors::Wide);
    return all;
}

// Texts whose lines, blanks and brackets start and end on both sides of the edges of the
// blocks of 64 bytes the scan marks at a time, and of the 128 bytes it keeps the marks of.
std::vector<std::string> edgeTexts()
{
    std::vector<std::string> texts = { "", "\n", "\r\n", "\n\r", "\r\r", "a\0b\n"s, "[x]\r\n" };
    for (const std::size_t length : { 62, 63, 64, 65, 126, 127, 128, 129, 300 }) {
        for (const std::string &fill : { "a"s, " "s, "\t"s, " a"s }) {
            std::string line;
            while (line.size() < length)
                line += fill;
            line.resize(length);
            for (const std::string &brk : { "\n"s, "\r"s, "\r\n"s }) {
                // Long lines alone, bracketed, with blanks at both ends, after a short one.
                texts.push_back(line + brk + line + brk);
                texts.push_back("[" + line + "]" + brk + "x" + brk);
                texts.push_back(" \t[" + line + "] \t" + brk + " [a]\t" + brk);
                texts.push_back("k" + brk + line + brk + "  " + brk);
            }
        }
    }
    // A break at every place of a block, before and after blank and bracketed lines.
    for (std::size_t at = 0; at < 130; ++at) {
        texts.push_back(std::string(at, 'a') + "\r\n  [b] \r\n\t\r");
        texts.push_back(std::string(at, ' ') + "\n[" + std::string(at % 70, ' ') + "]\n");
        texts.push_back("[" + std::string(at, '\t') + "\r" + std::string(130 - at, ' ') + "]\n");
    }
    unsigned seed = 11;
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int length = 1 + round * 3;
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += " \t[]a\r\n"[(seed >> 16) % 7];
        }
        if (round % 17 == 0)
            text[(seed >> 8) % text.size()] = '\0';
        texts.push_back(text);
    }
    // Texts of many blocks, longer than the blocks whose room is made at once, with lines of
    // any length up to a few blocks: breaks one byte in 40 on average.
    for (int round = 0; round < 12; ++round) {
        std::string text;
        const int length = 1000 + round * 397;
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            const unsigned pick = (seed >> 16) % 200;
            text += pick < 5 ? "\r\n\r\n\n"[pick] : " \t[]aa a"[pick % 8];
        }
        if (round % 4 == 3)
            text[(seed >> 8) % text.size()] = '\0';
        texts.push_back(text);
    }
    return texts;
}

// Scanned from any byte up to the first NUL on, with the line open at that byte started before it,
// every choice of vectors gives a record for every line that a break ends, exactly as
// LineRecord::Of makes it from the line's bytes and a table keeps it, and stops at the first
// NUL.
TEST(LineScan, GivesTheRecordsOfEveryLineWithEveryVectors)
{
    for (const std::string &text : edgeTexts()) {
        const auto lines = referenceLines(text);
        const std::size_t nul = std::min(text.find('\0'), text.size());
        for (const std::size_t from : { 0, 1, 2, 31, 32, 63, 64, 65, 100, 128 }) {
            if (from > nul)
                continue; // a scan ends at the first NUL: none starts after it
            // The line open at `from`, and those that a break at or after it ends.
            std::size_t first = 0;
            while (first < lines.size() && lines[first].second < from)
                ++first;
            std::size_t open = first < lines.size() ? lines[first].first
                                                    : (lines.empty() ? 0 : lines.back().second + 1);
            if (first == lines.size() && !lines.empty() && text[lines.back().second] == '\r'
                && lines.back().second + 1 < text.size() && text[lines.back().second + 1] == '\n')
                ++open;
            if (open > from)
                open = from; // the LF of a CR LF at `from`, left to the line after it
            for (const ScanVectors vectors : runnableVectors()) {
                SCOPED_TRACE(testing::Message()
                    << (vectors == ScanVectors::Wide ? "wide" : "narrow") << " vectors, from "
                    << from << " of " << testing::PrintToString(text));
                LineTable table;
                const bool afterCr = from > 0 && text[from - 1] == '\r';
                const LineScan scan
                    = ScanLines(text.data(), from, text.size(), afterCr, open, table, vectors);
                EXPECT_EQ(scan.nul, nul);
                ASSERT_EQ(table.Size(), lines.size() - first);
                for (std::size_t i = 0; i < table.Size(); ++i) {
                    const auto [start, end] = lines[first + i];
                    const LineRecord expected = PackedRecord::Stored(LineRecord::Of(
                        start, std::string_view(text.data() + start, end - start), 0));
                    const LineRecord got = table[i];
                    SCOPED_TRACE(testing::Message() << "line " << first + i);
                    ASSERT_EQ(got.Offset(), expected.Offset());
                    ASSERT_EQ(got.Length(), expected.Length());
                    ASSERT_EQ(got.Indent(), 0u);
                    ASSERT_EQ(got.Lead(), expected.Lead());
                    ASSERT_EQ(got.Trail(), expected.Trail());
                    ASSERT_EQ(got.Bracketed(), expected.Bracketed());
                }
            }
        }
    }
}

} // namespace
