#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace iniview {

// How many CPUs this process may keep busy at once: the CPUs of its affinity mask, and no
// more than its control group's CPU quota allows where one is set (rounded up, since a
// fraction of a CPU still runs a thread). At least 1.
std::size_t UsableCpus();
// How many threads to share `work` among (bytes to read, items to search): one per usable CPU,
// but none with less than `least` of it, below which a thread of its own costs more than it
// saves. At least 1. Every pool of threads in the program is sized by this rule.
std::size_t ThreadsFor(std::size_t work, std::size_t least);
// Runs `work` on `threads` threads at once, this one among them, and returns once all have
// returned. Where a thread cannot be started (no memory, a process limit) those that did run,
// so `work` must take its shares from a counter it shares, until none is left: the work then
// gets done by however many threads there are. `work` must not raise.
void RunOnThreads(std::size_t threads, const std::function<void()> &work);

// The CPUs a quota allows, rounded up, from the text of a version 2 control group's
// `cpu.max` ("max 100000" or "QUOTA PERIOD"); none when there is no quota or the text does
// not read as one.
std::optional<std::size_t> CpusOfQuota(std::string_view cpuMax);
// The same from a version 1 group's `cpu.cfs_quota_us` and `cpu.cfs_period_us` texts (a
// quota of -1 is none).
std::optional<std::size_t> CpusOfQuota(std::string_view quota, std::string_view period);

} // namespace iniview
