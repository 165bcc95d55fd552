#include "core/lines/MemoryBlock.h"

#include "core/failures/EOutOfMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <sys/mman.h>
#include <unistd.h>

namespace iniview {

namespace {

// From this size on a block is a mapping of its own. The C heap would remap such a block on
// its own too, but only above a threshold that it moves as blocks are freed, and below it a
// growing block is copied.
constexpr std::size_t mappedFrom = std::size_t(1) << 20;

bool mapped(std::size_t capacity)
{
    return capacity >= mappedFrom;
}

std::size_t pagesFor(std::size_t capacity)
{
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (capacity > std::numeric_limits<std::size_t>::max() - page)
        throw EOutOfMemory();
    return (capacity + page - 1) / page * page;
}

// The advice covers the whole mapping, even its parts that cannot hold a huge page: advice on
// only a part would split the mapping in the kernel, and a split mapping cannot be remapped.
void adviseWhole(void *block, std::size_t capacity)
{
    ::madvise(block, pagesFor(capacity), MADV_HUGEPAGE);
}

void *mapBlock(std::size_t capacity)
{
    void *block = ::mmap(
        nullptr, pagesFor(capacity), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw EOutOfMemory();
    adviseWhole(block, capacity);
    return block;
}

} // namespace

void *ResizeBlock(void *block, std::size_t capacity, std::size_t newCapacity, std::size_t used)
{
    if (!block)
        capacity = 0;
    if (newCapacity == 0) {
        FreeBlock(block, capacity);
        return nullptr;
    }
    if (block && mapped(capacity) && mapped(newCapacity)) {
        void *moved = ::mremap(block, pagesFor(capacity), pagesFor(newCapacity), MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            throw EOutOfMemory();
        adviseWhole(moved, newCapacity);
        return moved;
    }
    if (!mapped(capacity) && !mapped(newCapacity)) {
        void *grown = std::realloc(block, newCapacity);
        if (!grown)
            throw EOutOfMemory();
        return grown;
    }
    // From the heap to a mapping of its own or back: a new block and a copy.
    void *fresh = mapped(newCapacity) ? mapBlock(newCapacity) : std::malloc(newCapacity);
    if (!fresh)
        throw EOutOfMemory();
    if (used)
        std::memcpy(fresh, block, used);
    FreeBlock(block, capacity);
    return fresh;
}

void ReleaseTail(void *block, std::size_t capacity, std::size_t used) noexcept
{
    if (!block || !mapped(capacity) || used >= capacity)
        return;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t from = (used + page - 1) / page * page;
    const std::size_t end = (capacity + page - 1) / page * page;
    if (from < end)
        ::madvise(static_cast<char *>(block) + from, end - from, MADV_DONTNEED);
}

void FreeBlock(void *block, std::size_t capacity)
{
    if (!block)
        return;
    if (mapped(capacity))
        ::munmap(block, pagesFor(capacity));
    else
        std::free(block);
}

std::size_t GrownCapacity(std::size_t capacity, std::size_t needed, std::size_t least)
{
    const std::size_t doubled = capacity > std::numeric_limits<std::size_t>::max() / 2
        ? std::numeric_limits<std::size_t>::max()
        : capacity * 2;
    return std::max({ needed, doubled, least });
}

} // namespace iniview
