#include "core/tree/SearchThreads.h"

#include "ChildProcess.h"
#include "SystemCallFaults.h"
#include "core/lines/TStringList.h"
#include "core/lines/UsableCpus.h"
#include "core/tree/ItemSearch.h"
#include "core/tree/OutlineTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace iniview;

namespace {

// `count` items "i<n>"; the last one also holds "hit".
OutlineTree treeOf(std::size_t count)
{
    // The first line has no tab and the others have one. A count of 3 gives "i0", "\ti1" and "\ti2
    // hit"; a count of 1 gives just "i0 hit".
    TStringList lines;
    for (std::size_t n = 0; n < count; ++n) {
        const std::string text = "i" + std::to_string(n) + (n + 1 == count ? " hit" : "");
        lines.Add(n == 0 ? text : "\t" + text);
    }
    OutlineTree tree;
    tree.Assign(lines);
    return tree;
}

std::shared_ptr<ItemSearch> searchOf(const OutlineTree &tree, ItemSearch::Goal goal)
{
    // The outer lambda makes a matcher and the inner one is the matcher. It captures nothing, so
    // it can run on several threads at once.
    return std::make_shared<ItemSearch>(
        tree.Texts(), tree.ItemCount(),
        [] {
            return [](std::string_view text, const std::atomic<bool> &) {
                return text.find("hit") != std::string_view::npos;
            };
        },
        goal, 0, true);
}

// Counts the completions the threads report.
struct Completions
{
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;

    std::function<void()> Report()
    {
        // The callback holds a bare pointer to this object, so the object must outlive the threads
        // that call it. Counting under the mutex keeps a waiter from missing a change between its
        // check and its sleep.
        return [this] {
            const std::lock_guard lock(mutex);
            ++count;
            changed.notify_all();
        };
    }
    bool WaitFor(int wanted)
    {
        // Completions that came before the call count too, as the condition is checked first. The
        // 20 seconds turn a lost completion into a false result instead of a hang.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return count >= wanted; });
    }
};

TEST(SearchThreads, RunOnePerUsableCpuAndFinishEveryQueuedSearch)
{
    const OutlineTree tree = treeOf(5 * ItemSearch::stretch);
    Completions completions;
    SearchThreads threads(completions.Report());
    EXPECT_EQ(threads.Running(), UsableCpus());
    const auto find = searchOf(tree, ItemSearch::Goal::first);
    const auto count = searchOf(tree, ItemSearch::Goal::count);
    // A search without items must report a completion as well, or the wait for three would time
    // out.
    const OutlineTree empty;
    const auto none = searchOf(empty, ItemSearch::Goal::first);
    threads.Add(find);
    threads.Add(count);
    threads.Add(none);
    ASSERT_TRUE(completions.WaitFor(3));
    EXPECT_EQ(none->Found(), ItemSearch::none);
    EXPECT_TRUE(find->Complete());
    EXPECT_EQ(find->Found(), tree.ItemCount() - 1);
    EXPECT_TRUE(count->Complete());
    EXPECT_EQ(count->Count(), 1u);
}

TEST(SearchThreads, AreNamedAndRunBelowTheirMakersPriority)
{
    std::mutex mutex;
    std::string name;
    int nice = 0;
    const OutlineTree tree = treeOf(10);
    Completions completions;
    SearchThreads threads(completions.Report());
    threads.Add(std::make_shared<ItemSearch>(
        tree.Texts(), tree.ItemCount(),
        [&] {
            // Linux thread names take at most 16 bytes with their final zero, so "iniview-find"
            // fits.
            char own[16] = {};
            pthread_getname_np(pthread_self(), own, sizeof own);
            const std::lock_guard lock(mutex);
            name = own;
            // Linux keeps the nice value per thread, so asking with the thread's own id gives the
            // worker's value and not the test's.
            nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
            return [](std::string_view, const std::atomic<bool> &) { return false; };
        },
        ItemSearch::Goal::count, 0, true));
    ASSERT_TRUE(completions.WaitFor(1));
    const std::lock_guard lock(mutex);
    EXPECT_EQ(name, "iniview-find");
    // The nice value is capped at 19, the lowest priority: a maker at 0 gives 5, and one at 16
    // gives 19, not 21.
    EXPECT_EQ(nice, std::min(getpriority(PRIO_PROCESS, 0) + 5, 19));
}

TEST(SearchThreads, ThreadsThatCannotStartAreDoneWithout)
{
    const OutlineTree tree = treeOf(3 * ItemSearch::stretch);
    for (const int from : { 1, 2, 3 }) {
        SCOPED_TRACE(testing::Message() << "threads fail from the " << from << ". on");
        faults::threadFailsFrom = from;
        // Armed only around the constructor, so the count starts at 1 in each round and covers no
        // later thread.
        faults::Arm();
        Completions completions;
        auto threads = std::make_unique<SearchThreads>(completions.Report());
        faults::Disarm();
        // Failing from the third start on leaves two threads, or one where only one CPU is usable.
        const std::size_t started = std::min<std::size_t>(std::size_t(from) - 1, UsableCpus());
        EXPECT_EQ(threads->Running(), started);
        const auto count = searchOf(tree, ItemSearch::Goal::count);
        if (started > 0) {
            threads->Add(count);
            ASSERT_TRUE(completions.WaitFor(1));
        } else {
            // Nobody takes it: the caller works on it itself.
            EXPECT_TRUE(count->Work());
        }
        EXPECT_EQ(count->Count(), 1u);
        threads.reset(); // and ending them waits for nobody that never ran
    }
    faults::threadFailsFrom = 0;
}

TEST(SearchThreads, AProcessLimitOfTheUserLeavesNoThreadToWaitFor)
{
    const std::string result = inChild([] {
        // An ordinary process cannot raise a hard limit again, hence the child. The group is
        // dropped before the user, since setgid needs the rights that setuid gives up.
        const rlimit none { 0, 0 };
        if (setrlimit(RLIMIT_NPROC, &none) != 0)
            return std::string("no limit");
        // Root is not held to the limit, so the child runs as an ordinary user.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return std::string("could not drop root");
        Completions completions;
        const auto threads = std::make_unique<SearchThreads>(completions.Report());
        return "running " + std::to_string(threads->Running());
    });
    EXPECT_EQ(result, "running 0");
}

TEST(SearchThreads, EndSoonWhenTheirSearchesAreCancelled)
{
    // A test that never finishes by itself: only a cancel ends it.
    const OutlineTree tree = treeOf(2 * ItemSearch::stretch);
    const std::string result = inChild([&] {
        Completions completions;
        auto threads = std::make_unique<SearchThreads>(completions.Report());
        // Declared after the pool but used by its threads, so they have to be ended by reset()
        // before this scope closes.
        std::atomic<int> started = 0;
        const auto search = std::make_shared<ItemSearch>(
            tree.Texts(), tree.ItemCount(),
            [&] {
                return [&](std::string_view, const std::atomic<bool> &stop) {
                    ++started;
                    while (!stop)
                        std::this_thread::yield();
                    return false;
                };
            },
            ItemSearch::Goal::count, 0, true);
        threads->Add(search);
        // Waits until a matcher is running, so that the cancel meets a search in progress and not
        // one still in the queue.
        while (started == 0)
            std::this_thread::yield();
        search->Cancel();
        threads.reset();
        return std::string(completions.count == 0 ? "ended" : "completed a cancelled search");
    });
    EXPECT_EQ(result, "ended");
}

} // namespace
