#include "core/lines/TStringList.h"
#include "core/failures/Exception.h"
#include "core/lines/PackedRecord.h"

#include "LineLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace iniview;

namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// The list of `text`, kept trimmed from line `first` on, with `tabsOf`, on `threads` threads.
template<typename TabsOf>
TStringList keptTrimmed(
    const std::string &text, const TabsOf &tabsOf, std::size_t threads, std::size_t first = 1)
{
    TStringList list;
    list.SetText(text);
    list.KeepTrimmed(first, tabsOf, threads);
    return list;
}

TEST(TStringList, SplitsTextAtEveryKindOfLineBreak)
{
    struct Case
    {
        const char *name;
        // A std::string, because several texts hold a NUL; their literals end in s, as a plain
        // literal would be cut off at the first one.
        std::string text;
        Lines lines;
    };
    // CR directly followed by LF is one break, and any other pair is two. In "a\r\r\nb" the first
    // CR ends "a", and the CR LF after it ends an empty line, which gives "a", "" and "b".
    const Case cases[] = {
        { "empty text", "", {} },
        { "no break at the end", "a\nb", { "a", "b" } },
        { "final break adds no line", "a\nb\n", { "a", "b" } },
        { "CR LF", "a\r\nb\r\n", { "a", "b" } },
        { "lone CR", "a\rb\r", { "a", "b" } },
        { "LF CR is two breaks", "a\n\rb", { "a", "", "b" } },
        { "CR CR is two breaks", "a\r\rb", { "a", "", "b" } },
        { "CR CR LF", "a\r\r\nb", { "a", "", "b" } },
        { "only a break", "\n", { "" } },
        { "empty lines kept", "\n\n\na", { "", "", "", "a" } },
        { "NUL ends the text", "a\nb\0c\nd"s, { "a", "b" } },
        { "NUL first", "\0abc"s, {} },
        { "NUL after a break", "a\n\0b"s, { "a" } },
        { "other bytes stay", "\t x \f\x80\xff \n\x1b"s, { "\t x \f\x80\xff ", "\x1b" } },
        { "UTF-8 byte-order mark stays", "\xef\xbb\xbf[a]\n", { "\xef\xbb\xbf[a]" } },
        { "UTF-16 stops at its first zero byte", "\xff\xfe[\0a\0]\0"s, { "\xff\xfe[" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(linesOf(list), c.lines);
    }
}

// The split scans many bytes at a time; a break or NUL may stand anywhere in such a block,
// and a CR LF pair may straddle two of them. Compared with a byte-by-byte split.
TEST(TStringList, SplitsLongTextsWithBreaksAtEveryPosition)
{
    auto byteByByte = [](const std::string &text) {
        Lines lines;
        // Nothing from the first NUL on belongs to the text.
        std::size_t end = text.find('\0');
        if (end == std::string::npos)
            end = text.size();
        std::size_t pos = 0;
        // The loop ends once the position reaches the end, so a final break adds no empty line.
        while (pos < end) {
            std::size_t stop = pos;
            while (stop < end && text[stop] != '\r' && text[stop] != '\n')
                ++stop;
            lines.push_back(text.substr(pos, stop - pos));
            pos = stop;
            // Taking an optional CR and then an optional LF makes CR LF one break. In "x\n\ry"
            // only the LF is taken; the CR then ends an empty line, giving "x", "" and "y".
            if (pos < end && text[pos] == '\r')
                ++pos;
            if (pos < end && text[pos] == '\n')
                ++pos;
        }
        return lines;
    };
    std::vector<std::string> texts;
    for (const std::string &breaks : { "\r\n"s, "\r"s, "\n"s, "\n\r"s, "\r\r"s, "\0"s }) {
        // Offsets 0 to 69 put the break at every place in a block of up to 64 bytes and across its
        // border. Each break is tried with text behind it and at the very end.
        for (std::size_t at = 0; at < 70; ++at) {
            texts.push_back(std::string(at, 'x') + breaks + std::string(70 - at, 'y'));
            texts.push_back(std::string(at, 'x') + breaks);
        }
    }
    unsigned seed = 12345;
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (int i = 0; i < 300; ++i) {
            // Unsigned arithmetic wraps without harm. The higher bits are used, as the low bits of
            // such a generator repeat after a few steps.
            seed = seed * 1103515245u + 12345u;
            // Picks a space, an "a", a CR or an LF, so about every second byte is a break and
            // pairs of all kinds turn up.
            text += " a\r\n"[(seed >> 16) % 4];
        }
        if (round % 4 == 0)
            text[(seed >> 8) % text.size()] = '\0';
        texts.push_back(text);
    }
    for (const std::string &text : texts) {
        TStringList list;
        list.SetText(text);
        EXPECT_EQ(linesOf(list), byteByByte(text)) << "text of " << text.size() << " bytes";
    }
}

TEST(TStringList, EditsLinesByIndex)
{
    TStringList list;
    list.Insert(0, "b"); // index 0 is valid on an empty list
    list.Insert(0, "a");
    list.Add("d");
    list.Insert(2, "c");
    EXPECT_EQ(linesOf(list), (Lines { "a", "b", "c", "d" }));

    // One line outgrows its old bytes and another becomes empty, which must still count as a line.
    list.Put(1, "a much longer line than before");
    list.Put(2, "");
    EXPECT_EQ(linesOf(list), (Lines { "a", "a much longer line than before", "", "d" }));

    list.Delete(0);
    EXPECT_EQ(linesOf(list), (Lines { "a much longer line than before", "", "d" }));
    list.Exchange(0, 2);
    EXPECT_EQ(linesOf(list), (Lines { "d", "", "a much longer line than before" }));
    // Truncating to more lines than there are changes nothing.
    list.Truncate(5);
    EXPECT_EQ(list.Count(), 3u);
    list.Truncate(1);
    EXPECT_EQ(linesOf(list), (Lines { "d" }));
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
}

TEST(TStringList, ReplacesALineWithAViewOfItsOwnBytes)
{
    TStringList list;
    list.SetText("  key = value  \nnext\n");
    // Shorter and longer than the old text, both read from the list itself.
    list.Put(0, list.Body(0).substr(2, 11));
    EXPECT_EQ(list.Strings(0), "key = value");
    list.Put(1, list.Body(0));
    list.Put(0, std::string("\t\t") + list.Strings(0));
    EXPECT_EQ(linesOf(list), (Lines { "\t\tkey = value", "key = value" }));
    for (int i = 0; i < 100; ++i) { // the buffer grows while the source points into it
        const std::string_view body = list.Body(1);
        list.Insert(2, body);
        // Only the size of `body` is used here. A view keeps its size, while its bytes may have
        // moved with the insert.
        list.Put(1, list.Body(2).substr(0, body.size() - 1));
        list.Put(2, std::string(list.Body(2)) + "x");
        list.Put(1, list.Body(2));
        list.Delete(2);
    }
    EXPECT_EQ(list.Strings(1), "key = value" + std::string(100, 'x'));
}

TEST(TStringList, TrimsAndIndentsLinesWithoutMovingTheirBytes)
{
    const std::string many(300, ' ');
    // Only spaces and tabs are blanks, so a form feed counts as text and hides a bracket behind
    // it. A line of blanks has `first` at its end and length 0: 300 spaces, a tab and 300 spaces
    // give 601. `bracketed` needs two separate brackets, so "[" alone is not enough.
    const struct
    {
        const char *name;
        std::string line;
        std::size_t first;
        std::size_t length;
        bool bracketed;
    } cases[] = {
        { "empty", "", 0, 0, false },
        { "blanks only", " \t ", 3, 0, false },
        { "nothing to trim", "k=v", 0, 3, false },
        { "blanks at both ends", "\t [a] \t", 2, 3, true },
        { "brackets alone", "[]", 0, 2, true },
        { "one bracket", " [ ", 1, 1, false },
        { "a bracket at one end", "[a", 0, 2, false },
        { "brackets behind other bytes", "\f[a]\f", 0, 5, false },
        { "one byte", "  x", 2, 1, false },
        { "other control bytes stay", "\f x \v", 0, 5, false },
        { "hundreds of blanks around", many + "x y" + many, 300, 3, false },
        { "hundreds of blanks around brackets", many + "[y]" + many, 300, 3, true },
        { "hundreds of blanks only", many + "\t" + many, 601, 0, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TStringList list;
        list.SetText(c.line + "\n");
        const TStringList::Trim trim = list.Trimmed(0);
        EXPECT_EQ(trim.first, c.first);
        EXPECT_EQ(trim.length, c.length);
        EXPECT_EQ(trim.bracketed, c.bracketed);
        const std::string left = c.line.substr(c.first, c.length);
        EXPECT_EQ(list.LeadingBlanks(0), left.empty() ? c.line.size() : c.first);

        // Where the text stood before any change, to be compared with its place afterwards.
        const char *bytes = list.Body(0).data() + c.first;
        // Each count starts from the line the one before has left. The largest comes last, because
        // a line put elsewhere would make the noted address useless for the counts after it.
        for (const std::size_t tabs : { std::size_t(2), std::size_t(1), std::size_t(300) }) {
            SCOPED_TRACE(tabs);
            list.PutTrimmed(0, tabs);
            EXPECT_EQ(list.Strings(0), std::string(tabs, '\t') + left);
            EXPECT_EQ(list.LeadingBlanks(0), tabs);
            // Tabs held as the line's indent are not part of its body, so Trimmed counts only
            // those that are. With both of two tabs in the indent, `first` is 0.
            EXPECT_EQ(list.Trimmed(0).first, tabs - list.Indent(0));
            EXPECT_EQ(list.Trimmed(0).length, left.size());
            EXPECT_EQ(list.Trimmed(0).bracketed, c.bracketed);
            // Up to maxIndent tabs the indent is kept apart from the bytes, and the body must
            // begin at the very byte where the text was read.
            if (tabs <= LineRecord::maxIndent) {
                EXPECT_EQ(list.Body(0).data(), bytes); // kept where it was read
            }
        }
    }
}

TEST(TStringList, KeepsTrimmedLinesEachWithBytesOfItsOwn)
{
    const std::string wide(300, 'w');
    const std::string many(300, ' ');
    // Tabs by the text left: hundreds for "b", which puts that line's bytes anew, one otherwise.
    const auto tabsOf
        = [](const TStringList::Trim &trim) -> std::size_t { return trim.length == 1 ? 200 : 1; };
    const struct
    {
        const char *name;
        std::string text;
        Lines kept;
    } cases[] = {
        { "a wide line moved down, then one put anew where it was", "top\n\n" + wide + "\nb\n",
            { "top", "\t" + wide, std::string(200, '\t') + "b" } },
        { "hundreds of blanks around", "top\n" + many + "[s]" + many + "\n" + many + "\nb \n",
            { "top", "\t[s]", std::string(200, '\t') + "b" } },
        { "nothing but blanks after the first", "top\n \n\t\n" + many + "\n", { "top" } },
        { "nothing after the first", "top\n", { "top" } },
    };
    // In one pass, and in parts, which the lines needing hundreds of tabs leave to the pass.
    for (const std::size_t threads : { 1, 2, 3 }) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            const TStringList list = keptTrimmed(c.text, tabsOf, threads);
            EXPECT_EQ(linesOf(list), c.kept);
            // Each kept line's bytes are its own: a shorter text put into one leaves the others.
            for (std::size_t i = 0; i < list.Count(); ++i) {
                Lines expected = c.kept;
                expected[i] = "x";
                TStringList copy = keptTrimmed(c.text, tabsOf, threads);
                copy.Put(i, "x");
                EXPECT_EQ(linesOf(copy), expected) << "after putting line " << i;
            }
        }
    }
}

// What `tabsOf` gives for a blank line is never used: a blank line goes however many tabs it
// would get, more than a record holds included, and in parts as in one pass.
TEST(TStringList, KeepsNoBlankLineWhateverItsTabs)
{
    const auto tabsOf = [](const TStringList::Trim &) -> std::size_t { return 200; };
    const std::string tabs(200, '\t');
    const std::string many(300, ' ');
    const struct
    {
        const char *name;
        std::string text;
        Lines kept;
    } cases[] = {
        { "blank lines between and after", "top\n\n \nk\n\t\n", { "top", tabs + "k" } },
        { "nothing but blank lines after the first", "top\n\n  \n\t\n", { "top" } },
        { "hundreds of blanks", "top\n" + many + "\n x" + many + "\n" + many + "\n",
            { "top", tabs + "x" } },
        { "a blank line last of many", "top\na\n\nb\n \nc\n\n",
            { "top", tabs + "a", tabs + "b", tabs + "c" } },
    };
    for (const std::size_t threads : { 1, 2, 3 }) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            EXPECT_EQ(linesOf(keptTrimmed(c.text, tabsOf, threads)), c.kept);
        }
    }
}

// Kept in parts, every list comes out as in one pass: blank lines and runs of them on both
// sides of every edge between parts, hundreds of blanks around a line, lines kept before
// `first`, and a list whose records another list still shares.
// Lines among them whose records are kept apart (long ones, and those with many blanks at an
// end), and indents of more tabs than a packed record holds or than any record holds, are kept
// as plain strings would be, in one pass or in parts.
void keepsTrimmedLinesInPartsAsInOnePass(std::size_t sectionTabs, std::size_t entryTabs)
{
    const auto tabsOf = [&](const TStringList::Trim &trim) -> std::size_t {
        return trim.bracketed ? sectionTabs : entryTabs;
    };
    const std::string pieces[] = { "", " ", "\t \t", "k = v", " [s] ", "[", "]",
        std::string(260, ' ') + "[deep]\t", "x" + std::string(300, '\t'), "  ; c",
        std::string(PackedRecord::maxLead - 1, ' ') + "[s]",
        std::string(PackedRecord::maxLead, ' ') + "[s]",
        "k" + std::string(PackedRecord::maxTrail, ' '), " " + std::string(20000, 'v'),
        "[" + std::string(PackedRecord::sideLength - 2, 's') + "]",
        "[" + std::string(PackedRecord::sideLength - 3, 's') + "]", std::string(16383, ' ') };
    unsigned seed = 11;
    std::string text;
    Lines plain;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        plain.push_back(pieces[(seed >> 16) % std::size(pieces)]);
        text += plain.back() + "\n";
    }
    TStringList raw;
    raw.SetText(text);
    for (const std::size_t first : { 0, 1, 7 }) {
        Lines expected(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(first));
        for (std::size_t i = first; i < plain.size(); ++i) {
            const std::size_t from = plain[i].find_first_not_of(" \t");
            if (from == std::string::npos)
                continue;
            const std::string kept
                = plain[i].substr(from, plain[i].find_last_not_of(" \t") + 1 - from);
            expected.push_back(
                std::string(
                    kept.front() == '[' && kept.back() == ']' ? sectionTabs : entryTabs, '\t')
                + kept);
        }
        EXPECT_EQ(linesOf(keptTrimmed(text, tabsOf, 1, first)), expected);
        for (const std::size_t threads : { 2, 3, 8, 64 }) {
            for (const bool shared : { false, true }) {
                SCOPED_TRACE(testing::Message() << "from line " << first << ", " << threads
                                                << " threads" << (shared ? ", shared" : ""));
                TStringList list;
                list.SetText(text);
                TStringList sharing;
                if (shared)
                    sharing = list;
                list.KeepTrimmed(first, tabsOf, threads);
                EXPECT_EQ(linesOf(list), expected);
                if (shared) {
                    EXPECT_EQ(linesOf(sharing), linesOf(raw));
                }
            }
        }
    }
}

TEST(TStringList, KeepsTrimmedLinesInPartsAsInOnePass)
{
    for (const auto &[sectionTabs, entryTabs] : { std::pair<std::size_t, std::size_t> { 1, 2 },
             { PackedRecord::maxIndent, PackedRecord::maxIndent + 1 },
             { LineRecord::maxIndent + 1, 2 } }) {
        SCOPED_TRACE(testing::Message() << sectionTabs << " and " << entryTabs << " tabs");
        keepsTrimmedLinesInPartsAsInOnePass(sectionTabs, entryTabs);
    }
}

// The parts' kept runs are moved together by several threads at once, a stretch at a time,
// each stretch waiting for the ones it writes over: runs far apart and runs that barely move,
// parts with nothing kept, and a first part that moves.
TEST(TStringList, KeepsTrimmedLinesInPartsWhateverTheBlanksAmongThem)
{
    const auto tabsOf
        = [](const TStringList::Trim &trim) -> std::size_t { return trim.bracketed ? 1 : 2; };
    struct Case
    {
        const char *name;
        bool (*blank)(std::size_t line, std::size_t lines);
    };
    const Case cases[] = {
        { "no blank line", [](std::size_t, std::size_t) { return false; } },
        { "every line blank", [](std::size_t, std::size_t) { return true; } },
        { "all blank but the last", [](std::size_t i, std::size_t n) { return i + 1 < n; } },
        { "the first half blank", [](std::size_t i, std::size_t n) { return i < n / 2; } },
        { "the second half blank", [](std::size_t i, std::size_t n) { return i >= n / 2; } },
        { "one in a hundred blank", [](std::size_t i, std::size_t) { return i % 100 == 3; } },
        { "nine in ten blank", [](std::size_t i, std::size_t) { return i % 10 != 0; } },
        { "blank runs of 1000", [](std::size_t i, std::size_t) { return i / 1000 % 2 == 1; } },
    };
    constexpr std::size_t lines = 120000;
    for (const Case &c : cases) {
        std::string text;
        for (std::size_t i = 0; i < lines; ++i)
            text += c.blank(i, lines) ? " \t\n"
                                      : (i % 7 == 0 ? "[s" : " k") + std::to_string(i) + "]\n";
        for (const std::size_t first : { 0, 1, 500 }) {
            const Lines expected = linesOf(keptTrimmed(text, tabsOf, 1, first));
            for (const std::size_t threads : { 2, 3, 5, 16 }) {
                SCOPED_TRACE(testing::Message()
                    << c.name << ", from line " << first << ", " << threads << " threads");
                EXPECT_EQ(linesOf(keptTrimmed(text, tabsOf, threads, first)), expected);
            }
        }
    }
}

// Every edit, at the front, in the middle and at the end, against a vector of strings.
TEST(TStringList, EditsMatchAPlainListOfStrings)
{
    TStringList list;
    list.SetText("one\n  two  \n\nfour\r\n");
    Lines model { "one", "  two  ", "", "four" };
    unsigned seed = 99;
    // Gives a number below `limit`, or 0 for a limit of 0, so an empty range never divides by
    // zero.
    auto next = [&seed](std::size_t limit) {
        seed = seed * 1103515245u + 12345u;
        return limit == 0 ? 0 : (seed >> 8) % limit;
    };
    // The model's own trimming, again of spaces and tabs only. For "  two  " the first kept byte
    // is 2 and the last is 4, so 4 + 1 - 2 gives 3 bytes.
    auto trimmed = [](const std::string &line) {
        const std::size_t first = line.find_first_not_of(" \t");
        return first == std::string::npos
            ? std::string()
            : line.substr(first, line.find_last_not_of(" \t") + 1 - first);
    };
    for (int step = 0; step < 3000; ++step) {
        // A valid index whenever the list has lines, and 0 when it has none. With four lines the
        // draw is 0 to 4 and a 4 wraps to 0, which favours the front.
        const std::size_t at = next(model.size() + 1) % std::max<std::size_t>(model.size(), 1);
        // The step number makes every new text different, so mixed-up lines show; the blanks
        // around it give the trimming cases something to remove.
        const std::string text
            = std::string(next(3), ' ') + std::to_string(step) + "x" + std::string(next(3), '\t');
        // On an empty list only the two inserts can be drawn, since the other cases need a line to
        // work on.
        switch (next(model.empty() ? 2 : 9)) {
        case 0:
            list.Insert(0, text);
            model.insert(model.begin(), text);
            break;
        case 1:
            // Counted from the end: `at` 0 appends, and `at` 3 of four lines inserts at index 1.
            list.Insert(model.size() - at, text);
            model.insert(model.end() - static_cast<std::ptrdiff_t>(at), text);
            break;
        case 2:
            list.Delete(0);
            model.erase(model.begin());
            break;
        case 3:
            list.Delete(at);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case 4: // shorter or longer than the line it replaces
            model[at] = text.substr(0, next(text.size() + 1));
            list.Put(at, model[at]);
            break;
        case 5: {
            // May be the same line, and exchanging a line with itself must leave it alone.
            const std::size_t other = next(model.size());
            list.Exchange(at, other);
            std::swap(model[at], model[other]);
            break;
        }
        case 6: { // from itself or from another line, which is left empty
            const std::size_t tabs = next(3);
            // Half of the draws take the line itself; the others take any line, which may again be
            // the same one.
            const std::size_t from = next(2) ? at : next(model.size());
            list.PutTrimmed(at, tabs, from);
            model[at] = std::string(tabs, '\t') + trimmed(model[from]);
            // The source is emptied only when it is another line; otherwise this would wipe the
            // text just stored.
            if (from != at)
                model[from].clear();
            break;
        }
        case 7:
            // Only about one draw in ten truncates, or the list would hardly grow. With `at` 0 it
            // becomes empty, which leads to the inserts on an empty list.
            if (next(10) == 0) {
                list.Truncate(at);
                model.resize(at);
            }
            break;
        case 8: // now and then, as it shortens the list
            if (next(8) == 0) {
                // Tabs by what is left, hundreds of them at times.
                const auto tabsOf = [](const TStringList::Trim &trim) -> std::size_t {
                    // A text of 14 bytes gets 200 tabs and one of 8 bytes gets 2, so small and
                    // large indents mix in one call.
                    return trim.length % 7 == 0 ? 200 : trim.length % 3;
                };
                list.KeepTrimmed(at, tabsOf);
                // Lines before `at` are taken over untouched, with any blanks around them.
                Lines kept(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(at));
                for (std::size_t i = at; i < model.size(); ++i) {
                    const std::string left = trimmed(model[i]);
                    // tabsOf looks at the length alone, so the other two members can be
                    // placeholders.
                    if (!left.empty())
                        kept.push_back(std::string(tabsOf({ 0, left.size(), false }), '\t') + left);
                }
                model = kept;
            }
            break;
        }
        // Compared after every step and stopped at the first difference, so the step named is the
        // one that went wrong.
        ASSERT_EQ(linesOf(list), model) << "after step " << step;
    }
}

TEST(TStringList, CopiesSharedTextBeforeChangingIt)
{
    TStringList list;
    list.SetText("alpha\nbeta\n");
    const auto shared = list.SharedText();
    // Copied out now, as comparing the shared text with itself later would prove nothing.
    const std::string before(shared->Data(), shared->Size());
    const auto records = list.SharedLines();
    const TStringList reader = list; // a copy shares both until one of them changes
    list.Put(0, "\t\talpha");
    list.Insert(0, "top");
    list.PutTrimmed(2, 1);
    list.Exchange(0, 1);
    EXPECT_EQ(std::string(shared->Data(), shared->Size()), before);
    // The shared records still number two, although the list itself now has three lines.
    EXPECT_EQ(records->Size(), 2u);
    EXPECT_EQ(linesOf(reader), (Lines { "alpha", "beta" }));
    EXPECT_EQ(linesOf(list), (Lines { "\t\talpha", "top", "\tbeta" }));
}

TEST(TStringList, RejectsIndicesOutOfBounds)
{
    TStringList list;
    list.SetText("one\n");
    struct Case
    {
        const char *name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*call)(TStringList &);
        const char *message;
    };
    // With one line, index 1 is already out of bounds for reading and deleting. Insert also
    // accepts the end, so it first fails at 2. Exchange names the index that is wrong, 9, and not
    // the valid 0.
    const Case cases[] = {
        { "read", [](TStringList &l) { (void)l.Strings(1); }, "List index out of bounds (1)" },
        { "put", [](TStringList &l) { l.Put(3, "x"); }, "List index out of bounds (3)" },
        { "insert past the end", [](TStringList &l) { l.Insert(2, "x"); },
            "List index out of bounds (2)" },
        { "delete", [](TStringList &l) { l.Delete(1); }, "List index out of bounds (1)" },
        { "exchange", [](TStringList &l) { l.Exchange(0, 9); }, "List index out of bounds (9)" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call(list);
            // Reached only when the call returns without throwing.
            ADD_FAILURE() << "no failure";
        } catch (const Exception &failure) {
            EXPECT_EQ(failure.Message(), c.message);
        }
    }
    // All cases ran on the same list, so this shows that no refused call changed it.
    EXPECT_EQ(linesOf(list), (Lines { "one" }));
}

} // namespace
