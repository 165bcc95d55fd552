#include "widgets/frame/ToolkitThreads.h"

#include "core/failures/Exception.h"

#include <QAccessible>
#include <QSemaphore>
#include <QThreadPool>

#include <cstring>
#include <memory>
#include <pthread.h>

namespace iniview {

namespace {

// The parts of a fill need little stack; a small one leaves address space to a file under a
// memory limit.
constexpr unsigned poolStackSize = 512u << 10;

void *nothing(void *)
{
    return nullptr;
}

// Starts and ends a thread of our own with a stack of `stackSize` bytes (0: the system's
// default, as Qt's own threads have), and raises Exception with the system's text when none
// can be started. The C library keeps the stack of the ended thread for the next thread of its
// size, so the one Qt starts right after takes no more room than this one did.
void tryThread(std::size_t stackSize)
{
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (!error && stackSize)
        error = pthread_attr_setstacksize(&attributes, stackSize);
    pthread_t thread;
    if (!error)
        error = pthread_create(&thread, &attributes, nothing, nullptr);
    if (!error)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    if (error)
        throw Exception(std::strerror(error));
}

} // namespace

void ToolkitThreads::Start()
{
    // Where the platform has an accessibility bridge, asking whether it is active opens it.
    tryThread(0);
    QAccessible::isActive();

    QThreadPool *pool = QThreadPool::globalInstance();
    if (!pool) // gone with an earlier application object
        return;
    tryThread(poolStackSize);
    // One thread: the parts of a fill run on it one after another while the painter waits,
    // which costs what the fill in one piece would; more threads would only take more
    // processes, stacks and descriptors from a limit.
    pool->setStackSize(poolStackSize);
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    auto started = std::make_shared<QSemaphore>();
    pool->start([started] { started->release(); });
    started->acquire();
}

} // namespace iniview
