/*
 * Checks how many CPUs the process may use and how many threads an amount of work gets. The quota
 * cases parse plain strings, so they do not depend on the machine. The affinity and thread cases
 * ask the running system and take their expected values from its mask or from `UsableCpus` itself.
 */
#include "core/lines/UsableCpus.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <optional>
#include <string_view>

using namespace iniview;

TEST(UsableCpus, QuotaTextsGiveCpusRoundedUp)
{
    struct Case
    {
        std::string_view cpuMax;
        std::optional<std::size_t> cpus;
    };
    // Quota divided by period, rounded up: 150000 / 100000 is 1.5 and gives 2. `max`, a zero on
    // either side or unreadable text gives no count.
    const Case cases[] = {
        { "max 100000\n", std::nullopt },
        { "100000 100000\n", 1 },
        { "150000 100000\n", 2 },
        { "50000 100000\n", 1 },
        { "800000 100000", 8 },
        { "0 100000\n", std::nullopt },
        { "", std::nullopt },
        { "garbage", std::nullopt },
        { "100000 0\n", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.cpuMax << '"');
        EXPECT_EQ(CpusOfQuota(c.cpuMax), c.cpus);
    }
}

TEST(UsableCpus, VersionOneQuotaOfMinusOneIsNone)
{
    EXPECT_EQ(CpusOfQuota("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(CpusOfQuota("250000\n", "100000\n"), 3u);
    EXPECT_EQ(CpusOfQuota("", "100000\n"), std::nullopt);
}

TEST(UsableCpus, FollowsTheAffinityMask)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    // The pin must name a CPU that the mask already allows, which need not be CPU 0.
    int first = 0;
    while (!CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const std::size_t pinned = UsableCpus();
    // Restored before the checks, or later tests on this thread would still see one CPU.
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(pinned, 1u);
    EXPECT_LE(UsableCpus(), static_cast<std::size_t>(CPU_COUNT(&saved)));
}

TEST(UsableCpus, ThreadsShareWorkOnlyWhereEachGetsItsShare)
{
    const std::size_t cpus = UsableCpus();
    // Work divided by `least`, rounded down and held between 1 and the CPU count: 199 / 100 gives
    // 1, and on 4 CPUs 499 / 100 gives 4. A `least` of 0 acts as 1.
    const struct
    {
        std::size_t work;
        std::size_t least;
        std::size_t threads;
    } cases[] = {
        { 0, 100, 1 },
        { 99, 100, 1 },
        { 199, 100, 1 },
        { 200, 100, std::min<std::size_t>(2, cpus) },
        { 100 * cpus + 99, 100, cpus },
        { 1000 * cpus, 100, cpus },
        { 5, 0, std::min<std::size_t>(5, cpus) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.work << " of work, at least " << c.least);
        EXPECT_EQ(ThreadsFor(c.work, c.least), c.threads);
    }
}
