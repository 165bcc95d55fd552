#pragma once

#include <cstddef>

// Growable blocks of raw memory for the text buffer and the line tables. A large block is
// mapped from the system on its own, so growing it remaps its pages instead of copying them,
// freeing it gives them back at once, and it is backed by huge pages where the system offers
// them (far fewer page faults for a block filled once).

// Changes the capacity of `block` (null when `capacity` is 0) from `capacity` to
// `newCapacity` bytes, keeping its first `used` bytes (at most both capacities). Returns the
// block, which may have moved, or null for a capacity of 0. Raises EOutOfMemory when the
// memory is not there; `block` is then unchanged.
void *ResizeBlock(void *block, std::size_t capacity, std::size_t newCapacity, std::size_t used);
// Frees a block of `capacity` bytes; null does nothing.
void FreeBlock(void *block, std::size_t capacity);

// Asks the system to back the whole huge pages inside [data, data + size) with huge pages when
// they are first touched, for a large block from elsewhere that is about to be filled once
// and never grown in place. Only a hint; it changes no contents and never fails.
void AdviseHugePages(void *data, std::size_t size);
