#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace iniview {

// Growable blocks of raw memory for the text buffer, the line tables and the outline's nodes.
// A large block is mapped from the system on its own, so growing it remaps its pages instead
// of copying them, and freeing it gives them back at once. From 2 MiB on it starts on a huge
// page boundary, stays on one when it grows, and asks for transparent huge pages: far fewer
// page faults for a block filled once, and none of its huge pages split.

// Changes the capacity of `block` (null when `capacity` is 0) from `capacity` to
// `newCapacity` bytes, keeping its first `used` bytes (at most both capacities). Returns the
// block, which may have moved, or null for a capacity of 0. Raises EOutOfMemory when the
// memory is not there; `block` is then unchanged.
void *ResizeBlock(void *block, std::size_t capacity, std::size_t newCapacity, std::size_t used);
// Gives the system back the whole pages of a block of `capacity` bytes after its first `used`
// ones; the capacity stays, and a page given back reads as zeros when it is next touched.
// Only a block mapped on its own has such pages; never fails.
void ReleaseTail(void *block, std::size_t capacity, std::size_t used) noexcept;
// Writes a zero into every page of the `bytes` bytes at `from`, so that their page faults are
// taken now, from user space: the kernel then serves each under the lock of its own mapping,
// while a fault taken inside a system call that writes there (a read) waits on the lock of the
// whole address space, which every mapping made or given back meanwhile (a thread's stack, a
// freed block) holds. For bytes that are about to be overwritten whole; never fails.
void TouchPages(char *from, std::size_t bytes) noexcept;
// Frees a block of `capacity` bytes; null does nothing.
void FreeBlock(void *block, std::size_t capacity);
// The capacity a block of `capacity` elements grows to when it must hold `needed`: twice its
// capacity, so appending one at a time costs a constant per element, and at least `needed`
// and `least`.
std::size_t GrownCapacity(std::size_t capacity, std::size_t needed, std::size_t least);

// An allocator that takes its memory as blocks from ResizeBlock, for a standard container of
// millions of small records: a large one then gets a mapping of its own with huge pages.
template<typename T> struct BlockAllocator
{
    using value_type = T;

    BlockAllocator() = default;
    template<typename U> BlockAllocator(const BlockAllocator<U> &) noexcept { }

    T *allocate(std::size_t count)
    {
        if (count > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(ResizeBlock(nullptr, 0, count * sizeof(T), 0));
    }
    void deallocate(T *block, std::size_t count) noexcept { FreeBlock(block, count * sizeof(T)); }

    template<typename U> bool operator==(const BlockAllocator<U> &) const noexcept { return true; }
};

// The same, but an element made without a value is left uninitialised, so resize() on a
// container of plain records costs no pass over memory that the caller writes whole next.
template<typename T> struct RawBlockAllocator : BlockAllocator<T>
{
    template<typename U> struct rebind
    {
        using other = RawBlockAllocator<U>;
    };

    RawBlockAllocator() = default;
    template<typename U> RawBlockAllocator(const RawBlockAllocator<U> &) noexcept { }

    template<typename U> void construct(U *at) noexcept { ::new (static_cast<void *>(at)) U; }
    template<typename U, typename... Args> void construct(U *at, Args &&...args)
    {
        ::new (static_cast<void *>(at)) U(std::forward<Args>(args)...);
    }
};

} // namespace iniview
