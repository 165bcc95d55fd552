// Each path that shares memory across threads, run many times on many small parts, against
// the same work done by one thread: files of a few kilobytes read in parts of 61 bytes, lists
// of a few thousand lines placed in up to 64 parts, searches of a few dozen stretches. Run
// under ThreadSanitizer by the tsan preset.
#include "TestFiles.h"
#include "core/failures/EOutlineError.h"
#include "core/lines/LineTable.h"
#include "core/lines/ReadLines.h"
#include "core/lines/ReadOnlyFile.h"
#include "core/lines/TStringList.h"
#include "core/lines/TextBuffer.h"
#include "core/tree/ItemSearch.h"
#include "core/tree/OutlineTree.h"
#include "core/tree/SearchThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace iniview;

namespace {

using namespace std::string_literals;

constexpr std::size_t stretch = 61; // bytes read in a part
constexpr std::size_t threadCounts[] = { 2, 3, 8 };
constexpr int rounds = 6;

std::vector<std::string> linesOf(const TStringList &list)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.Count(); ++i)
        lines.push_back(list.Strings(i));
    return lines;
}

// Bytes of an INI file with every kind of break, blanks at both ends and, now and then, a
// line many stretches long; a NUL when `nul`.
std::string randomText(std::mt19937 &random, std::size_t size, bool nul)
{
    static const char pieces[][12]
        = { "k=v", "[s]", "\r\n", "\n", "\r", "\n\r", " \t", "; c", "\xD0\x9F", "\xCF\xF3", "=" };
    std::string bytes;
    while (bytes.size() < size) {
        const auto pick = random() % 40;
        if (pick < std::size(pieces))
            bytes += pieces[pick];
        else if (pick == 39)
            bytes.append(stretch * (2 + random() % 4) + random() % stretch, 'x');
        else
            bytes += "key" + std::to_string(random() % 1000);
    }
    if (nul)
        bytes[random() % bytes.size()] = '\0';
    return bytes;
}

// A CR at the end of each stretch and its LF at the start of the next, a break right at a
// stretch's end, NULs at and around a stretch's edge, one line over many stretches.
std::vector<std::string> edgeTexts()
{
    std::vector<std::string> texts;
    for (const std::string &at : { "\r\n"s, "\n"s, "\r"s, "\0"s, "\n\0"s, "\r\0\n"s }) {
        for (const std::size_t shift : { 0, 1, 2 }) {
            std::string bytes;
            for (int k = 1; k <= 40; ++k) {
                bytes.append(stretch * std::size_t(k) - bytes.size() - shift, 'a');
                bytes += at;
            }
            texts.push_back(bytes);
        }
    }
    texts.push_back(std::string(stretch * 30 + 7, 'y'));
    texts.push_back(std::string(stretch * 10, '\n'));
    texts.push_back(std::string(stretch * 10, '\0'));
    texts.push_back("");
    return texts;
}

TEST(ThreadStress, ReadingInPartsGivesTheLinesOfOneThread)
{
    TestDirectory dir;
    std::mt19937 random(27);
    std::vector<std::string> texts = edgeTexts();
    for (int k = 0; k < 24; ++k)
        texts.push_back(randomText(random, 200 + random() % (stretch * 60), k % 3 == 0));
    for (std::size_t t = 0; t < texts.size(); ++t) {
        const std::string &bytes = texts[t];
        const std::string path = dir.Write("stress.ini", bytes);
        TStringList whole;
        whole.SetText(bytes);
        const std::vector<std::string> expected = linesOf(whole);
        const std::string_view held(bytes.data(), std::min(bytes.find('\0'), bytes.size()));
        for (const std::size_t threads : threadCounts) {
            for (int round = 0; round < rounds; ++round) {
                SCOPED_TRACE(testing::Message()
                    << "text " << t << " of " << bytes.size() << " bytes, " << threads
                    << " threads, round " << round);
                ReadOnlyFile file(path);
                TextBuffer text;
                LineTable lines;
                const bool nul = ReadLines(file, text, lines, threads, 0, stretch);
                ASSERT_EQ(nul, held.size() < bytes.size());
                ASSERT_EQ(std::string_view(text.Data(), text.Size()), held);
                std::vector<std::string> got;
                for (std::size_t i = 0; i < lines.Size(); ++i)
                    got.emplace_back(text.Data() + lines[i].Offset(), lines[i].Length());
                ASSERT_EQ(got, expected);
                ASSERT_TRUE(FileHolds(file, held, threads));
                if (!held.empty()) {
                    // One byte other than the file holds, anywhere.
                    std::string other(held);
                    other[random() % other.size()] ^= 1;
                    ASSERT_FALSE(FileHolds(file, other, threads));
                }
            }
        }
    }
}

TEST(ThreadStress, ComparingInPartsTellsEveryChangedByte)
{
    // FileHolds compares in stretches of its own, 256 KiB: a few of them.
    TestDirectory dir;
    std::mt19937 random(27);
    const std::string bytes = randomText(random, (std::size_t(5) << 18) + 1000, false);
    const std::string path = dir.Write("compare.ini", bytes);
    const ReadOnlyFile file(path);
    for (const std::size_t threads : threadCounts) {
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(testing::Message() << threads << " threads, round " << round);
            ASSERT_TRUE(FileHolds(file, bytes, threads));
            std::string other = bytes;
            other[random() % other.size()] ^= 1;
            ASSERT_FALSE(FileHolds(file, other, threads));
        }
    }
}

struct Placed
{
    std::vector<std::uint64_t> nodes; // parent, end and level of each item
    std::size_t rows = 0;
    bool failed = false;

    bool operator==(const Placed &) const = default;
};

Placed placedBy(const TStringList &lines, std::size_t threads)
{
    OutlineTree tree;
    Placed placed;
    try {
        tree.Assign(lines, threads);
    } catch (const EOutlineError &) {
        placed.failed = true;
    }
    for (OutlineTree::Item i = 0; i < tree.ItemCount(); ++i) {
        placed.nodes.push_back(tree.Parent(i));
        placed.nodes.push_back(tree.End(i));
        placed.nodes.push_back(tree.Level(i));
    }
    placed.rows = tree.RowCount();
    return placed;
}

TEST(ThreadStress, PlacingInPartsGivesTheTreeOfOneThread)
{
    std::mt19937 random(27);
    for (int list = 0; list < 16; ++list) {
        // A walk through the levels: mostly a step down, the same or up, now and then a climb
        // to the top, a line too deep (every fourth list) or a level over 254.
        TStringList lines;
        std::size_t depth = 0;
        const std::size_t count = 50 + random() % 3000;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t blanks = depth == 0 ? 0 : depth - 1 + random() % 3;
            const auto pick = random() % 200;
            if (pick == 0)
                blanks = 0;
            else if (pick == 1 && list % 4 == 3)
                blanks = depth + 2;
            else if (pick == 2 && list % 2 == 0)
                blanks = depth + 1;
            if (i % 500 == 499 && list % 5 == 1) {
                for (int deeper = 0; deeper < 300; ++deeper)
                    lines.Add(std::string(depth++, '\t') + "d");
            }
            lines.Add(std::string(blanks, i % 2 ? ' ' : '\t') + "item" + std::to_string(i));
            depth = std::min(blanks, depth) + 1;
        }
        const Placed expected = placedBy(lines, 1);
        // Parts of a line or two once: thread starts cost ThreadSanitizer dearly.
        for (const std::size_t threads : { 2, 3, 8, 64 }) {
            for (int round = 0; round < (threads < 64 ? rounds : 1); ++round) {
                SCOPED_TRACE(testing::Message()
                    << "list " << list << " of " << lines.Count() << " lines, " << threads
                    << " threads, round " << round);
                ASSERT_EQ(placedBy(lines, threads), expected);
            }
        }
    }
}

// `count` items "i<n>", those whose number is in `hits` also holding "hit".
OutlineTree treeOf(std::size_t count, const std::vector<std::size_t> &hits)
{
    TStringList lines;
    for (std::size_t n = 0; n < count; ++n) {
        const bool hit = std::find(hits.begin(), hits.end(), n) != hits.end();
        lines.Add((n == 0 ? "" : "\t") + ("i" + std::to_string(n)) + (hit ? " hit" : ""));
    }
    OutlineTree tree;
    tree.Assign(lines);
    return tree;
}

const ItemSearch::MakeTest hit = [] {
    return [](std::string_view text, const std::atomic<bool> &) {
        return text.find("hit") != std::string_view::npos;
    };
};

TEST(ThreadStress, SearchesWorkedOnByManyThreadsFindWhatOneFinds)
{
    constexpr std::size_t count = ItemSearch::stretch * 20 + 123;
    const std::vector<std::size_t> hits = { 7, ItemSearch::stretch * 5 + 1,
        ItemSearch::stretch * 12, ItemSearch::stretch * 19 + 100 };
    const OutlineTree tree = treeOf(count, hits);
    std::mt19937 random(27);
    for (int round = 0; round < rounds * 4; ++round) {
        const std::size_t start = random() % count;
        const bool forward = round % 2 == 0;
        const auto goal = round % 3 == 0 ? ItemSearch::Goal::count : ItemSearch::Goal::first;
        // One thread alone, then eight at once, one of them cancelling it midway in every
        // fourth round.
        ItemSearch alone(tree.Texts(), count, hit, goal, start, forward);
        ASSERT_TRUE(alone.Work());
        ItemSearch shared(tree.Texts(), count, hit, goal, start, forward);
        const bool cancel = round % 4 == 3;
        std::atomic<int> completing = 0;
        {
            std::vector<std::jthread> workers;
            for (std::size_t t = 0; t < 8; ++t) {
                workers.emplace_back([&, t] {
                    if (cancel && t == 7)
                        shared.Cancel();
                    completing += shared.Work() ? 1 : 0;
                });
            }
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ", from " << start);
        ASSERT_LE(completing.load(), 1);
        if (!cancel) {
            ASSERT_EQ(completing.load(), 1);
        }
        if (completing == 1) {
            ASSERT_TRUE(shared.Complete());
            if (goal == ItemSearch::Goal::first) {
                ASSERT_EQ(shared.Found(), alone.Found());
            } else {
                ASSERT_EQ(shared.Count(), alone.Count());
                const std::size_t at = random() % count;
                ASSERT_EQ(shared.CountBefore(at), alone.CountBefore(at));
            }
        }
    }
}

TEST(ThreadStress, SearchThreadsFinishQueuedSearchesWhileOthersAreCancelledAndDropped)
{
    const OutlineTree tree = treeOf(ItemSearch::stretch * 8, { 5, ItemSearch::stretch * 7 });
    for (int round = 0; round < rounds; ++round) {
        std::mutex mutex;
        std::condition_variable changed;
        int completed = 0;
        std::vector<std::shared_ptr<ItemSearch>> kept;
        {
            SearchThreads threads([&] {
                const std::lock_guard lock(mutex);
                ++completed;
                changed.notify_all();
            });
            for (int k = 0; k < 40; ++k) {
                auto search = std::make_shared<ItemSearch>(tree.Texts(), tree.ItemCount(), hit,
                    k % 2 ? ItemSearch::Goal::count : ItemSearch::Goal::first,
                    std::size_t(k) * 1000, k % 3 != 0);
                threads.Add(search);
                // As a new search drops the one before: cancelled while the threads work on it.
                if (k % 4 == 1)
                    search->Cancel();
                else
                    kept.push_back(search);
                threads.DropExhausted();
            }
            std::unique_lock lock(mutex);
            // A search cancelled after it completed is told of too, and each is told of once it
            // is complete: wait for those kept to be both.
            const auto done = [&] {
                return completed >= static_cast<int>(kept.size())
                    && std::all_of(kept.begin(), kept.end(),
                        [](const auto &search) { return search->Complete(); });
            };
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), done))
                << "round " << round;
            lock.unlock();
            // Ended with searches still queued, one of them never started.
            auto last = std::make_shared<ItemSearch>(
                tree.Texts(), tree.ItemCount(), hit, ItemSearch::Goal::count, 0, true);
            threads.Add(last);
            last->Cancel();
        }
        for (const auto &search : kept) {
            ASSERT_TRUE(search->Complete());
            // Every search, whatever its goal, order or start, meets a match.
            ASSERT_TRUE(search->Found() != ItemSearch::none || search->Count() == 2);
        }
    }
}

} // namespace
