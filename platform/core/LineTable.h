#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Where one line of a list sits in its text buffer, and what its ends hold: the line is
// Indent() tab characters, kept here rather than in the buffer, followed by the Length()
// bytes at Offset(). Lead() and Trail() count the blanks (spaces and tabs) at the start and
// the end of those bytes, and Front() and Back() are the first and last byte between them,
// so a line can be trimmed and its trimmed ends looked at without touching its bytes.
//
// Two words, each always written whole: a fresh table is never read before it is written.
class LineRecord
{
public:
    // Lead() or Trail() when they may be larger: the bytes must then be counted.
    static constexpr unsigned many = 255;
    static constexpr std::uint64_t longest = (std::uint64_t(1) << 40) - 1;
    static constexpr std::uint64_t farthest = (std::uint64_t(1) << 48) - 1;

    // The record of `bytes` at offset `at` (at most `farthest`), `bytes` being at most `longest`
    // long, after `tabs` tabs (at most 255).
    static LineRecord Of(std::uint64_t at, std::string_view bytes, unsigned tabs)
    {
        const std::size_t size = bytes.size();
        std::size_t lead = 0;
        while (lead < size && lead < many && isBlank(bytes[lead]))
            ++lead;
        std::size_t trail = 0;
        while (trail < size - lead && trail < many && isBlank(bytes[size - 1 - trail]))
            ++trail;
        const bool inner = lead + trail < size;
        const auto front = inner ? static_cast<unsigned char>(bytes[lead]) : 0u;
        const auto back = inner ? static_cast<unsigned char>(bytes[size - 1 - trail]) : 0u;
        return LineRecord(at | std::uint64_t(front) << 48 | std::uint64_t(back) << 56,
            size | std::uint64_t(tabs) << 40 | std::uint64_t(lead) << 48
                | std::uint64_t(trail) << 56);
    }
    // This record with its bytes cut down to the part between Lead() and Trail(), after
    // `tabs` tabs. Both must be below `many`.
    LineRecord Trimmed(unsigned tabs) const
    {
        const std::uint64_t length = Length() - Lead() - Trail();
        return LineRecord(
            (Offset() + Lead()) | (where_ & ~farthest), length | std::uint64_t(tabs) << 40);
    }

    std::uint64_t Offset() const { return where_ & farthest; }
    std::uint64_t Length() const { return what_ & longest; }
    unsigned Indent() const { return (what_ >> 40) & 255; }
    unsigned Lead() const { return (what_ >> 48) & 255; }
    unsigned Trail() const { return static_cast<unsigned>(what_ >> 56); }
    // The blanks at the start of `bytes`, this record's bytes: Lead(), counted again only when
    // that is `many`.
    std::size_t BlanksAtStart(std::string_view bytes) const
    {
        if (Lead() < many)
            return Lead();
        const std::size_t blanks = bytes.find_first_not_of(" \t");
        return blanks == std::string_view::npos ? bytes.size() : blanks;
    }
    // Meaningful only when Lead() + Trail() < Length() and both are below `many`.
    char Front() const { return static_cast<char>((where_ >> 48) & 255); }
    char Back() const { return static_cast<char>(where_ >> 56); }

private:
    LineRecord(std::uint64_t where, std::uint64_t what)
        : where_(where)
        , what_(what)
    { }
    static bool isBlank(char byte) { return byte == ' ' || byte == '\t'; }

    std::uint64_t where_;
    std::uint64_t what_;
};
static_assert(sizeof(LineRecord) == 16);

// The records of a list's lines, in list order: one block of fixed-size records on the C
// heap, grown with realloc, so a list of millions of lines costs no heap object per line and
// a large block is remapped rather than copied. Records freed at the front are kept as spare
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
    void PushBack(const LineRecord &record)
    {
        if (front_ + size_ == capacity_)
            grow(size_ + 1);
        data_[front_ + size_++] = record;
    }
    // Appends the records of `other`.
    void Append(const LineTable &other);
    // Inserts `record` before record `index` (at most Size()).
    void Insert(std::size_t index, const LineRecord &record);
    // Removes record `index`; later records move down by one.
    void Erase(std::size_t index);
    // Keeps the first `count` records (at most Size()); never fails.
    void Truncate(std::size_t count) { size_ = count < size_ ? count : size_; }

private:
    void grow(std::size_t count);
    void reallocate(std::size_t capacity);

    LineRecord *data_ = nullptr;
    std::size_t front_ = 0; // spare slots before the first record
    std::size_t size_ = 0;
    std::size_t capacity_ = 0; // slots, spare ones included
};
