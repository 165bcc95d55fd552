#pragma once

#include "core/lines/LineRecord.h"
#include "core/lines/PackedRecord.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace iniview {

// The records of a list's lines, in list order: one block of eight-byte records
// (PackedRecord, in a MemoryBlock), so a list of millions of lines costs no heap object per
// line and a large block is remapped rather than copied; the few records that do not fit in
// eight bytes are kept apart, in side records, each named by one stored record. Records freed
// at the front are kept as spare slots, so inserting before the first record again costs
// nothing. Every allocation failure raises EOutOfMemory; on failure the table is unchanged.
class LineTable
{
public:
    LineTable() = default;
    ~LineTable();
    LineTable(const LineTable &other);
    LineTable &operator=(const LineTable &) = delete;
    LineTable(LineTable &&other) noexcept;
    LineTable &operator=(LineTable &&other) noexcept;

    std::size_t Size() const { return size_; }
    LineRecord operator[](std::size_t index) const { return Unpack(data_[front_ + index]); }
    // Record `index` becomes `record`.
    void Set(std::size_t index, const LineRecord &record)
    {
        PackedRecord &stored = data_[front_ + index];
        stored = Repack(stored, record);
    }
    void Swap(std::size_t first, std::size_t second)
    {
        std::swap(data_[front_ + first], data_[front_ + second]);
    }

    // The stored records, for a pass over many: records [0, Size()).
    PackedRecord *Stored() { return data_ + front_; }
    const PackedRecord *Stored() const { return data_ + front_; }
    // The record that `stored`, one of this table's, stands for.
    LineRecord Unpack(PackedRecord stored) const
    {
        if (stored.IsSide()) [[unlikely]]
            return side_[stored.SideIndex()];
        return stored.Unpacked();
    }
    // How this table stores `record`: packed where it fits, else as a new side record.
    PackedRecord Pack(const LineRecord &record)
    {
        return PackedRecord::Fits(record) ? PackedRecord::Of(record) : addSide(record);
    }
    // How this table stores `record` in place of `stored`, one of its records that no other
    // stored record repeats: as Pack does, but in the side record of `stored`, where it has
    // one. Where `stored` has one or `record` fits, it changes only that side record, so
    // several threads may replace different records at once.
    PackedRecord Repack(PackedRecord stored, const LineRecord &record)
    {
        if (PackedRecord::Fits(record))
            return PackedRecord::Of(record);
        if (!stored.IsSide())
            return addSide(record);
        side_[stored.SideIndex()] = record;
        return stored;
    }

    // Removes every record and makes room for `count` records after `front` spare slots.
    void Reset(std::size_t count, std::size_t front);
    // Makes room for `count` records in all; the records and spare slots there stay.
    void Reserve(std::size_t count);
    // How many records fit without growing.
    std::size_t Capacity() const { return capacity_ - front_; }
    // By value, as a record is passed in registers: one built in memory field by field and
    // read back whole would stall every copy.
    void PushBack(LineRecord record)
    {
        const PackedRecord stored = Pack(record);
        if (front_ + size_ == capacity_)
            grow(size_ + 1);
        data_[front_ + size_++] = stored;
    }
    // Makes room for `count` more records at the end, growing as PushBack does, and returns
    // where they go, to be written with Pack; Extend then adds those written.
    PackedRecord *Room(std::size_t count)
    {
        if (front_ + size_ + count > capacity_)
            grow(size_ + count);
        return data_ + front_ + size_;
    }
    // Adds `count` records at the end, unwritten: each must be written before it is read.
    void Extend(std::size_t count)
    {
        if (front_ + size_ + count > capacity_)
            grow(size_ + count);
        size_ += count;
    }
    // Takes copies of the side records of `other`, for a Write of its records, and returns
    // what Write must add to their indices.
    std::size_t AddSides(const LineTable &other);
    // Writes the records of `other` over records [at, at + other.Size()), which must exist;
    // `sides` is what AddSides returned for it, unless `other` has no side records. Changes
    // no side record, so several threads may write different records at once.
    void Write(std::size_t at, const LineTable &other, std::size_t sides = 0);
    // Moves records [from, from + count) to [to, to + count), all of which exist.
    void Move(std::size_t to, std::size_t from, std::size_t count);
    // Inserts `record` before record `index` (at most Size()).
    void Insert(std::size_t index, const LineRecord &record);
    // Removes record `index`; later records move down by one.
    void Erase(std::size_t index);
    // Keeps the first `count` records (at most Size()) and gives the memory of the whole pages
    // after them back to the system; never fails.
    void Truncate(std::size_t count);

private:
    PackedRecord addSide(const LineRecord &record);
    void grow(std::size_t count);
    void reallocate(std::size_t capacity);

    PackedRecord *data_ = nullptr;
    std::size_t front_ = 0; // spare slots before the first record
    std::size_t size_ = 0;
    std::size_t capacity_ = 0; // slots, spare ones included
    // A record replaced or dropped leaves its side record behind, unused until the table is
    // emptied: such lines are few.
    std::vector<LineRecord> side_;
};

} // namespace iniview
