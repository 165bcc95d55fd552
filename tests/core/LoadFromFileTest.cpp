#include "ChildProcess.h"
#include "FailureTexts.h"
#include "TestFiles.h"
#include "core/failures/EFOpenError.h"
#include "core/lines/LineSplitter.h"
#include "core/lines/LineTable.h"
#include "core/lines/ReadLines.h"
#include "core/lines/ReadOnlyFile.h"
#include "core/lines/TStringList.h"
#include "core/lines/TextBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace iniview;

namespace {

using namespace std::string_literals;

// The failure message of loading `path`, or "" when it loads.
std::string loadFailure(const std::string &path)
{
    TStringList list;
    try {
        list.LoadFromFile(path);
    } catch (const EFOpenError &failure) {
        EXPECT_STREQ(failure.ClassName(), "EFOpenError");
        return failure.Message();
    }
    return "";
}

TEST(LoadFromFile, SplitsTheFileLikeItsText)
{
    TestDirectory dir;
    const std::string bytes = "; top\r\n[one]\rkey=1\n\n  x = y \t\r\n[two]\0ignored\n"s;
    TStringList fromFile;
    fromFile.LoadFromFile(dir.Write("mixed.ini", bytes));
    TStringList fromText;
    fromText.SetText(bytes);
    ASSERT_EQ(fromFile.Count(), 6u);
    for (std::size_t i = 0; i < fromFile.Count(); ++i)
        EXPECT_EQ(fromFile.Strings(i), fromText.Strings(i));
    EXPECT_EQ(fromFile.Strings(4), "  x = y \t");
    EXPECT_EQ(fromFile.Strings(5), "[two]");
}

// A file of many megabytes is read in stretches of a quarter megabyte by one thread, or in parts
// by several: breaks of every kind right at the edges of each stretch and part, a CR LF torn
// apart by one, a NUL deep inside, and lines whose records are kept apart in every part must
// split as the same bytes given as a text.
TEST(LoadFromFile, SplitsALargeFileLikeItsText)
{
    constexpr std::size_t chunk = std::size_t(256) << 10;
    const std::string apart[] = { std::string(PackedRecord::maxLead + 9, ' ') + "k = v",
        "k = v" + std::string(PackedRecord::maxTrail + 2, '\t'),
        "[" + std::string(20000, 's') + "]", " " + std::string(PackedRecord::sideLength, 'x') };
    std::string bytes;
    unsigned seed = 7;
    while (bytes.size() < (std::size_t(9) << 20)) {
        seed = seed * 1103515245u + 12345u;
        bytes += "k" + std::to_string(seed % 1000) + " = v"[seed % 4] + "\n\r"[(seed >> 9) % 2];
        if ((seed >> 12) % 16 == 0)
            bytes += "\r\n";
        if ((seed >> 12) % 4096 == 5)
            bytes += apart[(seed >> 24) % std::size(apart)] + "\n";
    }
    for (std::size_t edge = chunk; edge + 2 < bytes.size(); edge += chunk) {
        const std::string breaks[] = { "\r\n", "\n\r", "\r\r", "\n\n" };
        bytes.replace(edge - 1, 2, breaks[(edge / chunk) % 4]);
    }
    const struct
    {
        const char *name;
        std::string bytes;
    } cases[] = {
        { "whole", bytes },
        { "NUL past the first reads",
            bytes.substr(0, 8'700'000) + "\0"s + bytes.substr(8'700'000) },
        { "no final break", bytes + "last" },
    };
    TestDirectory dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("large.ini", c.bytes);
        TStringList fromFile;
        fromFile.LoadFromFile(path);
        TStringList fromText;
        fromText.SetText(c.bytes);
        ASSERT_EQ(fromFile.Count(), fromText.Count());
        for (std::size_t i = 0; i < fromFile.Count(); ++i)
            ASSERT_EQ(fromFile.Strings(i), fromText.Strings(i)) << "line " << i;
        // Parts of a huge page (0), and of an odd few bytes, so that parts end in every
        // place of a line and many are joined by threads other than those that read them.
        for (const auto &[threads, stretch] : { std::pair<std::size_t, std::size_t> { 1, 0 },
                 { 3, 0 }, { 8, 0 }, { 2, 4099 }, { 8, 4099 }, { 8, 64 << 10 } }) {
            SCOPED_TRACE(testing::Message() << threads << " threads, parts of " << stretch);
            ReadOnlyFile file(path);
            TextBuffer text;
            LineTable lines;
            ReadLines(file, text, lines, threads, 0, stretch);
            ASSERT_EQ(lines.Size(), fromText.Count());
            for (std::size_t i = 0; i < lines.Size(); ++i) {
                const std::string_view line(text.Data() + lines[i].Offset(), lines[i].Length());
                ASSERT_EQ(line, fromText.Body(i)) << "line " << i;
                ASSERT_EQ(lines[i].LeadingBlanks(text.Data()), fromText.LeadingBlanks(i));
                ASSERT_EQ(
                    lines[i].Trail(), PackedRecord::Stored(LineRecord::Of(0, line, 0)).Trail())
                    << "line " << i;
            }
            EXPECT_EQ(text.Size(), std::min(c.bytes.find('\0'), c.bytes.size()));
        }
    }
}

// Split in stretches, each apart (as the threads reading a large file split them) or in
// order, and joined, every text splits as in one go: breaks, CR LF pairs and NULs on both sides
// of every edge between stretches, lines running across several stretches, and stretches of a
// single byte.
TEST(LoadFromFile, SplitsInStretchesAsInOneGo)
{
    std::vector<std::string> texts = { "", "a", "\n", "\r\n", "\0", "ab\r", "x\ny", "\n\n\r" };
    for (const std::string &piece : { "\r\n"s, "\n\r"s, "\r"s, "\n"s, "\0"s, "\r\0"s }) {
        for (std::size_t at = 0; at < 12; ++at)
            texts.push_back(std::string(at, 'a') + piece + std::string(11 - at, 'b') + "\r\nc");
    }
    unsigned seed = 3;
    for (int round = 0; round < 60; ++round) {
        std::string text;
        for (int i = 0; i < 40 + round; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += " a\r\n\t["[(seed >> 16) % 6];
        }
        if (round % 5 == 0)
            text[(seed >> 8) % text.size()] = '\0';
        texts.push_back(text);
    }
    for (const std::string &bytes : texts) {
        TStringList whole;
        whole.SetText(bytes);
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < whole.Count(); ++i)
            expected.push_back(whole.Strings(i));
        // 1: every stretch apart; 2: every second one; 0: all in order.
        for (const std::size_t apartEvery : { 1, 2, 0 }) {
            for (std::size_t size = 1; size <= 9; ++size) {
                SCOPED_TRACE(testing::Message()
                    << "stretches of " << size << ", apart every " << apartEvery << ", of "
                    << testing::PrintToString(bytes));
                LineTable lines;
                LineSplitter splitter(lines);
                StretchLines stretch;
                for (std::size_t from = 0, i = 0; from < bytes.size(); from += size, ++i) {
                    const std::size_t to = std::min(bytes.size(), from + size);
                    bool more = true;
                    if (apartEvery && i % apartEvery == 0) {
                        stretch.Split(bytes.data(), from, to);
                        more = splitter.Add(bytes.data(), stretch);
                    } else {
                        more = splitter.Split(bytes.data(), from, to);
                    }
                    if (!more)
                        break;
                }
                const std::size_t end = splitter.Finish(bytes.data());
                std::vector<std::string> split;
                for (std::size_t i = 0; i < lines.Size(); ++i) {
                    split.emplace_back(bytes.data() + lines[i].Offset(), lines[i].Length());
                    // What the records know of their ends, as counted from the bytes.
                    const LineRecord fresh
                        = PackedRecord::Stored(LineRecord::Of(lines[i].Offset(), split.back(), 0));
                    ASSERT_EQ(lines[i].Lead(), fresh.Lead());
                    ASSERT_EQ(lines[i].Trail(), fresh.Trail());
                    ASSERT_EQ(lines[i].Bracketed(), fresh.Bracketed());
                }
                ASSERT_EQ(split, expected);
                ASSERT_EQ(end, std::min(bytes.find('\0'), bytes.size()));
            }
        }
    }
}

TEST(LoadFromFile, EmptyFileGivesEmptyList)
{
    TestDirectory dir;
    TStringList list;
    list.SetText("left over\n");
    list.LoadFromFile(dir.Write("empty.ini", ""));
    EXPECT_EQ(list.Count(), 0u);
}

TEST(LoadFromFile, ReadsLongLinesAndManyLinesWhole)
{
    TestDirectory dir;
    std::string bytes(3'000'000, 'k');
    bytes += "\n";
    for (int i = 0; i < 70'000; ++i)
        bytes += "key" + std::to_string(i) + "=v\r\n";
    TStringList list;
    list.LoadFromFile(dir.Write("big.ini", bytes));
    ASSERT_EQ(list.Count(), 70'001u);
    EXPECT_EQ(list.Strings(0).size(), 3'000'000u);
    EXPECT_EQ(list.Strings(70'000), "key69999=v");
}

TEST(LoadFromFile, ReportsEachFailureWithTheSystemText)
{
    TestDirectory dir;
    const std::string &d = dir.Path();
    ASSERT_EQ(mkdir((d + "/folder").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0644), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = d + "/socket";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(symlink((d + "/nowhere").c_str(), (d + "/dangling").c_str()), 0);

    struct Case
    {
        std::string path;
        std::string message;
    };
    const std::vector<Case> cases = {
        { d + "/missing.ini",
            CannotOpenFileMessage(d + "/missing.ini", "No such file or directory") },
        { d + "/no/such/folder/a.ini",
            CannotOpenFileMessage(d + "/no/such/folder/a.ini", "No such file or directory") },
        { d + "/folder", CannotOpenFileMessage(d + "/folder", "Is a directory") },
        { d + "/fifo", CannotOpenFileMessage(d + "/fifo", "Operation not supported") },
        { socketPath, CannotOpenFileMessage(socketPath, "No such device or address") },
        { "/dev/null", CannotOpenFileMessage("/dev/null", "Operation not supported") },
        { d + "/dangling", CannotOpenFileMessage(d + "/dangling", "No such file or directory") },
        { d + "/folder/../missing.ini",
            CannotOpenFileMessage(d + "/missing.ini", "No such file or directory") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(loadFailure(c.path), c.message);
    }
    close(sock);
}

TEST(LoadFromFile, MakesARelativePathAbsolute)
{
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(loadFailure("no-such-file-here.ini"),
        CannotOpenFileMessage(
            std::string(cwd) + "/no-such-file-here.ini", "No such file or directory"));
}

TEST(LoadFromFile, RefusesAFileWithoutReadPermission)
{
    TestDirectory dir;
    const std::string path = dir.Write("secret.ini", "[a]\n");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    // Root reads anything, so the load runs as an unprivileged user in a child.
    const std::string message = inChild([&] {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return std::string("could not drop root");
        return loadFailure(path);
    });
    EXPECT_EQ(message, CannotOpenFileMessage(path, "Permission denied"));
}

TEST(LoadFromFile, ReadsOnlyWhatTheFileHeldWhenOpenedAndWhatIsThere)
{
    // Without a lease (not the file's owner) another process may change the file between the
    // open and the read: the text is never longer than the size at open, nor than what is
    // there to read.
    TestDirectory dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string original = "[a]\nkey=value\n";
    const struct
    {
        const char *name;
        void (*change)(int fd);
        std::string text;
    } cases[] = {
        { "grows after the open", [](int fd) { (void)!write(fd, "more=1\n", 7); }, original },
        { "shrinks after the open", [](int fd) { (void)!ftruncate(fd, 3); }, "[a]" },
        { "emptied after the open", [](int fd) { (void)!ftruncate(fd, 0); }, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("changing.ini", original);
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        const std::string text = inChild([&] {
            if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                return std::string("could not drop root");
            ReadOnlyFile file(path);
            const int writer = open(path.c_str(), O_WRONLY | O_APPEND);
            c.change(writer);
            close(writer);
            // In turn and at given offsets, as large files are read, alike.
            std::string read;
            char chunk[4];
            while (const std::size_t got = file.Read(chunk, sizeof chunk))
                read.append(chunk, got);
            std::string readAt;
            while (const std::size_t got = file.ReadAt(chunk, readAt.size(), sizeof chunk))
                readAt.append(chunk, got);
            return read + "|" + readAt;
        });
        EXPECT_EQ(text, c.text + "|" + c.text);
    }
}

TEST(LoadFromFile, HoldsOffWritersWhileItReads)
{
    // The owner takes a read lease: a writer's open waits (here, without blocking, is refused)
    // until the file is closed again.
    TestDirectory dir;
    const std::string path = dir.Write("leased.ini", "[a]\n");
    {
        ReadOnlyFile file(path);
        const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        const int error = errno;
        EXPECT_EQ(writer, -1);
        EXPECT_EQ(error, EWOULDBLOCK);
        if (writer >= 0)
            close(writer);
    }
    const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_GE(writer, 0);
    close(writer);
}

TEST(LoadFromFile, ReadsARegularFileWithBlockingReads)
{
    // The open does not wait for a FIFO's writer; once the file is known to be regular, its
    // reads must wait for the data rather than fail with EAGAIN.
    TestDirectory dir;
    const std::string path = dir.Write("plain.ini", "[a]\n");
    ReadOnlyFile file(path);
    std::string flags;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) != path)
            continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        for (std::string field; info >> field;) {
            if (field == "flags:")
                info >> flags;
        }
    }
    ASSERT_FALSE(flags.empty());
    EXPECT_EQ(std::stoi(flags, nullptr, 8) & O_NONBLOCK, 0) << "flags " << flags;
}

TEST(LoadFromFile, LoadsTheKernelsFilesThatClaimMoreThanTheyHold)
{
    // /sys gives every file a size of a page; the text ends where the kernel's does.
    for (const char *path : { "/sys/kernel/mm/transparent_hugepage/enabled",
             "/sys/class/net/lo/mtu", "/sys/kernel/profiling" }) {
        struct stat info
        { };
        if (stat(path, &info) != 0 || info.st_size == 0)
            continue;
        TStringList fromText;
        fromText.SetText(ReadWholeFile(path));
        ASSERT_GT(fromText.Count(), 0u);
        TStringList fromFile;
        fromFile.LoadFromFile(path);
        ASSERT_EQ(fromFile.Count(), fromText.Count());
        EXPECT_EQ(fromFile.Strings(0), fromText.Strings(0));
        return;
    }
    GTEST_SKIP() << "no /sys file to read";
}

TEST(LoadFromFile, RefusesAFileHeldOpenForWriting)
{
    TestDirectory dir;
    const std::string path = dir.Write("busy.ini", "[a]\n");
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        char byte = fd >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');

    EXPECT_EQ(loadFailure(path), CannotOpenFileMessage(path, "Resource temporarily unavailable"));

    (void)!write(release[1], "x", 1);
    int status = 0;
    waitpid(writer, &status, 0);
    for (int fd : { ready[0], ready[1], release[0], release[1] })
        close(fd);
    EXPECT_EQ(loadFailure(path), ""); // loads once the writer is gone
}

TEST(LoadFromFile, LoadsAFileThatOthersReadMeanwhile)
{
    TestDirectory dir;
    const std::string path = dir.Write("shared.ini", "[a]\nk=v\n");
    const int reader = open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    TStringList list;
    list.LoadFromFile(path);
    EXPECT_EQ(list.Count(), 2u);
    close(reader);
}

TEST(LoadFromFile, WriterWaitsForTheLoadAndTheProcessSurvivesTheLeaseBreak)
{
    // While the viewer holds its lease a writer's open is delayed, and the kernel signals the
    // viewer with SIGIO; once the program has ignored it, the signal must not end the process.
    TestDirectory dir;
    const std::string path = dir.Write("watched.ini", std::string(1 << 20, 'a'));
    const std::string result = inChild([&] {
        std::signal(SIGIO, SIG_DFL); // as a program starts, before the frame's set-up
        PrepareProcess();
        for (int i = 0; i < 20; ++i) {
            TStringList list;
            list.LoadFromFile(path);
        }
        raise(SIGIO); // as if a lease break arrived after the load
        return std::string("alive");
    });
    EXPECT_EQ(result, "alive");
}

} // namespace
