/*
 * Manages one raw memory block whose first size_ bytes are in use and whose full extent is
 * capacity_. Reserve, Resize, Append and the copy constructor all grow it through reallocate, the
 * one place that calls ResizeBlock. Moves hand the block over and leave the source empty, so two
 * buffers never free the same block.
 */
#include "core/lines/TextBuffer.h"

#include "core/failures/EOutOfMemory.h"
#include "core/lines/MemoryBlock.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace iniview {

TextBuffer::~TextBuffer()
{
    FreeBlock(data_, capacity_);
}

TextBuffer::TextBuffer(TextBuffer &&other) noexcept
    : data_(std::exchange(other.data_, nullptr))
    , size_(std::exchange(other.size_, 0))
    , capacity_(std::exchange(other.capacity_, 0))
{ }

TextBuffer &TextBuffer::operator=(TextBuffer &&other) noexcept
{
    // Without this check a self-move would free the block and then keep pointing at it.
    if (this != &other) {
        FreeBlock(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

TextBuffer::TextBuffer(const TextBuffer &other)
{
    reallocate(other.size_);
    if (other.size_)
        std::memcpy(data_, other.data_, other.size_);
    size_ = other.size_;
}

void TextBuffer::reallocate(std::size_t capacity)
{
    // Only bytes in use are kept. If ResizeBlock throws, no member has changed yet.
    data_ = static_cast<char *>(ResizeBlock(data_, capacity_, capacity, std::min(size_, capacity)));
    capacity_ = capacity;
}

void TextBuffer::Reserve(std::size_t capacity)
{
    if (capacity > capacity_)
        reallocate(capacity);
}

bool TextBuffer::TryReserve(std::size_t capacity)
{
    try {
        Reserve(capacity);
        return true;
    } catch (const EOutOfMemory &) {
        return false;
    }
}

void TextBuffer::Resize(std::size_t size)
{
    Reserve(size);
    size_ = size;
}

std::size_t TextBuffer::Append(std::string_view bytes)
{
    const std::size_t offset = size_;
    if (bytes.empty())
        return offset;
    // Compared by subtraction, as the sum itself could wrap.
    if (bytes.size() > std::numeric_limits<std::size_t>::max() - size_)
        throw EOutOfMemory();
    // Remember where an aliasing source sits: growing may move the block.
    const bool inside = data_ && bytes.data() >= data_ && bytes.data() < data_ + size_;
    const std::size_t from = inside ? static_cast<std::size_t>(bytes.data() - data_) : 0;
    if (size_ + bytes.size() > capacity_)
        reallocate(GrownCapacity(capacity_, size_ + bytes.size(), 64));
    // With 10 bytes in use, appending 3 that start at offset 4 copies from data_ + 4 to data_ + 10
    // and returns 10, even if the block moved.
    std::memmove(data_ + size_, inside ? data_ + from : bytes.data(), bytes.size());
    size_ += bytes.size();
    return offset;
}

} // namespace iniview
