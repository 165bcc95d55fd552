/*
 * Runs queued searches on a pool of low-priority threads that share one queue under one mutex. The
 * search at the front stays there while several threads take stretches of it, and leaves once a
 * thread or DropExhausted finds it exhausted. Matching and the completion callback run with the
 * mutex released, so adding a search does not wait for them.
 */
#include "core/tree/SearchThreads.h"

#include "core/lines/UsableCpus.h"

#include <algorithm>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace iniview {

namespace {

// Matching needs little stack; a small one leaves address space to a file under a limit.
constexpr std::size_t stackSize = std::size_t(1) << 20;

} // namespace

SearchThreads::SearchThreads(std::function<void()> completed)
    : completed_(std::move(completed))
{
    const std::size_t wanted = UsableCpus();
    // Reserved first, so that push_back cannot throw after a thread has started and leave it
    // unjoined.
    threads_.reserve(wanted);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    pthread_attr_setstacksize(&attributes, stackSize);
    for (std::size_t started = 0; started < wanted; ++started) {
        pthread_t thread;
        if (pthread_create(&thread, &attributes, &SearchThreads::run, this) != 0)
            break; // no room for another: those that run are enough
        threads_.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
}

SearchThreads::~SearchThreads()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, or a thread between its check and its sleep could miss the wake-up.
        ending_ = true;
    }
    wake_.notify_all();
    for (const pthread_t thread : threads_)
        pthread_join(thread, nullptr);
}

void SearchThreads::Add(std::shared_ptr<ItemSearch> search)
{
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(search));
    }
    wake_.notify_all();
}

void SearchThreads::DropExhausted()
{
    const std::lock_guard lock(mutex_);
    std::erase_if(queue_, [](const auto &search) { return search->Exhausted(); });
}

void *SearchThreads::run(void *self)
{
    pthread_setname_np(pthread_self(), "iniview-find");
    // Below the thread that made it, which it starts out with, wherever that one stands.
    const int made = getpriority(PRIO_PROCESS, 0);
    // Capped at 19, the weakest nice value: 0 becomes 5, 17 becomes 19.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(made + 5, 19));
    static_cast<SearchThreads *>(self)->work();
    return nullptr;
}

void SearchThreads::work()
{
    for (;;) {
        std::shared_ptr<ItemSearch> search;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
            if (ending_)
                return;
            while (!queue_.empty() && queue_.front()->Exhausted())
                queue_.pop_front();
            if (queue_.empty())
                continue;
            // Copied, not moved: other threads work on it too, and the copy keeps it alive if the
            // queue drops it meanwhile.
            search = queue_.front();
        }
        if (search->Work())
            completed_();
    }
}

} // namespace iniview
