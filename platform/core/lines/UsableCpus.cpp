/*
 * Works out how many threads are worth starting and runs work on them. UsableCpus takes the CPU
 * count from the affinity mask and lowers it to the tightest control group quota, which groupQuota
 * gathers by reading /proc/self/cgroup and the quota files of each group up to the root. Missing
 * or unreadable figures become an empty optional on the way, so they leave the count alone.
 * ThreadsFor caps the shares of an amount of work at that count, and RunOnThreads starts the
 * helpers and joins them.
 */
#include "core/lines/UsableCpus.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

namespace iniview {

namespace {

std::optional<long long> numberAt(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    long long value = 0;
    // from_chars skips no blanks itself, and it stops at the first character that is not part of
    // the number, so a file's trailing newline does no harm.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

std::optional<std::size_t> cpusOf(std::optional<long long> quota, std::optional<long long> period)
{
    if (!quota || !period || *quota <= 0 || *period <= 0)
        return std::nullopt;
    // Rounds up: a quota of 150000 in a period of 100000 gives 249999 / 100000, so 2.
    return static_cast<std::size_t>((*quota + *period - 1) / *period);
}

std::string contentsOf(const std::string &path)
{
    // A file that cannot be opened reads as empty text, which CpusOfQuota turns into no quota.
    std::ifstream in(path);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The tightest quota on the way from the process's group up to the root: a parent's quota
// binds its children too.
std::optional<std::size_t> groupQuota()
{
    std::optional<std::size_t> tightest;
    auto tighten = [&](std::optional<std::size_t> cpus) {
        if (cpus && (!tightest || *cpus < *tightest))
            tightest = cpus;
    };
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        // "ID:CONTROLLERS:PATH"; version 2 has ID 0 and no controllers.
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        const bool unified = line.compare(0, first, "0") == 0 && controllers.empty();
        std::string root;
        if (unified) {
            root = "/sys/fs/cgroup";
        } else {
            std::string_view names = controllers;
            bool cpu = false;
            while (!names.empty()) {
                const std::size_t comma = std::min(names.find(','), names.size());
                // Whole names are compared, so "cpuset" does not pass for "cpu".
                cpu = cpu || names.substr(0, comma) == "cpu";
                names.remove_prefix(std::min(comma + 1, names.size()));
            }
            if (!cpu)
                continue;
            root = "/sys/fs/cgroup/" + controllers;
        }
        // For "/a/b" this reads the groups "/a/b", "/a" and then the root, with an empty path.
        for (;;) {
            const std::string dir = root + path;
            if (unified)
                tighten(CpusOfQuota(contentsOf(dir + "/cpu.max")));
            else
                tighten(CpusOfQuota(
                    contentsOf(dir + "/cpu.cfs_quota_us"), contentsOf(dir + "/cpu.cfs_period_us")));
            if (path.empty() || path == "/")
                break;
            path.erase(path.rfind('/'));
        }
    }
    return tightest;
}

} // namespace

std::optional<std::size_t> CpusOfQuota(std::string_view cpuMax)
{
    const std::size_t space = cpuMax.find(' ');
    if (space == std::string_view::npos || cpuMax.substr(0, space) == "max")
        return std::nullopt;
    return cpusOf(numberAt(cpuMax.substr(0, space)), numberAt(cpuMax.substr(space + 1)));
}

std::optional<std::size_t> CpusOfQuota(std::string_view quota, std::string_view period)
{
    return cpusOf(numberAt(quota), numberAt(period));
}

std::size_t UsableCpus()
{
    // A mask too large for the fixed set (over 1024 CPUs) fails to read: count the machine's.
    std::size_t cpus = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        cpus = static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
    if (const auto quota = groupQuota())
        cpus = std::min(cpus, std::max<std::size_t>(1, *quota));
    return cpus;
}

std::size_t ThreadsFor(std::size_t work, std::size_t least)
{
    // With 10 items and a least of 4 there are 2 shares; a least of 0 would divide by zero.
    const std::size_t shares = least == 0 ? work : work / least;
    return shares <= 1 ? 1 : std::min(shares, UsableCpus());
}

void RunOnThreads(std::size_t threads, const std::function<void()> &work)
{
    // Declared outside the try block, so helpers already started survive a failed start and are
    // joined when the vector goes out of scope.
    std::vector<std::jthread> helpers;
    try {
        helpers.reserve(threads > 0 ? threads - 1 : 0);
        for (std::size_t i = 1; i < threads; ++i)
            helpers.emplace_back(work);
    } catch (...) {
        // No thread or no memory to spare for one (std::system_error, std::bad_alloc).
    }
    work();
} // all joined

} // namespace iniview
