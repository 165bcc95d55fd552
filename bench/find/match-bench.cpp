// match-bench [benchmark flags] FILE
// What matching costs over every item of FILE's outline, on one thread: the viewer's matcher
// (TextMatcher) for texts it looks for in the bytes and for one it looks for in decoded
// stretches, beside the plain way (each item decoded whole by DisplayText and searched by Qt),
// the way find went before; and the whole search of all items by the finder's threads
// (SearchThreads), from the start to the completion, without the window.

#include "core/ExtractFileName.h"
#include "core/lines/TStringList.h"
#include "core/tree/ItemSearch.h"
#include "core/tree/OutlineTree.h"
#include "core/tree/SearchThreads.h"
#include "outline/BuildOutlineLines.h"
#include "text/DisplayText.h"
#include "text/TextMatcher.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

using namespace iniview;

namespace {

OutlineTree treeOf(const std::string &path)
{
    TStringList lines;
    lines.LoadFromFile(path);
    lines.Insert(0, ExtractFileName(path));
    BuildOutlineLines(lines);
    OutlineTree tree;
    tree.Assign(lines);
    return tree;
}

struct Needle
{
    const char *name;
    const char16_t *text;
};

// A text at no item's place, so every item is tested; ASCII, ASCII with a "k" (which the
// Kelvin sign folds to, so only a pair of its characters screens the lines), Cyrillic, and
// Greek (decoded).
const Needle needles[] = {
    { "ascii", u"find_bench_nowhere" },
    { "ascii-k", u"key_bench_nowhere" },
    { "equals", u"=" },
    { "cyrillic", u"ЖщЖщ" },
    { "greek", u"λόγος" },
};

void matcher(benchmark::State &state, const OutlineTree &tree, const Needle &needle)
{
    const TextMatcher matcher(QString::fromUtf16(needle.text));
    TextMatcher::Scratch scratch;
    const std::size_t items = tree.ItemCount();
    for (auto _ : state) {
        std::size_t found = 0;
        for (std::size_t item = 0; item < items; ++item)
            found += matcher.Matches(tree.Text(OutlineTree::Item(item)), scratch) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(items));
}

void decoded(benchmark::State &state, const OutlineTree &tree, const Needle &needle)
{
    const QString text = QString::fromUtf16(needle.text);
    const std::size_t items = tree.ItemCount();
    for (auto _ : state) {
        std::size_t found = 0;
        for (std::size_t item = 0; item < items; ++item)
            found += IndexIgnoringCase(DisplayText(tree.Text(OutlineTree::Item(item))), text) >= 0
                ? 1
                : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(items));
}

// A search of every item on the finder's threads, from its start to its completion.
void threads(benchmark::State &state, const OutlineTree &tree, const Needle &needle)
{
    std::mutex mutex;
    std::condition_variable completed;
    bool done = false;
    SearchThreads pool([&] {
        const std::lock_guard lock(mutex);
        done = true;
        completed.notify_one();
    });
    const auto matcher = std::make_shared<const TextMatcher>(QString::fromUtf16(needle.text));
    auto makeTest = [matcher] {
        return ItemSearch::Test([matcher, scratch = TextMatcher::Scratch()](
                                    std::string_view bytes, const std::atomic<bool> &stop) mutable {
            return matcher->Matches(bytes, scratch, &stop);
        });
    };
    ItemSearch::Screen screen;
    if (matcher->Screens()) {
        screen = [matcher](std::string_view bytes, std::size_t from) {
            return matcher->NextCandidate(bytes, from);
        };
    }
    for (auto _ : state) {
        done = false;
        pool.Add(std::make_shared<ItemSearch>(
            tree.Texts(), tree.ItemCount(), makeTest, ItemSearch::Goal::first, 0, true, screen));
        std::unique_lock lock(mutex);
        completed.wait(lock, [&] { return done; });
    }
    state.counters["threads"] = double(pool.Running());
    state.SetItemsProcessed(state.iterations() * std::int64_t(tree.ItemCount()));
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs("usage: match-bench [benchmark flags] FILE\n", stderr);
        return 2;
    }
    static const OutlineTree tree = treeOf(argv[1]);
    for (const Needle &needle : needles) {
        benchmark::RegisterBenchmark((std::string("TextMatcher/") + needle.name).c_str(),
            [&needle](benchmark::State &state) { matcher(state, tree, needle); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("DisplayTextIndexOf/") + needle.name).c_str(),
            [&needle](benchmark::State &state) { decoded(state, tree, needle); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("SearchThreads/") + needle.name).c_str(),
            [&needle](benchmark::State &state) { threads(state, tree, needle); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
