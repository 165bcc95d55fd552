#include "SystemCallFaults.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace faults {

std::function<std::optional<ssize_t>(int, std::size_t)> onRead;
int openError = 0;
int leaseError = 0;
std::atomic<int> leasesAsked = 0;
bool frozenTimes = false;
std::atomic<std::size_t> bytesAsked = 0;
int threadFailsFrom = 0;
long allocationFails = 0;
const char *allocationFailsOnThread = nullptr;
std::atomic<bool> allocationFailed = false;

namespace {

std::atomic<bool> armed = false;
std::atomic<int> reads = 0;
std::atomic<int> threads = 0;
std::atomic<long> allocations = 0;

// Looked up before main, so that no test's count of allocations includes the look-up.
using CreateThread = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
const auto createThread = reinterpret_cast<CreateThread>(dlsym(RTLD_NEXT, "pthread_create"));

// Whether the calling thread bears the name; asks the kernel, which allocates nothing.
bool onNamedThread(const char *name)
{
    char own[16] = {};
    return prctl(PR_GET_NAME, own) == 0 && std::strncmp(own, name, sizeof own) == 0;
}

bool allocationFault()
{
    if (!armed)
        return false;
    if (allocationFailsOnThread && onNamedThread(allocationFailsOnThread)) {
        allocationFailed = true;
        errno = ENOMEM;
        return true;
    }
    if (allocationFails == 0 || ++allocations != allocationFails)
        return false;
    allocationFailed = true;
    errno = ENOMEM;
    return true;
}

ssize_t read(int fd, void *into, std::size_t most, off_t offset)
{
    if (armed)
        bytesAsked += most;
    if (armed && onRead) {
        if (const std::optional<ssize_t> result = onRead(++reads, most)) {
            if (*result >= 0)
                return syscall(SYS_pread64, fd, into, std::size_t(*result), offset);
            errno = static_cast<int>(-*result);
            return -1;
        }
    }
    return syscall(SYS_pread64, fd, into, most, offset);
}

int open(const char *path, int flags, va_list rest)
{
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(rest, mode_t) : 0;
    if (armed && openError) {
        errno = openError;
        return -1;
    }
    return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

int fcntl(int fd, int command, va_list rest)
{
    const long argument = va_arg(rest, long);
    if (armed && command == F_SETLEASE && argument == F_RDLCK)
        ++leasesAsked;
    if (armed && leaseError && command == F_SETLEASE && argument == F_RDLCK) {
        errno = leaseError;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fcntl, fd, command, argument));
}

int status(int at, const char *path, struct stat *into, int flags)
{
    const int result = static_cast<int>(syscall(SYS_newfstatat, at, path, into, flags));
    if (result == 0 && armed && frozenTimes)
        into->st_atim = into->st_mtim = into->st_ctim = timespec {};
    return result;
}

} // namespace

void Arm()
{
    bytesAsked = 0;
    leasesAsked = 0;
    reads = 0;
    threads = 0;
    allocations = 0;
    allocationFailed = false;
    armed = true;
}

void Disarm()
{
    armed = false;
}

} // namespace faults

extern "C" {

void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *block, std::size_t size);

ssize_t pread(int fd, void *into, std::size_t most, off_t offset)
{
    return faults::read(fd, into, most, offset);
}

ssize_t pread64(int fd, void *into, std::size_t most, off_t offset)
{
    return faults::read(fd, into, most, offset);
}

int open(const char *path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const int fd = faults::open(path, flags, rest);
    va_end(rest);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const int fd = faults::open(path, flags, rest);
    va_end(rest);
    return fd;
}

int fcntl(int fd, int command, ...)
{
    va_list rest;
    va_start(rest, command);
    const int result = faults::fcntl(fd, command, rest);
    va_end(rest);
    return result;
}

int fcntl64(int fd, int command, ...)
{
    va_list rest;
    va_start(rest, command);
    const int result = faults::fcntl(fd, command, rest);
    va_end(rest);
    return result;
}

static_assert(sizeof(struct stat) == sizeof(struct stat64), "the same layout");

int fstat(int fd, struct stat *into)
{
    return faults::status(fd, "", into, AT_EMPTY_PATH);
}

int fstat64(int fd, struct stat64 *into)
{
    return fstat(fd, reinterpret_cast<struct stat *>(into));
}

int stat(const char *path, struct stat *into)
{
    return faults::status(AT_FDCWD, path, into, 0);
}

int stat64(const char *path, struct stat64 *into)
{
    return stat(path, reinterpret_cast<struct stat *>(into));
}

int pthread_create(
    pthread_t *thread, const pthread_attr_t *attributes, void *(*start)(void *), void *argument)
{
    if (faults::armed && faults::threadFailsFrom && ++faults::threads >= faults::threadFailsFrom)
        return EAGAIN;
    return faults::createThread(thread, attributes, start, argument);
}

// AddressSanitizer and ThreadSanitizer keep the heap themselves, so the C library's allocator
// cannot be stood in front of there.
#if !defined(__SANITIZE_ADDRESS__) && !defined(INIVIEW_THREAD_SANITIZER)
void *malloc(std::size_t size)
{
    return faults::allocationFault() ? nullptr : __libc_malloc(size);
}

void *calloc(std::size_t count, std::size_t size)
{
    return faults::allocationFault() ? nullptr : __libc_calloc(count, size);
}

void *realloc(void *block, std::size_t size)
{
    return faults::allocationFault() ? nullptr : __libc_realloc(block, size);
}
#endif

void *mmap(void *at, std::size_t size, int protection, int flags, int fd, off_t offset)
{
    if (faults::allocationFault())
        return MAP_FAILED;
    return reinterpret_cast<void *>(syscall(SYS_mmap, at, size, protection, flags, fd, offset));
}

void *mmap64(void *at, std::size_t size, int protection, int flags, int fd, off_t offset)
{
    return mmap(at, size, protection, flags, fd, offset);
}

void *mremap(void *block, std::size_t size, std::size_t newSize, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    void *const to = (flags & MREMAP_FIXED) ? va_arg(rest, void *) : nullptr;
    va_end(rest);
    if (faults::allocationFault())
        return MAP_FAILED;
    return reinterpret_cast<void *>(syscall(SYS_mremap, block, size, newSize, flags, to));
}

} // extern "C"
