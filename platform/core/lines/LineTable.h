#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace iniview {

// Where one line of a list sits in its text buffer, and what its ends hold: the line is
// Indent() tab characters, kept here rather than in the buffer, followed by the Length()
// bytes at Offset(). Lead() and Trail() count the blanks (spaces and tabs) at the start and
// the end of those bytes, and Bracketed() tells whether what lies between them begins with
// "[" and ends with "]", so a line can be trimmed and told a section header without reading
// its bytes, which are long out of the cache by then.
//
// Twelve bytes, every one of them a share of the memory a large file costs beyond its text;
// always written whole, so a fresh table is never read before it is written.
class LineRecord
{
public:
    // Lead() or Trail() when they may be larger: the bytes must then be counted, and
    // Bracketed() tells nothing.
    static constexpr unsigned maxBlanks = 255;
    static constexpr unsigned maxIndent = 127;
    static constexpr std::uint64_t maxLength = (std::uint64_t(1) << 32) - 1;
    static constexpr std::uint64_t maxOffset = (std::uint64_t(1) << 40) - 1;

    // The record of `bytes` at offset `at` (at most `maxOffset`), `bytes` being at most
    // `maxLength` long, after `tabs` tabs (at most `maxIndent`).
    static LineRecord Of(std::uint64_t at, std::string_view bytes, unsigned tabs)
    {
        const std::size_t size = bytes.size();
        // Most lines neither start nor end with a blank: two bytes tell all. Kept small, so it
        // is made in place wherever it is called; returned from a call, a record is written
        // field by field and read back whole, which stalls.
        if (size > 0 && !isBlank(bytes[0]) && !isBlank(bytes[size - 1]))
            return LineRecord(
                at, size, tabs, 0, 0, int(bytes[0] == '[') & int(bytes[size - 1] == ']'));
        const unsigned ends = endsOf(bytes);
        return LineRecord(at, size, tabs, ends & 255, (ends >> 8) & 255, ends >> 16);
    }
    // The record of `length` bytes at `at` that Of would make, their ends counted elsewhere:
    // `lead` and `trail` blanks, both below `maxBlanks`, and `bracketed` as Bracketed() tells.
    static LineRecord Counted(
        std::uint64_t at, std::uint64_t length, unsigned lead, unsigned trail, bool bracketed)
    {
        return LineRecord(at, length, 0, lead, trail, bracketed);
    }
    // This record with its bytes cut down to the part between Lead() and Trail(), after
    // `tabs` tabs (at most `maxIndent`). Both must be below `maxBlanks`.
    LineRecord Trimmed(unsigned tabs) const
    {
        return LineRecord(Offset() + Lead(), Length() - Lead() - Trail(), tabs, 0, 0, Bracketed());
    }

    std::uint64_t Offset() const { return low_ | std::uint64_t(ends_ & 255) << 32; }
    std::uint64_t Length() const { return length_; }
    unsigned Indent() const { return (ends_ >> 8) & maxIndent; }
    unsigned Lead() const { return (ends_ >> 16) & 255; }
    unsigned Trail() const { return ends_ >> 24; }
    bool Bracketed() const { return ends_ & bracketedBit; }
    // Whether Lead(), Trail() and Bracketed() tell the whole truth, as they do unless the line
    // starts or ends with `maxBlanks` blanks or more.
    bool EndsKnown() const { return Lead() < maxBlanks && Trail() < maxBlanks; }
    // The blanks at the start of `bytes`, this record's bytes: Lead(), counted again only when
    // that is `maxBlanks`.
    std::size_t BlanksAtStart(std::string_view bytes) const
    {
        if (Lead() < maxBlanks)
            return Lead();
        const std::size_t blanks = bytes.find_first_not_of(" \t");
        return blanks == std::string_view::npos ? bytes.size() : blanks;
    }
    // The blanks at the start of the whole line, its indent included, `text` being the buffer
    // its bytes are in; reads none of them unless there are `maxBlanks` or more.
    std::size_t LeadingBlanks(const char *text) const
    {
        if (Lead() < maxBlanks)
            return Indent() + Lead();
        return Indent() + BlanksAtStart({ text + Offset(), static_cast<std::size_t>(Length()) });
    }

private:
    static constexpr std::uint32_t bracketedBit = 1u << 15;

    LineRecord(std::uint64_t at, std::uint64_t length, unsigned tabs, unsigned lead, unsigned trail,
        bool bracketed)
        : low_(static_cast<std::uint32_t>(at))
        , ends_(static_cast<std::uint32_t>(at >> 32) | tabs << 8 | (bracketed ? bracketedBit : 0)
              | lead << 16 | trail << 24)
        , length_(static_cast<std::uint32_t>(length))
    { }
    static bool isBlank(char byte) { return (byte == ' ') | (byte == '\t'); }
    // Lead | Trail << 8 | Bracketed << 16 of `bytes`, counted.
    static unsigned endsOf(std::string_view bytes);

    std::uint32_t low_; // the offset's low 32 bits
    std::uint32_t ends_; // the offset's high 8 bits, Indent (7 bits), Bracketed, Lead, Trail
    std::uint32_t length_;
};
static_assert(sizeof(LineRecord) == 12);

// The records of a list's lines, in list order: one block of fixed-size records (a
// MemoryBlock), so a list of millions of lines costs no heap object per line and a large
// block is remapped rather than copied. Records freed at the front are kept as spare
// slots, so inserting before the first record again costs nothing. Every allocation failure
// raises EOutOfMemory; on failure the table is unchanged.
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
    LineRecord &operator[](std::size_t index) { return data_[front_ + index]; }
    const LineRecord &operator[](std::size_t index) const { return data_[front_ + index]; }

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
        if (front_ + size_ == capacity_)
            grow(size_ + 1);
        data_[front_ + size_++] = record;
    }
    // Makes room for `count` more records at the end, growing as PushBack does, and returns
    // where they go; Extend then adds those written.
    LineRecord *Room(std::size_t count)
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
    // Writes the records of `other` over records [at, at + other.Size()), which must exist.
    void Write(std::size_t at, const LineTable &other);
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
    void grow(std::size_t count);
    void reallocate(std::size_t capacity);

    LineRecord *data_ = nullptr;
    std::size_t front_ = 0; // spare slots before the first record
    std::size_t size_ = 0;
    std::size_t capacity_ = 0; // slots, spare ones included
};

} // namespace iniview
