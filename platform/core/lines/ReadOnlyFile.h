#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <sys/stat.h>

namespace iniview {

// A regular file opened for reading only, never created, and shared with readers only: while
// it is open the process holds a read lease, so the open fails while another process has the
// file open for writing, and a writer's open waits until the file is closed (or until the
// kernel breaks the lease). Where leases are not available (not the file's owner, or a file
// system without them) the file is read without one; Changed() tells in every case whether a
// writer may have torn what was read.
class ReadOnlyFile
{
public:
    // Opens `path`. Raises EFOpenError for every failure, including a path that is not a
    // regular file (a directory, FIFO, device or socket); never blocks on a FIFO, and reads
    // from a regular file block as usual.
    explicit ReadOnlyFile(const std::string &path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    // The file's size when it was opened; no read goes past it.
    std::size_t Size() const { return size_; }
    // Reads up to `most` further bytes into `into` and returns how many were read: 0 at the
    // end of the file or once Size() bytes have been read, so a file that grows meanwhile
    // gives no more than it held and one that shrinks gives only what is there. Raises
    // EFOpenError on a read error.
    std::size_t Read(char *into, std::size_t most);
    // Reads up to `most` bytes from `offset` into `into`, never past Size(), and returns how
    // many were read. Leaves the position Read() goes on from alone, and may be called from
    // several threads at once. Raises EFOpenError on a read error.
    std::size_t ReadAt(char *into, std::size_t offset, std::size_t most) const;

    // Whether the file may have changed since it was opened: the path no longer names the
    // file opened, its size, modification or change time differs, or the lease held was
    // broken (a writer is waiting, or was let in). Call it once reading is done.
    bool Changed() const;
    // Whether the process holds a read lease on the file, so no writer got in since the open
    // without Changed() telling.
    bool Leased() const { return leased_; }

    // Whether a read met the end of the file before Size(): the file is shorter than it was,
    // or the read failed without saying so. Never for a file that takes no storage: the
    // kernel's own files (/sys) give a nominal size and end where their text does.
    bool EndedEarly() const { return endedEarly_ && opened_.st_blocks > 0; }

private:
    std::string path_;
    int fd_ = -1;
    struct stat opened_
    { };
    std::size_t size_ = 0;
    std::size_t read_ = 0;
    bool leased_ = false;
    mutable std::atomic<bool> endedEarly_ = false;
};

// Settings of the whole process, made once at start-up, before any thread starts, by a program
// that opens ReadOnlyFiles:
// - SIGIO is ignored. The kernel sends it to a lease holder when a writer opens the file; its
//   default action would end the process, and Changed() reports the break anyway.
// - The C library keeps one heap for all threads. A heap of a thread's own reserves 64 MiB of
//   address space that stays taken, so under a memory limit a file would load with less room
//   the more threads had run (the reader's, the toolkit's), and fail with more.
void PrepareProcess();

} // namespace iniview
