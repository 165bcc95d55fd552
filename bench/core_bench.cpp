// core_bench [benchmark flags] FILE...
// Times the viewer's text path on each FILE (or on the colon-separated list in
// INIVIEW_BENCH_FILES): loading, converting, placing into the outline tree, expanding it all
// and destroying it, and yardsticks on the same file in the same run: `wc -l`, and the floors,
// which read the file whole into freshly allocated memory and touch nothing else (in one
// `read`, into plain or huge pages, or by a thread per usable CPU into huge pages).
//
// Every benchmark times itself (manual time, wall clock) so that setting up and tearing down
// what it measures stays out of the figure.

#include "core/lines/LineSplitter.h"
#include "core/lines/LineTable.h"
#include "core/lines/ReadLines.h"
#include "core/lines/ReadOnlyFile.h"
#include "core/lines/TStringList.h"
#include "core/lines/TextBuffer.h"
#include "core/lines/UsableCpus.h"
#include "core/tree/OutlineTree.h"
#include "outline/LoadOutlineLines.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace iniview;

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The command's steps up to and including the assignment; the list is released on return,
// as the command releases it, and the tree keeps its share of the text.
void loadConvertPlace(const std::string &path, OutlineTree &tree)
{
    TStringList lines;
    LoadOutlineLines(lines, path);
    tree.Assign(lines);
}

void finish(benchmark::State &state, const std::string &path)
{
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
    state.SetBytesProcessed(state.iterations() * size);
}

void benchLoad(benchmark::State &state, const std::string &path)
{
    std::size_t count = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto lines = std::make_unique<TStringList>();
        lines->LoadFromFile(path);
        state.SetIterationTime(secondsSince(start));
        count = lines->Count();
    }
    state.counters["lines"] = static_cast<double>(count);
    finish(state, path);
}

// Reading and splitting alone, in turn by one thread or by several at once (as many as the
// process may use CPUs, at least 2), whatever the size: where the crossover lies.
void readLinesIn(benchmark::State &state, const std::string &path, std::size_t parts)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            ReadOnlyFile file(path);
            TextBuffer text;
            LineTable lines;
            ReadLines(file, text, lines, parts);
        }
        state.SetIterationTime(secondsSince(start));
    }
    finish(state, path);
}

void benchReadInTurn(benchmark::State &state, const std::string &path)
{
    readLinesIn(state, path, 1);
}

void benchReadInParts(benchmark::State &state, const std::string &path)
{
    readLinesIn(state, path, std::max<std::size_t>(UsableCpus(), 2));
}

// Splitting alone, the CPU's share of a load: the file's bytes already in memory, split in the
// stretches a thread reading in turn splits, into a table whose pages earlier runs touched.
void benchSplit(benchmark::State &state, const std::string &path)
{
    constexpr std::size_t stretch = std::size_t(256) << 10;
    TStringList loaded;
    loaded.LoadFromFile(path);
    const auto text = loaded.SharedText();
    LineTable lines;
    for (auto _ : state) {
        lines.Reset(0, 0);
        const auto start = Clock::now();
        LineSplitter splitter(lines);
        for (std::size_t from = 0; from < text->Size(); from += stretch)
            splitter.Split(text->Data(), from, std::min(text->Size(), from + stretch));
        splitter.Finish(text->Data());
        state.SetIterationTime(secondsSince(start));
    }
    state.counters["lines"] = static_cast<double>(lines.Size());
    state.counters["ns_per_line"] = benchmark::Counter(static_cast<double>(lines.Size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    finish(state, path);
}

// What reading a file without a lease adds: its bytes read again in stretches and compared
// with the text, after the load (FileHolds).
void benchCompareAgain(benchmark::State &state, const std::string &path)
{
    TStringList lines;
    lines.LoadFromFile(path);
    const auto text = lines.SharedText();
    const std::string_view bytes(text->Data(), text->Size());
    for (auto _ : state) {
        const auto start = Clock::now();
        ReadOnlyFile file(path);
        if (!FileHolds(file, bytes))
            throw std::runtime_error(path + " changed while it was compared");
        state.SetIterationTime(secondsSince(start));
    }
    finish(state, path);
}

void benchLoadConvert(benchmark::State &state, const std::string &path)
{
    std::size_t count = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto lines = std::make_unique<TStringList>();
        LoadOutlineLines(*lines, path);
        state.SetIterationTime(secondsSince(start));
        count = lines->Count();
    }
    state.counters["lines"] = static_cast<double>(count);
    finish(state, path);
}

void benchLoadConvertPlace(benchmark::State &state, const std::string &path)
{
    std::size_t count = 0;
    for (auto _ : state) {
        auto tree = std::make_unique<OutlineTree>();
        const auto start = Clock::now();
        loadConvertPlace(path, *tree);
        state.SetIterationTime(secondsSince(start));
        count = tree->ItemCount();
    }
    state.counters["items"] = static_cast<double>(count);
    finish(state, path);
}

void benchExpandAll(benchmark::State &state, const std::string &path)
{
    // Placing again from a kept list gives a freshly collapsed tree with no spare row capacity,
    // as after a real assignment.
    TStringList lines;
    LoadOutlineLines(lines, path);
    OutlineTree tree;
    for (auto _ : state) {
        tree.Assign(lines);
        const auto start = Clock::now();
        tree.ExpandAll(0);
        state.SetIterationTime(secondsSince(start));
    }
    state.counters["rows"] = static_cast<double>(tree.RowCount());
    finish(state, path);
}

void benchDestroy(benchmark::State &state, const std::string &path)
{
    for (auto _ : state) {
        auto tree = std::make_unique<OutlineTree>();
        loadConvertPlace(path, *tree);
        tree->ExpandAll(0);
        const auto start = Clock::now();
        tree.reset(); // the last share of the text goes with it
        state.SetIterationTime(secondsSince(start));
    }
    finish(state, path);
}

// Fresh memory for `size` bytes: a mapping of its own, so every page is new to the process
// (the C++ heap would hand a small block's pages back again from one run to the next). With
// `huge`, as the text core's large blocks are: from a 2 MiB boundary to one, asking for
// transparent huge pages.
struct FreshBlock
{
    static constexpr std::size_t hugePage = std::size_t(2) << 20;

    FreshBlock(std::size_t size, bool huge)
        : size_(huge ? (size + hugePage - 1) / hugePage * hugePage : size)
    {
        const std::size_t mapped = huge ? size_ + hugePage : size_;
        void *block
            = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        bytes_ = static_cast<char *>(block);
        if (huge) {
            const std::size_t head
                = (hugePage - reinterpret_cast<std::uintptr_t>(bytes_) % hugePage) % hugePage;
            if (head)
                ::munmap(bytes_, head);
            ::munmap(bytes_ + head + size_, hugePage - head);
            bytes_ += head;
            ::madvise(bytes_, size_, MADV_HUGEPAGE);
        }
    }
    ~FreshBlock() { ::munmap(bytes_, size_); }
    FreshBlock(const FreshBlock &) = delete;
    FreshBlock &operator=(const FreshBlock &) = delete;

    std::size_t size_;
    char *bytes_;
};

// The floor: what any viewer that keeps the file's bytes pays at the least, the bytes read
// into fresh memory in one piece, every page touched once, by the read itself.
void floorOf(benchmark::State &state, const std::string &path, bool huge)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("cannot open " + path);
        struct stat status
        { };
        ::fstat(fd, &status);
        const auto size = static_cast<std::size_t>(status.st_size);
        FreshBlock block(size + 1, huge);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = ::read(fd, block.bytes_ + done, size - done);
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        ::close(fd);
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(block.bytes_);
    }
    finish(state, path);
}

void benchFloor(benchmark::State &state, const std::string &path)
{
    floorOf(state, path, false);
}

void benchFloorHuge(benchmark::State &state, const std::string &path)
{
    floorOf(state, path, true);
}

// The parallel floor: the same into one fresh huge-page mapping by one thread per usable CPU,
// each `pread`ing its share, which starts and ends on a 2 MiB boundary. What a reader that
// shares the reading among the CPUs pays at the least, the threads' start included.
void benchFloorParallel(benchmark::State &state, const std::string &path)
{
    const std::size_t threads = UsableCpus();
    for (auto _ : state) {
        const auto start = Clock::now();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("cannot open " + path);
        struct stat status
        { };
        ::fstat(fd, &status);
        const auto size = static_cast<std::size_t>(status.st_size);
        FreshBlock block(size + 1, true);
        const std::size_t pages = (size + FreshBlock::hugePage - 1) / FreshBlock::hugePage;
        const std::size_t share = (pages + threads - 1) / threads * FreshBlock::hugePage;
        const auto readShare = [&](std::size_t from) {
            const std::size_t to = std::min(size, from + share);
            for (std::size_t done = from; done < to;) {
                const ssize_t got
                    = ::pread(fd, block.bytes_ + done, to - done, static_cast<off_t>(done));
                if (got <= 0)
                    break;
                done += static_cast<std::size_t>(got);
            }
        };
        std::vector<std::thread> others;
        for (std::size_t from = share; from < size; from += share)
            others.emplace_back(readShare, from);
        readShare(0);
        for (std::thread &other : others)
            other.join();
        ::close(fd);
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(block.bytes_);
    }
    state.counters["threads"] = static_cast<double>(threads);
    finish(state, path);
}

void benchWcLines(benchmark::State &state, const std::string &path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string wc = "wc", flag = "-l", file = path;
    char *argv[] = { wc.data(), flag.data(), file.data(), nullptr };
    for (auto _ : state) {
        const auto start = Clock::now();
        pid_t child = 0;
        if (posix_spawnp(&child, "wc", &actions, nullptr, argv, environ) != 0)
            throw std::runtime_error("cannot start wc");
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("wc failed");
        state.SetIterationTime(secondsSince(start));
    }
    posix_spawn_file_actions_destroy(&actions);
    finish(state, path);
}

double minimum(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

double maximum(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

void add(const std::string &name, void (*bench)(benchmark::State &, const std::string &),
    const std::string &path, std::int64_t iterations)
{
    auto *registered = benchmark::RegisterBenchmark(name.c_str(), bench, path)
                           ->UseManualTime()
                           ->Unit(benchmark::kMillisecond)
                           ->ComputeStatistics("min", minimum)
                           ->ComputeStatistics("max", maximum);
    if (iterations > 0)
        registered->Iterations(iterations);
}

void registerFile(const std::string &path)
{
    const std::string file = std::filesystem::path(path).filename().string();
    // Destroying needs a whole build per iteration: a fixed count keeps the setup bounded.
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
    const std::int64_t destroyRuns = std::clamp<std::int64_t>(300'000'000 / (size + 1), 3, 200);
    add("WcLines/" + file, benchWcLines, path, 0);
    add("Floor/" + file, benchFloor, path, 0);
    add("FloorHuge/" + file, benchFloorHuge, path, 0);
    add("FloorParallel/" + file, benchFloorParallel, path, 0);
    add("Load/" + file, benchLoad, path, 0);
    add("ReadInTurn/" + file, benchReadInTurn, path, 0);
    add("ReadInParts/" + file, benchReadInParts, path, 0);
    add("Split/" + file, benchSplit, path, 0);
    add("CompareAgain/" + file, benchCompareAgain, path, 0);
    add("LoadConvert/" + file, benchLoadConvert, path, 0);
    add("LoadConvertPlace/" + file, benchLoadConvertPlace, path, 0);
    add("ExpandAll/" + file, benchExpandAll, path, 0);
    add("Destroy/" + file, benchDestroy, path, destroyRuns);
}

} // namespace

int main(int argc, char **argv)
{
    PrepareProcess();
    benchmark::Initialize(&argc, argv);
    std::vector<std::string> paths(argv + 1, argv + argc);
    if (paths.empty()) {
        if (const char *list = std::getenv("INIVIEW_BENCH_FILES")) {
            std::string rest = list;
            for (std::size_t colon; (colon = rest.find(':')) != std::string::npos;) {
                paths.push_back(rest.substr(0, colon));
                rest.erase(0, colon + 1);
            }
            paths.push_back(rest);
        }
    }
    std::erase(paths, std::string());
    // Google Benchmark has taken its own flags out by now.
    const bool unknown = std::any_of(
        paths.begin(), paths.end(), [](const std::string &path) { return path[0] == '-'; });
    if (paths.empty() || unknown) {
        std::fputs(
            "usage: core_bench [benchmark flags] FILE... (or INIVIEW_BENCH_FILES=A:B)\n", stderr);
        return 2;
    }
    for (const auto &path : paths)
        registerFile(path);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
