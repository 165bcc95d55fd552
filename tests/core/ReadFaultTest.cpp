// Faults of the system calls under a file's load, put in by SystemCallFaults, and a writer
// changing the file while it is read.
#include "ChildProcess.h"
#include "FailureTexts.h"
#include "SystemCallFaults.h"
#include "TestFiles.h"
#include "core/failures/EFOpenError.h"
#include "core/lines/LineTable.h"
#include "core/lines/ReadLines.h"
#include "core/lines/ReadOnlyFile.h"
#include "core/lines/ReadUnchangedFile.h"
#include "core/lines/TStringList.h"
#include "core/lines/TextBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace iniview;

namespace {

struct Loaded
{
    std::string failure; // empty: loaded
    std::size_t count = 0;
    std::vector<std::string> lines; // when asked for
};

std::vector<std::string> linesOf(const std::string &bytes)
{
    TStringList list;
    list.SetText(bytes);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.Count(); ++i)
        lines.push_back(list.Strings(i));
    return lines;
}

// Parts small enough that a file of a megabyte or two is read in several.
constexpr std::size_t partBytes = std::size_t(256) << 10;

// Loads `path` as the viewer does; by `parts` threads, in parts of `partBytes`, or through the
// list's own load when `parts` is 0.
Loaded load(const std::string &path, std::size_t parts, bool keepLines = true)
{
    Loaded loaded;
    try {
        if (parts == 0) {
            TStringList list;
            list.LoadFromFile(path);
            loaded.count = list.Count();
            for (std::size_t i = 0; keepLines && i < list.Count(); ++i)
                loaded.lines.push_back(list.Strings(i));
            return loaded;
        }
        TextBuffer text;
        LineTable lines;
        ReadUnchangedFile(path, [&](ReadOnlyFile &file) {
            text = TextBuffer();
            lines = LineTable();
            const bool nul = ReadLines(file, text, lines, parts, 0, partBytes);
            return std::string_view(text.Data(), text.Size() + (nul ? 1 : 0));
        });
        loaded.count = lines.Size();
        for (std::size_t i = 0; keepLines && i < lines.Size(); ++i)
            loaded.lines.emplace_back(text.Data() + lines[i].Offset(), lines[i].Length());
    } catch (const Exception &failure) {
        loaded.failure = failure.Message();
    } catch (const std::bad_alloc &) {
        loaded.failure = "Out of memory";
    }
    return loaded;
}

std::size_t openDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// A file of some reads' length, and a second version of it of the same size.
std::string version(char which)
{
    std::string bytes;
    for (int i = 0; bytes.size() < (std::size_t(1) << 20); ++i)
        bytes += "key" + std::to_string(i) + "=" + which + "\n";
    return bytes;
}

// Puts the file's times a minute back, so that a change now shows on any kernel's clock.
void age(const std::string &path)
{
    struct stat info
    { };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    const timespec times[2] = { { info.st_atim.tv_sec - 60, 0 }, { info.st_mtim.tv_sec - 60, 0 } };
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Writes `bytes` over the start of the file at `path`, as a second program would. Each
// write gets a modification time of its own, as on a kernel whose clock never gives two
// changes the same time.
void overwrite(const std::string &path, const std::string &bytes)
{
    static std::atomic<time_t> stamp = 1'000'000'000;
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    const timespec times[2] = { { 0, UTIME_OMIT }, { ++stamp, 0 } };
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);
}

// A writer that changes the file through a shared mapping of it. The mapping is made, and
// every page of it written once, before the file is read: writes to pages already written
// change neither the size nor the times, on any file system.
class SharedMapping
{
public:
    explicit SharedMapping(const std::string &path)
    {
        const int fd = ::open(path.c_str(), O_RDWR);
        struct stat info
        { };
        fstat(fd, &info);
        size_ = static_cast<std::size_t>(info.st_size);
        bytes_
            = static_cast<char *>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        close(fd);
        EXPECT_NE(bytes_, MAP_FAILED);
        volatile char *pages = bytes_;
        for (std::size_t at = 0; at < size_; at += 4096)
            pages[at] = pages[at];
    }
    ~SharedMapping() { munmap(bytes_, size_); }
    SharedMapping(const SharedMapping &) = delete;
    SharedMapping &operator=(const SharedMapping &) = delete;

    void Write(const std::string &bytes)
    {
        std::memcpy(bytes_, bytes.data(), std::min(size_, bytes.size()));
    }

private:
    char *bytes_ = nullptr;
    std::size_t size_ = 0;
};

void clearFaults()
{
    faults::Disarm();
    faults::onRead = nullptr;
    faults::openError = 0;
    faults::leaseError = 0;
    faults::frozenTimes = false;
    faults::threadFailsFrom = 0;
    faults::allocationFails = 0;
}

class ReadFaults : public ::testing::Test
{
protected:
    void TearDown() override { clearFaults(); }

    TestDirectory dir_;
};

TEST_F(ReadFaults, EachFaultGivesAVersionOfTheFileOrItsFailure)
{
    const std::string a = version('A');
    const std::string b = version('B');
    const std::string grown = a + "more=1\n";
    const std::string half = a.substr(0, a.size() / 2);
    const auto once = [](std::function<void()> act) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        return [=](int, std::size_t) -> std::optional<ssize_t> {
            if (!done->exchange(true))
                act();
            return std::nullopt;
        };
    };
    // Acts once, at read call `call`, after some of the file has been read.
    const auto atRead = [](int call, std::function<void()> act) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        return [=](int at, std::size_t) -> std::optional<ssize_t> {
            if (at >= call && !done->exchange(true))
                act();
            return std::nullopt;
        };
    };
    using Read = std::function<std::optional<ssize_t>(int, std::size_t)>;
    struct Case
    {
        const char *name;
        std::function<void(const std::string &path)> set; // sets the faults up
        std::string text; // the version loaded; with `cause` empty
        const char *cause = nullptr; // the failure's text after the path
    };
    const std::vector<Case> cases = {
        { "a read error",
            [](const std::string &) {
                faults::onRead = [](int call, std::size_t) -> std::optional<ssize_t> {
                    return call == 2 ? std::optional<ssize_t>(-EIO) : std::nullopt;
                };
            },
            "", "Input/output error" },
        { "an interrupted read is made again",
            [](const std::string &) {
                faults::onRead = [](int call, std::size_t) -> std::optional<ssize_t> {
                    return call == 1 ? std::optional<ssize_t>(-EINTR) : std::nullopt;
                };
            },
            a },
        { "reads that give a part of what was asked",
            [](const std::string &) {
                faults::onRead = [](int, std::size_t most) -> std::optional<ssize_t> {
                    return ssize_t(most / 3 + 1);
                };
            },
            a },
        { "a read that meets the end of an unchanged file early",
            [](const std::string &) {
                faults::onRead = [](int call, std::size_t) -> std::optional<ssize_t> {
                    return call == 2 ? std::optional<ssize_t>(0) : std::nullopt;
                };
            },
            "", "The read ended before the end of the file" },
        { "the open fails: no descriptor left",
            [](const std::string &) { faults::openError = EMFILE; }, "", "Too many open files" },
        { "the open fails: no memory", [](const std::string &) { faults::openError = ENOMEM; }, "",
            "Cannot allocate memory" },
        { "no lease: not available", [](const std::string &) { faults::leaseError = ENOLCK; }, a },
        { "no lease: not supported", [](const std::string &) { faults::leaseError = EINVAL; }, a },
        { "no lease: not the owner", [](const std::string &) { faults::leaseError = EACCES; }, a },
        { "no lease, and a writer rewrites the file once while it is read",
            [&](const std::string &path) {
                faults::leaseError = EACCES;
                faults::onRead = Read(once([path, b] { overwrite(path, b); }));
            },
            b },
        { "no lease, and a writer rewrites the file during every read",
            [&](const std::string &path) {
                faults::leaseError = EACCES;
                faults::onRead = [path, a, b](int call, std::size_t) -> std::optional<ssize_t> {
                    if (call % 2 == 0)
                        overwrite(path, call % 4 == 0 ? a : b);
                    return std::nullopt;
                };
            },
            "", "The file changed while it was read" },
        { "no lease, and a writer changes the bytes through a shared mapping while they are read",
            [&](const std::string &path) {
                faults::leaseError = EACCES;
                auto writer = std::make_shared<SharedMapping>(path);
                faults::onRead = Read(atRead(3, [writer, b] { writer->Write(b); }));
            },
            b },
        { "no lease, and a writer rewrites the file in place where the times do not show it",
            [&](const std::string &path) {
                faults::leaseError = EACCES;
                faults::frozenTimes = true;
                faults::onRead = Read(atRead(3, [path, b] { overwrite(path, b); }));
            },
            b },
        { "no lease, and the file is cut short between the open and the read",
            [&](const std::string &path) {
                faults::leaseError = EACCES;
                faults::onRead = Read(
                    once([path, half] { (void)!truncate(path.c_str(), off_t(half.size())); }));
            },
            half },
        { "no lease, and the file grows while it is read",
            [&](const std::string &path) {
                faults::leaseError = EACCES;
                faults::onRead = Read(once([path] {
                    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
                    (void)!write(fd, "more=1\n", 7);
                    close(fd);
                }));
            },
            grown },
        { "a writer that knocks once breaks the lease: the file is read again",
            [&](const std::string &path) {
                faults::onRead = Read(once([path] {
                    // Refused while the lease is held, but the lease is being broken now.
                    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        close(fd);
                }));
            },
            a },
        { "a writer that knocks during every read",
            [&](const std::string &path) {
                faults::onRead = [path](int, std::size_t) -> std::optional<ssize_t> {
                    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        close(fd);
                    return std::nullopt;
                };
            },
            "", "The file changed while it was read" },
        { "a new file renamed into the path while it is read",
            [&](const std::string &path) {
                faults::onRead = Read(once([path, b] {
                    std::FILE *file = std::fopen((path + ".new").c_str(), "wb");
                    std::fwrite(b.data(), 1, b.size(), file);
                    std::fclose(file);
                    std::rename((path + ".new").c_str(), path.c_str());
                }));
            },
            b },
    };
    for (const Case &c : cases) {
        for (const std::size_t parts : { 0, 4 }) {
            SCOPED_TRACE(testing::Message() << c.name << (parts ? ", in 4 parts" : ", in turn"));
            const std::string path = dir_.Write("changing.ini", a);
            age(path);
            const std::size_t descriptors = openDescriptors();
            c.set(path);
            faults::Arm();
            const Loaded loaded = load(path, parts);
            clearFaults();
            EXPECT_EQ(loaded.failure, c.cause ? CannotOpenFileMessage(path, c.cause) : "");
            if (!c.cause) {
                const std::vector<std::string> expected = linesOf(c.text);
                EXPECT_EQ(loaded.lines.size(), expected.size());
                EXPECT_TRUE(loaded.lines == expected);
            }
            EXPECT_EQ(openDescriptors(), descriptors);
            // The lease is given back: a writer gets in at once.
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            EXPECT_GE(writer, 0) << std::strerror(errno);
            close(writer);
        }
    }
}

// What loading `bytes` in `parts` gives: "whole", or the failure.
std::string outcome(const Loaded &loaded, const std::vector<std::string> &expected)
{
    if (!loaded.failure.empty())
        return loaded.failure;
    return loaded.lines == expected ? "whole" : "wrong lines";
}

TEST_F(ReadFaults, ThreadsThatCannotStartLeaveTheReadToThisOne)
{
    const std::string a = version('A');
    const std::string path = dir_.Write("parts.ini", a);
    const std::vector<std::string> expected = linesOf(a);
    for (const int from : { 1, 2, 4 }) {
        SCOPED_TRACE(testing::Message() << "threads fail from the " << from << ". on");
        faults::threadFailsFrom = from;
        faults::Arm();
        const Loaded loaded = load(path, 4);
        faults::Disarm();
        EXPECT_EQ(outcome(loaded, expected), "whole");
    }
}

// Two threads on a file of 16 parts: the one that reads first holds its read until the other
// has read as far ahead as it may and waits, then fails or ends the text. The waiting thread
// must be let go, and the read end with that failure, never hang.
TEST_F(ReadFaults, AReadThatFailsWhileTheOtherThreadWaitsBehindItLetsItGo)
{
    std::string bytes;
    while (bytes.size() < 16 * partBytes)
        bytes += version('A');
    const std::string path = dir_.Write("held.ini", bytes.substr(0, 16 * partBytes));
    const struct
    {
        const char *name;
        ssize_t result; // of the held read
        const char *cause;
    } cases[] = {
        { "a read error", -EIO, "Input/output error" },
        { "the file ending early", 0, "The read ended before the end of the file" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto calls = std::make_shared<std::atomic<int>>(0);
        faults::onRead = [calls, c](int call, std::size_t) -> std::optional<ssize_t> {
            calls->store(std::max(calls->load(), call));
            if (call != 1)
                return std::nullopt;
            // The other thread may read three or four parts ahead of this one, then it waits.
            for (int slept = 0; calls->load() < 4 && slept < 2000; ++slept)
                usleep(1000);
            usleep(20000);
            return c.result;
        };
        faults::Arm();
        const Loaded loaded = load(path, 2, false);
        clearFaults();
        EXPECT_EQ(loaded.failure, CannotOpenFileMessage(path, c.cause));
    }
}

TEST_F(ReadFaults, AProcessLimitOfTheUserLeavesTheReadToThisOne)
{
    const std::string a = version('A');
    const std::string path = dir_.Write("parts.ini", a);
    ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
    const std::vector<std::string> expected = linesOf(a);
    // Root is not held to the limit, so the child runs as an ordinary user.
    const std::string result = inChild([&] {
        const rlimit none { 0, 0 };
        if (setrlimit(RLIMIT_NPROC, &none) != 0)
            return std::string("no limit");
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return std::string("could not drop root");
        return outcome(load(path, 4), expected);
    });
    EXPECT_EQ(result, "whole");
}

TEST_F(ReadFaults, MemoryRunningOutAtAnyPointNeverHoldsTheReadUp)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps the heap, so its allocations cannot be made to fail";
#endif
    const std::string a = version('A');
    const std::string path = dir_.Write("parts.ini", a);
    const std::vector<std::string> expected = linesOf(a);
    for (const std::size_t parts : { 0, 4 }) {
        for (long at = 1;; ++at) {
            SCOPED_TRACE(testing::Message() << parts << " parts, allocation " << at << " fails");
            const std::string result = inChild([&] {
                faults::allocationFails = at;
                faults::Arm();
                const Loaded loaded = load(path, parts);
                faults::Disarm();
                return faults::allocationFailed ? outcome(loaded, expected) : "not reached";
            });
            if (result == "not reached")
                break;
            EXPECT_TRUE(result == "whole" || result == "Out of memory") << result;
            ASSERT_LT(at, 1000);
        }
    }
}

// The peak of this process's resident memory, in bytes.
std::size_t peakResident()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    std::size_t kib = 0;
    char line[256];
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmHWM: %zu kB", &kib) == 1)
            break;
    }
    if (status)
        std::fclose(status);
    return kib << 10;
}

// A file of 1 GiB that holds `text` and then only NULs, as a sparse file does: the text ends at
// the first NUL, and however many threads read, no more is read, nor held, than one thread
// alone reads before it finds that NUL.
TEST_F(ReadFaults, ReadingInPartsStopsWhereTheTextEnds)
{
    constexpr off_t size = off_t(1) << 30;
    constexpr std::size_t far = std::size_t(size) / 16; // far less than the file
    const struct
    {
        const char *name;
        std::string text;
    } cases[] = {
        { "NULs only", "" },
        { "a few lines, then NULs", "[a]\nk=v\n" },
        { "megabytes of lines, then NULs", version('A') + version('B') + version('C') },
    };
    for (const auto &c : cases) {
        const std::string path = dir_.Write("sparse.ini", c.text);
        ASSERT_EQ(truncate(path.c_str(), size), 0);
        const std::vector<std::string> expected = linesOf(c.text);
        for (const std::size_t threads : { 1, 8 }) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            const std::string result = inChild([&] {
                const std::size_t before = peakResident();
                faults::Arm();
                const Loaded loaded = load(path, threads);
                faults::Disarm();
                [[maybe_unused]] const std::size_t grown = peakResident() - before;
                if (faults::bytesAsked > far)
                    return "read " + std::to_string(faults::bytesAsked >> 20) + " MiB";
#if !defined(__SANITIZE_THREAD__) // its shadow of the text read outgrows `far` by itself
                if (grown > far)
                    return "held " + std::to_string(grown >> 20) + " MiB";
#endif
                return outcome(loaded, expected);
            });
            EXPECT_EQ(result, "whole");
        }
    }
}

// A sparse file that claims a terabyte and holds a line: its room is reserved by what the
// machine can hold, not by the size claimed, and the line loads, also where the address space
// is a small fraction of the size.
TEST_F(ReadFaults, AFileClaimingATerabyteLoadsTheLineItHolds)
{
    const std::string text = "[s]\nk=1\n";
    const std::string path = dir_.Write("terabyte.ini", text);
    ASSERT_EQ(truncate(path.c_str(), off_t(1) << 40), 0) << std::strerror(errno);
    const std::vector<std::string> expected = linesOf(text);
    for (const bool limited : { false, true }) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        if (limited)
            continue; // the sanitizer's shadow memory does not fit under the limit
#endif
        for (const std::size_t threads : { 0, 1 }) {
            SCOPED_TRACE(
                testing::Message() << (limited ? "under a limit, " : "") << threads << " threads");
            const std::string result = inChild([&] {
                const rlimit as { rlim_t(256) << 20, rlim_t(256) << 20 };
                if (limited && setrlimit(RLIMIT_AS, &as) != 0)
                    return std::string("no limit");
                return outcome(load(path, threads), expected);
            });
            EXPECT_EQ(result, "whole");
        }
    }
}

TEST_F(ReadFaults, TheLimitAtWhichAFileLoadsOnlyGrowsWithTheLimit)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limits "
                    "leave";
#endif
    std::string bytes;
    for (int i = 0; bytes.size() < (std::size_t(40) << 20); ++i)
        bytes += "key" + std::to_string(i % 1000) + "=value\n";
    const std::string path = dir_.Write("forty.ini", bytes);
    const auto count = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    bytes = std::string(); // not in the children's address space
    std::string loads; // one mark per limit: + loaded, - out of memory
    for (rlim_t limit = rlim_t(96) << 20; limit <= rlim_t(1024) << 20; limit += rlim_t(32) << 20) {
        loads += inChild([&] {
            const rlimit as { limit, limit };
            if (setrlimit(RLIMIT_AS, &as) != 0)
                return std::string("?");
            const Loaded loaded = load(path, 8, false);
            if (loaded.failure == "Out of memory")
                return std::string("-");
            return loaded.failure.empty() && loaded.count == count ? std::string("+")
                                                                   : loaded.failure;
        });
    }
    std::printf("from 96 MiB in steps of 32 MiB: %s\n", loads.c_str());
    ASSERT_EQ(loads.back(), '+');
    EXPECT_EQ(loads.find('-', loads.find('+')), std::string::npos) << loads;
}

} // namespace
