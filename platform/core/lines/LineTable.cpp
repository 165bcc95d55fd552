#include "core/lines/LineTable.h"

#include "core/failures/EOutOfMemory.h"
#include "core/lines/MemoryBlock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace iniview {

unsigned LineRecord::endsOf(std::string_view bytes)
{
    const std::size_t size = bytes.size();
    std::size_t lead = 0;
    while (lead < size && lead < maxBlanks && isBlank(bytes[lead]))
        ++lead;
    std::size_t trail = 0;
    while (trail < size - lead && trail < maxBlanks && isBlank(bytes[size - 1 - trail]))
        ++trail;
    const bool bracketed
        = size > lead + trail && bytes[lead] == '[' && bytes[size - 1 - trail] == ']';
    return static_cast<unsigned>(lead | trail << 8) | unsigned(bracketed) << 16;
}

LineTable::~LineTable()
{
    FreeBlock(data_, capacity_ * sizeof(LineRecord));
}

LineTable::LineTable(const LineTable &other)
{
    if (other.size_ == 0)
        return;
    reallocate(other.size_);
    std::memcpy(data_, other.data_ + other.front_, other.size_ * sizeof(LineRecord));
    size_ = other.size_;
}

LineTable::LineTable(LineTable &&other) noexcept
    : data_(std::exchange(other.data_, nullptr))
    , front_(std::exchange(other.front_, 0))
    , size_(std::exchange(other.size_, 0))
    , capacity_(std::exchange(other.capacity_, 0))
{ }

LineTable &LineTable::operator=(LineTable &&other) noexcept
{
    if (this != &other) {
        FreeBlock(data_, capacity_ * sizeof(LineRecord));
        data_ = std::exchange(other.data_, nullptr);
        front_ = std::exchange(other.front_, 0);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void LineTable::reallocate(std::size_t capacity)
{
    if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(LineRecord))
        throw EOutOfMemory();
    data_ = static_cast<LineRecord *>(ResizeBlock(data_, capacity_ * sizeof(LineRecord),
        capacity * sizeof(LineRecord), (front_ + size_) * sizeof(LineRecord)));
    capacity_ = capacity;
}

void LineTable::Reset(std::size_t count, std::size_t front)
{
    size_ = 0;
    front_ = 0;
    if (front + count > capacity_) {
        // Nothing to keep: a fresh block, not a copy of the old one.
        FreeBlock(std::exchange(data_, nullptr), capacity_ * sizeof(LineRecord));
        capacity_ = 0;
        reallocate(front + count);
    }
    front_ = front;
}

void LineTable::Reserve(std::size_t count)
{
    if (count > capacity_ - front_)
        reallocate(front_ + count);
}

void LineTable::grow(std::size_t count)
{
    reallocate(GrownCapacity(capacity_, front_ + count, 16));
}

void LineTable::Write(std::size_t at, const LineTable &other)
{
    if (other.size_)
        std::memcpy(
            data_ + front_ + at, other.data_ + other.front_, other.size_ * sizeof(LineRecord));
}

void LineTable::Truncate(std::size_t count)
{
    if (count >= size_)
        return;
    size_ = count;
    // The records dropped after a conversion are a tenth of a large table's pages: the peak
    // that comes with the outline's nodes need not hold them.
    ReleaseTail(data_, capacity_ * sizeof(LineRecord), (front_ + size_) * sizeof(LineRecord));
}

void LineTable::Move(std::size_t to, std::size_t from, std::size_t count)
{
    if (count && to != from)
        std::memmove(data_ + front_ + to, data_ + front_ + from, count * sizeof(LineRecord));
}

void LineTable::Insert(std::size_t index, const LineRecord &record)
{
    if (index == 0 && front_ > 0) {
        data_[--front_] = record;
        ++size_;
        return;
    }
    if (front_ + size_ == capacity_)
        grow(size_ + 1);
    LineRecord *at = data_ + front_ + index;
    std::memmove(at + 1, at, (size_ - index) * sizeof(LineRecord));
    *at = record;
    ++size_;
}

void LineTable::Erase(std::size_t index)
{
    if (index == 0) {
        ++front_;
        --size_;
        return;
    }
    LineRecord *at = data_ + front_ + index;
    std::memmove(at, at + 1, (size_ - index - 1) * sizeof(LineRecord));
    --size_;
}

} // namespace iniview
