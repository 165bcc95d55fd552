#pragma once

#include "core/tree/ItemSearch.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <pthread.h>

namespace iniview {

// Threads of their own that work on item searches: one per CPU this process may use
// (UsableCpus), named "iniview-find", each five nice steps below the thread that made them
// (Linux keeps a nice value per thread), so a search on every core never keeps the next
// keystroke waiting. A thread that cannot be started is done without;
// when none can, Running() is 0 and the searches must be worked on elsewhere.
class SearchThreads
{
public:
    // Starts the threads. `completed` is called on a search thread each time one of its
    // Work() calls returns true; it must not throw.
    explicit SearchThreads(std::function<void()> completed);
    // Ends the threads once their current stretch is over (cancel the searches first to make
    // that soon) and waits for those that started, and for no other.
    ~SearchThreads();
    SearchThreads(const SearchThreads &) = delete;
    SearchThreads &operator=(const SearchThreads &) = delete;

    std::size_t Running() const { return threads_.size(); }
    // Queues `search` behind those queued before it, which the threads finish first.
    void Add(std::shared_ptr<ItemSearch> search);
    // Lets go of every queued search with no stretch left to take (complete, cancelled or
    // failed), so that nothing it shares is held on its account.
    void DropExhausted();

private:
    static void *run(void *self);
    void work();

    const std::function<void()> completed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<ItemSearch>> queue_;
    bool ending_ = false;
    std::vector<pthread_t> threads_;
};

} // namespace iniview
