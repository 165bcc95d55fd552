#pragma once

#include "core/lines/LineRecord.h"

#include <cstddef>
#include <cstdint>

namespace iniview {

// How a LineTable stores a line's record: eight bytes, in one of two forms. A line as read
// keeps its blanks at both ends (up to `maxLead` and `maxTrail`); a line put after tabs keeps
// its indent (no blanks at its ends then). Either way the offset and a length below
// `sideLength` fit beside them. A record that fits neither form is kept apart, in the table's
// side records, and this one holds where: long lines, lines with many blanks at an end, and
// those with both an indent and blanks are rare, so most lines cost eight bytes, not twelve.
class PackedRecord
{
public:
    static constexpr unsigned maxLead = 31;
    static constexpr unsigned maxTrail = 7;
    // A length from which the record is kept apart.
    static constexpr std::uint64_t sideLength = (std::uint64_t(1) << 14) - 1;

    PackedRecord() = default;

    // Whether `line` fits in eight bytes.
    static bool Fits(const LineRecord &line)
    {
        return line.Length() < sideLength
            && (line.Indent() == 0 ? line.Lead() <= maxLead && line.Trail() <= maxTrail
                                   : (line.Lead() | line.Trail()) == 0);
    }
    // `line`, which must fit.
    static PackedRecord Of(const LineRecord &line)
    {
        if (line.Indent() != 0)
            return PackedRecord(line.Offset() | line.Length() << 40 | bracketed(line.Bracketed())
                | indentForm | std::uint64_t(line.Indent()) << 56);
        return Counted(line.Offset(), line.Length(), line.Lead(), line.Trail(), line.Bracketed());
    }
    // LineRecord::Counted's record, packed where `length` is below `sideLength`, `lead` at most
    // `maxLead` and `trail` at most `maxTrail`.
    static PackedRecord Counted(
        std::uint64_t at, std::uint64_t length, unsigned lead, unsigned trail, bool bracketed)
    {
        return PackedRecord(at | length << 40 | PackedRecord::bracketed(bracketed)
            | std::uint64_t(lead | trail << 5) << 56);
    }
    // The record kept apart as side record `index`.
    static PackedRecord Side(std::uint64_t index) { return PackedRecord(index | sideLength << 40); }

    bool IsSide() const { return (~bits_ & sideLength << 40) == 0; }
    // The index of the side record, for a record kept apart.
    std::uint64_t SideIndex() const { return bits_ & offsetMask; }
    // The record itself, for one not kept apart.
    LineRecord Unpacked() const
    {
        return LineRecord(Offset(), Length(), Indent(), Lead(), Trail(), Bracketed());
    }
    // This record, which is not kept apart, as LineRecord::Trimmed would make it: fits always.
    PackedRecord Trimmed(unsigned tabs) const
    {
        const unsigned lead = Lead();
        return PackedRecord(((Offset() + lead) | (Length() - lead - Trail()) << 40)
            | (bits_ & bracketedBit) | indentForm | std::uint64_t(tabs) << 56);
    }

    // For a record not kept apart, what LineRecord tells of it.
    std::uint64_t Offset() const { return bits_ & offsetMask; }
    std::uint64_t Length() const { return (bits_ >> 40) & sideLength; }
    bool Bracketed() const { return bits_ & bracketedBit; }
    // Without a branch on the form, where records of both forms may follow one another.
    unsigned Lead() const { return ends() & maxLead; }
    unsigned Trail() const { return ends() >> 5; }
    unsigned Indent() const
    {
        return static_cast<unsigned>(bits_ >> 56) & (0u - unsigned((bits_ >> 55) & 1));
    }
    // Indent() + Lead(), the blanks in front of the line's text.
    unsigned LeadingBlanks() const
    {
        const auto top = static_cast<unsigned>(bits_ >> 56);
        return bits_ & indentForm ? top : top & maxLead;
    }

private:
    static constexpr std::uint64_t offsetMask = LineRecord::maxOffset;
    static constexpr std::uint64_t bracketedBit = std::uint64_t(1) << 54;
    static constexpr std::uint64_t indentForm = std::uint64_t(1) << 55;

    explicit PackedRecord(std::uint64_t bits)
        : bits_(bits)
    { }
    static std::uint64_t bracketed(bool bracketed) { return bracketed ? bracketedBit : 0; }
    // The lead and trail of the form that has them, none in the indent form.
    unsigned ends() const
    {
        return static_cast<unsigned>(bits_ >> 56) & (unsigned((bits_ >> 55) & 1) - 1u);
    }

    // The offset (40 bits) or side index, the length (14), Bracketed, the form, and then the
    // lead (5) and trail (3), or the indent (7).
    std::uint64_t bits_;
};
static_assert(sizeof(PackedRecord) == 8);
static_assert(LineRecord::maxIndent < 128);

} // namespace iniview
