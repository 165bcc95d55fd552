#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <sys/types.h>

// Faults put into the system calls that reading a file makes, by functions of this program
// that stand in front of the C library's under the same names (open, pread, fcntl, fstat,
// stat, pthread_create, malloc, calloc, realloc, mmap, mremap). Until Arm() every call passes
// straight through; calls are counted from 1 after it. Set the hooks, then Arm(), and
// Disarm() before the hooks go out of scope. The hooks may be called from several threads.
namespace faults {

// What call `call` of pread does: nothing to pass it through, the most bytes it reads (0: as
// at the end of the file), or a negative errno to fail with. The hook may act on the file first, as
// a writer would.
extern std::function<std::optional<ssize_t>(int call, std::size_t most)> onRead;
// The errno the open of a file fails with, or 0.
extern int openError;
// The errno taking a read lease fails with, or 0.
extern int leaseError;
// The read leases asked for since Arm(): one for each open of a file to load it.
extern std::atomic<int> leasesAsked;
// Whether fstat and stat report every time as 0, as a file system would whose times do not
// show a change made within the same tick of its clock.
extern bool frozenTimes;
// The bytes pread calls asked for since Arm().
extern std::atomic<std::size_t> bytesAsked;
// From this pthread_create call on, each fails with EAGAIN; 0: none.
extern int threadFailsFrom;
// This allocation (malloc, calloc, realloc, mmap or mremap; under a sanitizer mmap and
// mremap only) fails; 0: none.
extern long allocationFails;
// Every allocation made on a thread of this name fails (as allocationFails does); null: none.
extern const char *allocationFailsOnThread;
// Whether allocationFails was reached, or an allocation failed on that thread.
extern std::atomic<bool> allocationFailed;

void Arm();
void Disarm();

} // namespace faults
