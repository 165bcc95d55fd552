#pragma once

#include "TextBuffer.h"

#include <cstddef>
#include <string>

// A regular file opened for reading only, never created, and shared with readers only: while
// it is open the process holds a read lease, so the open fails while another process has the
// file open for writing, and a writer's open waits until the file is closed. Where leases are
// not available (not the file's owner, or a file system without them) the file is read
// without one.
class ReadOnlyFile
{
public:
    // Opens `path`. Raises EFOpenError for every failure, including a path that is not a
    // regular file (a directory, FIFO, device or socket); never blocks on a FIFO.
    explicit ReadOnlyFile(const std::string &path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    // Reads the file from its start up to the size it had when opened, and stops early at
    // the end of the file or right after the first NUL byte, which ends the text anyway. The
    // buffer holds only bytes actually read. Raises EFOpenError on a read error and
    // EOutOfMemory when the bytes do not fit in memory.
    TextBuffer ReadText();

private:
    std::string path_;
    int fd_ = -1;
    std::size_t size_ = 0;
    bool leased_ = false;
};
