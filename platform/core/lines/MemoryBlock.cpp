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
// A transparent huge page. A mapping of at least this size starts on such a boundary, so all
// of it but its last part can be huge pages: one that starts a few pages past a boundary
// loses a huge page at its start and splits the rest when it is remapped. It ends on a page,
// not a huge page: the few bytes written past the last whole huge page (a line put after the
// text) then take a page, not two megabytes.
constexpr std::size_t hugePage = std::size_t(2) << 20;

bool mapped(std::size_t capacity)
{
    return capacity >= mappedFrom;
}

std::size_t roundUp(std::size_t size, std::size_t unit)
{
    if (size > std::numeric_limits<std::size_t>::max() - unit)
        throw EOutOfMemory();
    return (size + unit - 1) / unit * unit;
}

std::size_t pageSize()
{
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

// The length of the mapping of a block of `capacity` bytes.
std::size_t lengthOf(std::size_t capacity)
{
    return roundUp(capacity, pageSize());
}

bool aligned(const void *block)
{
    return reinterpret_cast<std::uintptr_t>(block) % hugePage == 0;
}

// `length` bytes mapped with `protection` from a huge page boundary on, or null when there
// is no room. The kernel places a mapping only on a page, so a huge page more is mapped and the
// ends beyond the boundaries are given back.
char *mapAligned(std::size_t length, int protection)
{
    void *wide = ::mmap(nullptr, length + hugePage, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (wide == MAP_FAILED)
        return nullptr;
    char *start = static_cast<char *>(wide);
    const std::size_t head
        = (hugePage - reinterpret_cast<std::uintptr_t>(start) % hugePage) % hugePage;
    if (head)
        ::munmap(start, head);
    ::munmap(start + head + length, hugePage - head);
    return start + head;
}

// The advice covers the whole mapping: advice on only a part would split the mapping in the
// kernel, and a split mapping cannot be remapped.
void adviseWhole(void *block, std::size_t length)
{
    if (length >= hugePage)
        ::madvise(block, length, MADV_HUGEPAGE);
}

void *mapBlock(std::size_t capacity)
{
    const std::size_t length = lengthOf(capacity);
    void *block = length >= hugePage ? mapAligned(length, PROT_READ | PROT_WRITE) : nullptr;
    // Where there is no room for the huge page more, a block anywhere still serves.
    if (!block)
        block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw EOutOfMemory();
    adviseWhole(block, length);
    return block;
}

// Moves a block's pages to a new, aligned place of `length` bytes: the page tables move, the
// bytes are not copied, and huge pages stay whole. Null when there is no such place.
void *remapAligned(void *block, std::size_t oldLength, std::size_t length)
{
    char *to = mapAligned(length, PROT_NONE);
    if (!to)
        return nullptr;
    void *moved = ::mremap(block, oldLength, length, MREMAP_MAYMOVE | MREMAP_FIXED, to);
    if (moved == MAP_FAILED) {
        ::munmap(to, length);
        return nullptr;
    }
    return moved;
}

void *remapBlock(void *block, std::size_t capacity, std::size_t newCapacity)
{
    const std::size_t oldLength = lengthOf(capacity);
    const std::size_t length = lengthOf(newCapacity);
    if (length == oldLength)
        return block;
    // Growing where the block stands keeps it aligned when it was; shrinking always does.
    const bool keepsAlignment = length < hugePage || aligned(block);
    if (length < oldLength || keepsAlignment) {
        void *grown = ::mremap(block, oldLength, length, 0);
        if (grown != MAP_FAILED) {
            adviseWhole(grown, length);
            return grown;
        }
    }
    void *moved = length >= hugePage ? remapAligned(block, oldLength, length) : nullptr;
    if (!moved) {
        moved = ::mremap(block, oldLength, length, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            throw EOutOfMemory();
    }
    adviseWhole(moved, length);
    return moved;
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
    if (block && mapped(capacity) && mapped(newCapacity))
        return remapBlock(block, capacity, newCapacity);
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
    const std::size_t page = pageSize();
    const std::size_t from = (used + page - 1) / page * page;
    const std::size_t end = lengthOf(capacity);
    if (from < end)
        ::madvise(static_cast<char *>(block) + from, end - from, MADV_DONTNEED);
}

void TouchPages(char *from, std::size_t bytes) noexcept
{
    const std::size_t page = pageSize();
    // Volatile: the stores must be made, though the bytes are overwritten next.
    volatile char *const bytesAt = from;
    const std::size_t head = reinterpret_cast<std::uintptr_t>(from) % page;
    for (std::size_t at = 0; at < bytes; at += at == 0 && head ? page - head : page)
        bytesAt[at] = 0;
}

void FreeBlock(void *block, std::size_t capacity)
{
    if (!block)
        return;
    if (mapped(capacity))
        ::munmap(block, lengthOf(capacity));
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
