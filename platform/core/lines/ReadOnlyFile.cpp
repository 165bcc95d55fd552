#include "core/lines/ReadOnlyFile.h"

#include "core/failures/EFOpenError.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <unistd.h>

namespace iniview {

namespace {

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

void PrepareProcess()
{
    std::signal(SIGIO, SIG_IGN);
    mallopt(M_ARENA_MAX, 1);
}

ReadOnlyFile::ReadOnlyFile(const std::string &path)
    : path_(path)
{
    // O_NONBLOCK: opening a FIFO without a writer must not wait. The type is checked below
    // before any read.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0)
        throw EFOpenError::ForPath(path, errno);

    int error = 0;
    if (::fstat(fd_, &opened_) != 0)
        error = errno;
    else if (S_ISDIR(opened_.st_mode))
        error = EISDIR;
    else if (!S_ISREG(opened_.st_mode))
        error = EOPNOTSUPP;
    size_ = static_cast<std::size_t>(std::max<off_t>(opened_.st_size, 0));
    if (!error) {
        // A regular file: its reads must wait for the data, never give up with EAGAIN (as a
        // network or user-space file system may on a non-blocking descriptor).
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags == -1 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == -1)
            error = errno;
    }
    if (!error) {
        if (::fcntl(fd_, F_SETLEASE, F_RDLCK) == 0)
            leased_ = true;
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            error = errno; // someone holds the file open for writing
    }
    if (error) {
        ::close(fd_);
        fd_ = -1;
        throw EFOpenError::ForPath(path, error);
    }
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (fd_ < 0)
        return;
    if (leased_)
        ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    ::close(fd_);
}

std::size_t ReadOnlyFile::Read(char *into, std::size_t most)
{
    const std::size_t got = ReadAt(into, read_, most);
    read_ += got;
    return got;
}

std::size_t ReadOnlyFile::ReadAt(char *into, std::size_t offset, std::size_t most) const
{
    const std::size_t want = offset >= size_ ? 0 : std::min(most, size_ - offset);
    for (;;) {
        if (want == 0)
            return 0;
        const ssize_t got = ::pread(fd_, into, want, static_cast<off_t>(offset));
        if (got == 0)
            endedEarly_ = true;
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw EFOpenError::ForPath(path_, errno);
    }
}

bool ReadOnlyFile::Changed() const
{
    // A writer changes the times even when it leaves the size (since Linux 6.13 the common
    // file systems stamp a change that follows a stat finely, so one within the same clock
    // tick shows too).
    // The device and inode of the path tell a file put in this one's place (written beside it
    // and renamed over it).
    struct stat now
    { };
    if (::fstat(fd_, &now) != 0 || now.st_size != opened_.st_size
        || !sameTime(now.st_mtim, opened_.st_mtim) || !sameTime(now.st_ctim, opened_.st_ctim))
        return true;
    struct stat named
    { };
    if (::stat(path_.c_str(), &named) != 0 || named.st_dev != opened_.st_dev
        || named.st_ino != opened_.st_ino)
        return true;
    // A lease being broken reads as the type it is being broken to.
    return leased_ && ::fcntl(fd_, F_GETLEASE) != F_RDLCK;
}

} // namespace iniview
