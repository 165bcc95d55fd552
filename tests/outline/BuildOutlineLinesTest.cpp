#include "outline/BuildOutlineLines.h"
#include "core/lines/TStringList.h"

#include "LineLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace iniview;

namespace {

using Lines = std::vector<std::string>;

Lines converted(const Lines &lines)
{
    TStringList list = listOf(lines);
    BuildOutlineLines(list);
    return linesOf(list);
}

TEST(BuildOutlineLines, ConvertsTheSampleFile)
{
    const Lines before = {
        "sample.ini",
        "; Display settings",
        "",
        "[Window]",
        "  Width = 640",
        "Height=480\t  ",
        " \t ",
        " [Colours]\t ",
        "Back=Silver",
        "[Fonts] ; old section",
        "Size=9",
    };
    const Lines after = {
        "sample.ini",
        "\t\t; Display settings",
        "\t[Window]",
        "\t\tWidth = 640",
        "\t\tHeight=480",
        "\t[Colours]",
        "\t\tBack=Silver",
        "\t\t[Fonts] ; old section",
        "\t\tSize=9",
    };
    EXPECT_EQ(converted(before), after);
}

TEST(BuildOutlineLines, ClassifiesAndTrimsEachLine)
{
    struct Case
    {
        const char *name;
        std::string line;
        Lines result; // the lines after line 0
    };
    const Case cases[] = {
        { "empty line", "", {} },
        { "spaces only", "    ", {} },
        { "tabs only", "\t\t\t", {} },
        { "spaces and tabs", " \t \t", {} },
        { "a single [", "[", { "\t\t[" } },
        { "[] alone", "[]", { "\t[]" } },
        { "] alone", "]", { "\t\t]" } },
        { "[ without ]", "[open", { "\t\t[open" } },
        { "] without [", "close]", { "\t\tclose]" } },
        { "header with a comment", "[a] ; note", { "\t\t[a] ; note" } },
        { "blanks around a header", " \t[a]\t ", { "\t[a]" } },
        { "blanks inside the brackets stay", "[ a b ]", { "\t[ a b ]" } },
        { "inner blanks of a key stay", "  k \t=  v  ", { "\t\tk \t=  v" } },
        { "Cyrillic section in CP1251", "[\xd0\xe0\xe7\xe4\xe5\xeb]",
            { "\t[\xd0\xe0\xe7\xe4\xe5\xeb]" } },
        { "byte 160 is content", "\xa0", { "\t\t\xa0" } },
        { "form feeds are content", "\f\f", { "\t\t\f\f" } },
        { "vertical tab is content", " \v ", { "\t\t\v" } },
        { "byte-order mark before a header", "\xef\xbb\xbf[a]", { "\t\t\xef\xbb\xbf[a]" } },
        { "comment", "# c", { "\t\t# c" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Lines expected = { "file.ini" };
        expected.insert(expected.end(), c.result.begin(), c.result.end());
        EXPECT_EQ(converted({ "file.ini", c.line }), expected);
    }
}

TEST(BuildOutlineLines, NeverTouchesLineZero)
{
    for (const std::string first : { "", "  x  ", "[sec]", "\t\t", " [a] " }) {
        SCOPED_TRACE(first);
        EXPECT_EQ(converted({ first }), Lines { first });
        EXPECT_EQ(converted({ first, "", "k=v" }), (Lines { first, "\t\tk=v" }));
    }
}

TEST(BuildOutlineLines, RemovesBlankLinesAndKeepsTheOrder)
{
    EXPECT_EQ(converted({ "f", "a", "\t\t", "b", "", " ", "c", "\t" }),
        (Lines { "f", "\t\ta", "\t\tb", "\t\tc" }));
    EXPECT_EQ(converted({ "f", "", "", "" }), Lines { "f" });
}

TEST(BuildOutlineLines, ConvertsListsAndLinesBeyondSixteenBits)
{
    // 65,536 lines and more, and lines of 65,535 bytes and more, all converted whole.
    Lines lines = { "big.ini" };
    for (int i = 0; i < 140'000; ++i)
        lines.push_back(i % 3 == 0 ? "" : (i % 7 == 0 ? "[s" + std::to_string(i) + "]" : " k=v"));
    lines.push_back(" " + std::string(65'535, 'x') + " ");
    lines.push_back(std::string(200'000, 'y'));
    const Lines result = converted(lines);
    std::size_t expectedCount = 1 + 2;
    for (int i = 0; i < 140'000; ++i)
        expectedCount += i % 3 != 0;
    ASSERT_EQ(result.size(), expectedCount);
    EXPECT_EQ(result[1], "\t\tk=v");
    EXPECT_EQ(result[result.size() - 2], "\t\t" + std::string(65'535, 'x'));
    EXPECT_EQ(result.back(), "\t\t" + std::string(200'000, 'y'));
    for (std::size_t i = 1; i < result.size(); ++i) {
        const std::string &line = result[i];
        ASSERT_TRUE(line.rfind("\t[", 0) == 0 || line.rfind("\t\t", 0) == 0) << i;
    }
}

TEST(BuildOutlineLines, ConvertsLoadedLinesInPlace)
{
    // Loaded lines are trimmed and indented where they were read; a line put in later
    // converts all the same.
    TStringList list;
    list.SetText("[a]\nk=v\n\n  [b]  \nx\n");
    const char *read = list.Body(3).data();
    list.Insert(0, "file.ini");
    list.Put(5, "y");
    BuildOutlineLines(list);
    EXPECT_EQ(linesOf(list), (Lines { "file.ini", "\t[a]", "\t\tk=v", "\t[b]", "\t\ty" }));
    EXPECT_EQ(list.Body(3).data(), read + 2);
    EXPECT_EQ(list.Indent(3), 1u);
}

} // namespace
