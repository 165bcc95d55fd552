#include "TStringList.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const TStringList &list)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.Count(); ++i)
        lines.emplace_back(list.Strings(i));
    return lines;
}

using Lines = std::vector<std::string>;
using namespace std::string_literals;

TEST(TStringList, SplitsTextAtEveryKindOfLineBreak)
{
    struct Case
    {
        const char *name;
        std::string text;
        Lines lines;
    };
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
        std::size_t end = text.find('\0');
        if (end == std::string::npos)
            end = text.size();
        std::size_t pos = 0;
        while (pos < end) {
            std::size_t stop = pos;
            while (stop < end && text[stop] != '\r' && text[stop] != '\n')
                ++stop;
            lines.push_back(text.substr(pos, stop - pos));
            pos = stop;
            if (pos < end && text[pos] == '\r')
                ++pos;
            if (pos < end && text[pos] == '\n')
                ++pos;
        }
        return lines;
    };
    std::vector<std::string> texts;
    for (const std::string &breaks : { "\r\n"s, "\r"s, "\n"s, "\n\r"s, "\r\r"s, "\0"s }) {
        for (std::size_t at = 0; at < 70; ++at) {
            texts.push_back(std::string(at, 'x') + breaks + std::string(70 - at, 'y'));
            texts.push_back(std::string(at, 'x') + breaks);
        }
    }
    unsigned seed = 12345;
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (int i = 0; i < 300; ++i) {
            seed = seed * 1103515245u + 12345u;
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

    list.Put(1, "a much longer line than before");
    list.Put(2, "");
    EXPECT_EQ(linesOf(list), (Lines { "a", "a much longer line than before", "", "d" }));

    list.Delete(0);
    EXPECT_EQ(linesOf(list), (Lines { "a much longer line than before", "", "d" }));
    list.Exchange(0, 2);
    EXPECT_EQ(linesOf(list), (Lines { "d", "", "a much longer line than before" }));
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
    list.Put(0, list.Strings(0).substr(2, 11));
    EXPECT_EQ(list.Strings(0), "key = value");
    list.Put(1, list.Strings(0));
    list.Put(0, std::string("\t\t") + std::string(list.Strings(0)));
    EXPECT_EQ(linesOf(list), (Lines { "\t\tkey = value", "key = value" }));
    for (int i = 0; i < 100; ++i) // forces the buffer to grow while the source points into it
        list.Put(1, std::string(list.Strings(1)) + "x");
    EXPECT_EQ(list.Strings(1), "key = value" + std::string(100, 'x'));
}

TEST(TStringList, CopiesSharedTextBeforeChangingIt)
{
    TStringList list;
    list.SetText("alpha\nbeta\n");
    const auto shared = list.SharedText();
    const std::string before(shared->Data(), shared->Size());
    list.Put(0, "\t\talpha");
    list.Insert(0, "top");
    EXPECT_EQ(std::string(shared->Data(), shared->Size()), before);
    EXPECT_EQ(linesOf(list), (Lines { "top", "\t\talpha", "beta" }));
}

TEST(TStringList, RejectsIndicesOutOfBounds)
{
    TStringList list;
    list.SetText("one\n");
    struct Case
    {
        const char *name;
        void (*call)(TStringList &);
        const char *message;
    };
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
            ADD_FAILURE() << "no failure";
        } catch (const Exception &failure) {
            EXPECT_EQ(failure.Message(), c.message);
        }
    }
    EXPECT_EQ(linesOf(list), (Lines { "one" }));
}

} // namespace
