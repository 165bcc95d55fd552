#include "core/lines/LineTable.h"

#include "core/failures/EOutOfMemory.h"
#include "core/lines/MemoryBlock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace iniview {

LineTable::~LineTable()
{
    FreeBlock(data_, capacity_ * sizeof(PackedRecord));
}

LineTable::LineTable(const LineTable &other)
{
    if (other.size_ == 0)
        return;
    reallocate(other.size_);
    side_ = other.side_;
    std::memcpy(data_, other.data_ + other.front_, other.size_ * sizeof(PackedRecord));
    size_ = other.size_;
}

LineTable::LineTable(LineTable &&other) noexcept
    : data_(std::exchange(other.data_, nullptr))
    , front_(std::exchange(other.front_, 0))
    , size_(std::exchange(other.size_, 0))
    , capacity_(std::exchange(other.capacity_, 0))
    , side_(std::move(other.side_))
{ }

LineTable &LineTable::operator=(LineTable &&other) noexcept
{
    if (this != &other) {
        FreeBlock(data_, capacity_ * sizeof(PackedRecord));
        data_ = std::exchange(other.data_, nullptr);
        front_ = std::exchange(other.front_, 0);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        side_ = std::move(other.side_);
        other.side_.clear();
    }
    return *this;
}

void LineTable::reallocate(std::size_t capacity)
{
    if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(PackedRecord))
        throw EOutOfMemory();
    data_ = static_cast<PackedRecord *>(ResizeBlock(data_, capacity_ * sizeof(PackedRecord),
        capacity * sizeof(PackedRecord), (front_ + size_) * sizeof(PackedRecord)));
    capacity_ = capacity;
}

PackedRecord LineTable::addSide(const LineRecord &record)
{
    try {
        side_.push_back(record);
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory();
    }
    return PackedRecord::Side(side_.size() - 1);
}

void LineTable::Reset(std::size_t count, std::size_t front)
{
    size_ = 0;
    front_ = 0;
    side_.clear();
    if (front + count > capacity_) {
        // Nothing to keep: a fresh block, not a copy of the old one.
        FreeBlock(std::exchange(data_, nullptr), capacity_ * sizeof(PackedRecord));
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

std::size_t LineTable::AddSides(const LineTable &other)
{
    const std::size_t sides = side_.size();
    try {
        side_.insert(side_.end(), other.side_.begin(), other.side_.end());
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory();
    }
    return sides;
}

void LineTable::Write(std::size_t at, const LineTable &other, std::size_t sides)
{
    PackedRecord *const to = data_ + front_ + at;
    const PackedRecord *const from = other.data_ + other.front_;
    if (other.side_.empty()) {
        if (other.size_)
            std::memcpy(to, from, other.size_ * sizeof(PackedRecord));
        return;
    }
    for (std::size_t index = 0; index < other.size_; ++index)
        to[index] = from[index].IsSide() ? PackedRecord::Side(from[index].SideIndex() + sides)
                                         : from[index];
}

void LineTable::Truncate(std::size_t count)
{
    if (count >= size_)
        return;
    size_ = count;
    if (count == 0)
        side_.clear();
    // The records dropped after a conversion are a tenth of a large table's pages: the peak
    // that comes with the outline's nodes need not hold them.
    ReleaseTail(data_, capacity_ * sizeof(PackedRecord), (front_ + size_) * sizeof(PackedRecord));
}

void LineTable::Move(std::size_t to, std::size_t from, std::size_t count)
{
    if (count && to != from)
        std::memmove(data_ + front_ + to, data_ + front_ + from, count * sizeof(PackedRecord));
}

void LineTable::Insert(std::size_t index, const LineRecord &record)
{
    const PackedRecord stored = Pack(record);
    if (index == 0 && front_ > 0) {
        data_[--front_] = stored;
        ++size_;
        return;
    }
    if (front_ + size_ == capacity_)
        grow(size_ + 1);
    PackedRecord *at = data_ + front_ + index;
    std::memmove(at + 1, at, (size_ - index) * sizeof(PackedRecord));
    *at = stored;
    ++size_;
}

void LineTable::Erase(std::size_t index)
{
    if (index == 0) {
        ++front_;
        --size_;
        return;
    }
    PackedRecord *at = data_ + front_ + index;
    std::memmove(at, at + 1, (size_ - index - 1) * sizeof(PackedRecord));
    --size_;
}

} // namespace iniview
