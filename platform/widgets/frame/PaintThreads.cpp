#include "widgets/frame/PaintThreads.h"

#include "core/failures/Exception.h"

#include <QSemaphore>
#include <QThreadPool>

#include <cstring>
#include <memory>
#include <pthread.h>

namespace iniview {

namespace {

// The parts of a fill need little stack; a small one leaves address space to a file under a
// memory limit.
constexpr unsigned stackSize = 512u << 10;

void *nothing(void *)
{
    return nullptr;
}

// Whether the system gives a thread with the pool's stack, tried with a thread of our own: a
// pool thread that fails to start is waited for by the pool for ever, so the pool is asked
// only once the system has shown that it can give one.
int tryThread()
{
    pthread_attr_t attributes;
    if (const int error = pthread_attr_init(&attributes))
        return error;
    int error = pthread_attr_setstacksize(&attributes, stackSize);
    pthread_t thread;
    if (!error)
        error = pthread_create(&thread, &attributes, nothing, nullptr);
    if (!error)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return error;
}

} // namespace

void PaintThreads::Start()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    if (!pool) // gone with an earlier application object
        return;
    if (const int error = tryThread())
        throw Exception(std::strerror(error));
    // One thread: the parts of a fill run on it one after another while the painter waits,
    // which costs what the fill in one piece would; more threads would only take more
    // processes, stacks and descriptors from a limit.
    pool->setStackSize(stackSize);
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    auto started = std::make_shared<QSemaphore>();
    pool->start([started] { started->release(); });
    started->acquire();
}

} // namespace iniview
