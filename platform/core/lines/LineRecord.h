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
// The whole record, as a table gives it; a table stores most records in eight bytes
// (PackedRecord), every one of them a share of the memory a large file costs beyond its text.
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
    friend class PackedRecord;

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

} // namespace iniview
