#include "outline/LoadOutlineLines.h"

#include "FailureTexts.h"
#include "LineLists.h"
#include "TestFiles.h"
#include "core/failures/EFOpenError.h"
#include "core/lines/TStringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace iniview;
using namespace std::string_literals;

namespace {

using Lines = std::vector<std::string>;

// The one pipeline the button, the dump tool and the benchmarks run: what the file holds, its
// name as line 0 whatever that name is, then the conversion of the lines after it.
TEST(LoadOutlineLines, PutsTheFileNameBeforeItsConvertedLines)
{
    TestDirectory dir;
    const struct
    {
        const char *name;
        std::string file;
        std::string bytes;
        Lines lines;
    } cases[] = {
        { "sections, keys and every line end", "conf.ini", "top\r\n[a]\r  k = v  \r\n\r\n[b]\n",
            { "conf.ini", "\t\ttop", "\t[a]", "\t\tk = v", "\t[b]" } },
        { "an empty file is its name alone", "empty.ini", "", { "empty.ini" } },
        { "blank lines only", "blank.ini", " \t\n\n\t\n", { "blank.ini" } },
        { "a NUL ends the text", "nul.ini", "[a]\0k=v\n"s, { "nul.ini", "\t[a]" } },
        // The placement rejects such a name later; the load keeps it as it is.
        { "blanks before the name stay", "  spaced.ini", "[a]\n", { "  spaced.ini", "\t[a]" } },
        { "a name that reads as a header", "[s].ini", "k=v", { "[s].ini", "\t\tk=v" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TStringList lines;
        LoadOutlineLines(lines, dir.Write(c.file, c.bytes));
        EXPECT_EQ(linesOf(lines), c.lines);
    }
}

TEST(LoadOutlineLines, AFileThatCannotBeOpenedGivesNoLines)
{
    TestDirectory dir;
    const std::string path = dir.Path() + "/missing.ini";
    TStringList lines;
    try {
        LoadOutlineLines(lines, path);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const EFOpenError &failure) {
        EXPECT_EQ(failure.Message(), CannotOpenFileMessage(path, "No such file or directory"));
    }
    EXPECT_EQ(linesOf(lines), Lines {}); // not even the file's name
}

} // namespace
