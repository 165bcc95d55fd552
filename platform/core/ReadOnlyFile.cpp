#include "ReadOnlyFile.h"

#include "EFOpenError.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ReadOnlyFile::ReadOnlyFile(const std::string &path)
    : path_(path)
{
    // O_NONBLOCK: opening a FIFO without a writer must not wait. The type is checked below
    // before any read.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0)
        throw EFOpenError::ForPath(path, errno);

    struct stat info
    { };
    int error = 0;
    if (::fstat(fd_, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    else if (!S_ISREG(info.st_mode))
        error = EOPNOTSUPP;
    size_ = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    if (!error) {
        // A broken lease is signalled with SIGIO, whose default action ends the process; the
        // viewer holds the file only for one read, so the signal is simply not wanted.
        std::signal(SIGIO, SIG_IGN);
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
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw EFOpenError::ForPath(path_, errno);
    }
}
