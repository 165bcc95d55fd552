#include "ReadOnlyFile.h"

#include "EFOpenError.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t firstChunk = std::size_t(1) << 20;

} // namespace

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

TextBuffer ReadOnlyFile::ReadText()
{
    const std::size_t size = size_; // what the file held when opened, whatever it holds now

    TextBuffer text;
    // Grow as the bytes arrive rather than trusting the size: a file that shrinks, or is
    // mostly empty past a NUL, then costs only what was read.
    text.Reserve(std::min(size, firstChunk));
    while (text.Size() < size) {
        if (text.Size() == text.Capacity())
            text.Reserve(std::min(size, std::max(text.Capacity() * 2, firstChunk)));
        const std::size_t want = std::min(size, text.Capacity()) - text.Size();
        const ssize_t got = ::read(fd_, text.Data() + text.Size(), want);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EFOpenError::ForPath(path_, errno);
        }
        if (got == 0)
            break; // shorter than its size: keep what was read
        const char *chunk = text.Data() + text.Size();
        text.Resize(text.Size() + static_cast<std::size_t>(got));
        if (std::memchr(chunk, '\0', static_cast<std::size_t>(got)))
            break;
    }
    return text;
}
