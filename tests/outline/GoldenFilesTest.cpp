#include "FailureTexts.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct DumpRun
{
    int status;
    std::string out;
};

// Runs the tool through the shell; `redirect` goes after the capture of standard error, so
// standard output can be sent elsewhere while the messages are still read.
DumpRun outlineDump(
    const std::string &arguments, const std::string &prefix = "", const std::string &redirect = "")
{
    const std::string command
        = prefix + std::string(OUTLINE_DUMP) + " " + arguments + " 2>&1" + redirect;
    FILE *pipe = popen(command.c_str(), "r");
    DumpRun run { -1, "" };
    if (!pipe)
        return run;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        run.out.append(chunk, got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string quoted(const std::string &path)
{
    return "'" + path + "'";
}

// Each data/NAME.ini is dumped and compared with data/NAME.dump byte for byte.
TEST(GoldenFiles, DumpsMatchTheirBaselines)
{
    std::vector<std::filesystem::path> inputs;
    for (const auto &entry : std::filesystem::directory_iterator(TEST_DATA_DIR)) {
        if (entry.path().extension() == ".ini")
            inputs.push_back(entry.path());
    }
    ASSERT_FALSE(inputs.empty());
    for (const auto &input : inputs) {
        SCOPED_TRACE(input.filename().string());
        auto baseline = input;
        baseline.replace_extension(".dump");
        const DumpRun run = outlineDump(quoted(input.string()));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, ReadWholeFile(baseline.string()));
    }
}

TEST(GoldenFiles, SummaryCountsItemsPerLevel)
{
    const DumpRun run
        = outlineDump(quoted(std::string(TEST_DATA_DIR) + "/sample.ini") + " --summary");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1\t1\n2\t3\n3\t5\n");
}

TEST(GoldenFiles, FailuresGoToStandardErrorWithStatusOne)
{
    TestDirectory dir;
    const std::string missing = dir.Path() + "/missing.ini";
    const DumpRun run = outlineDump(quoted(missing));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, CannotOpenFileMessage(missing, "No such file or directory") + "\n");

    const std::string spaced = dir.Write("  spaced.ini", "[a]\n");
    const DumpRun rejected = outlineDump(quoted(spaced));
    EXPECT_EQ(rejected.status, 1);
    EXPECT_EQ(rejected.out, std::string(fileLoadErrorMessage) + "\n");
}

TEST(GoldenFiles, AFailedWriteIsAFailure)
{
    const std::string sample = quoted(std::string(TEST_DATA_DIR) + "/sample.ini");
    const struct
    {
        const char *name;
        std::string arguments;
        std::string prefix;
        std::string redirect;
        std::string out;
    } cases[] = {
        { "a full device", sample, "", " >/dev/full",
            "Cannot write the output. No space left on device\n" },
        { "a full device, summary", sample + " --summary", "", " >/dev/full",
            "Cannot write the output. No space left on device\n" },
        // Only the first write to the output fails (-P: writes to /dev/null alone, not a
        // sanitizer's own probes), so the message itself still gets out. A leak check cannot
        // run under ptrace.
        { "an I/O error", sample,
            "ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -P /dev/null -e trace=write "
            "-e inject=write:error=EIO:when=1 ",
            " >/dev/null", "Cannot write the output. Input/output error\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DumpRun run = outlineDump(c.arguments, c.prefix, c.redirect);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, c.out);
    }
}

} // namespace
