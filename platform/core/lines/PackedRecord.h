#pragma once

#include "core/lines/LineRecord.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace iniview {

// How a LineTable stores a line's record: eight bytes, in one of two forms. A line as read
// keeps the counts of its blanks at both ends, up to `maxLead` and `maxTrail`, which stand
// for "that many or more: count them" as LineRecord::maxBlanks does; a line put after tabs
// keeps its indent (up to `maxIndent`) in place of the trailing count, and has no blanks at
// its ends. Either way the offset and a length below `sideLength` fit beside them. A record
// that fits neither form is kept apart, in the table's side records, and this one holds
// where: lines of 4 KiB or more (at most one for each 4 KiB of text), and lines put after
// more tabs or with both an indent and blanks at an end (which no conversion makes). So every
// other line costs eight bytes, not twelve, whatever its blanks.
//
// The lead sits in the same bits in both forms, and a record kept apart has the lead that
// means "count them": a search reads where millions of texts start with two operations and
// one test.
class PackedRecord
{
public:
    static constexpr unsigned maxLead = 63;
    static constexpr unsigned maxTrail = 15;
    static constexpr unsigned maxIndent = 15;
    // A length from which the record is kept apart.
    static constexpr std::uint64_t sideLength = (std::uint64_t(1) << 12) - 1;

    PackedRecord() = default;

    // Whether `line` fits in eight bytes.
    static bool Fits(const LineRecord &line)
    {
        return line.Length() < sideLength
            && (line.Indent() == 0
                || (line.Indent() <= maxIndent && (line.Lead() | line.Trail()) == 0));
    }
    // `line`, which must fit.
    static PackedRecord Of(const LineRecord &line)
    {
        if (line.Indent() != 0)
            return PackedRecord(line.Offset() | line.Length() << 40 | bracketed(line.Bracketed())
                | indentForm | std::uint64_t(line.Indent()) << trailAt);
        return Counted(line.Offset(), line.Length(), line.Lead(), line.Trail(), line.Bracketed());
    }
    // LineRecord::Counted's record, `length` being below `sideLength`.
    static PackedRecord Counted(
        std::uint64_t at, std::uint64_t length, unsigned lead, unsigned trail, bool bracketed)
    {
        return PackedRecord(at | length << 40 | PackedRecord::bracketed(bracketed)
            | std::uint64_t(std::min(lead, maxLead)) << leadAt
            | std::uint64_t(std::min(trail, maxTrail)) << trailAt);
    }
    // The record kept apart as side record `index`.
    static PackedRecord Side(std::uint64_t index)
    {
        return PackedRecord(index | sideLength << 40 | std::uint64_t(maxLead) << leadAt);
    }
    // What a table gives back for `line`: `line`, with counts of blanks from `maxLead` and
    // `maxTrail` on given as LineRecord::maxBlanks.
    static LineRecord Stored(const LineRecord &line)
    {
        return Fits(line) ? Of(line).Unpacked() : line;
    }

    bool IsSide() const { return (~bits_ & sideLength << 40) == 0; }
    // The index of the side record, for a record kept apart.
    std::uint64_t SideIndex() const { return bits_ & offsetMask; }
    // The record itself, for one not kept apart.
    LineRecord Unpacked() const
    {
        // A count at its most stands for the most a LineRecord counts.
        const unsigned lead = Lead() + (Lead() == maxLead) * (LineRecord::maxBlanks - maxLead);
        const unsigned trail = Trail() + (Trail() == maxTrail) * (LineRecord::maxBlanks - maxTrail);
        return LineRecord(Offset(), Length(), Indent(), lead, trail, Bracketed());
    }
    // This record, which is not kept apart and whose ends are known, as LineRecord::Trimmed
    // would make it, `tabs` being at most `maxIndent`.
    PackedRecord Trimmed(unsigned tabs) const
    {
        const unsigned lead = Lead();
        return PackedRecord(((Offset() + lead) | (Length() - lead - Trail()) << 40)
            | (bits_ & bracketedBit) | indentForm | std::uint64_t(tabs) << trailAt);
    }

    // For a record not kept apart, what LineRecord tells of it, the counts of blanks as they
    // are stored.
    std::uint64_t Offset() const { return bits_ & offsetMask; }
    std::uint64_t Length() const { return (bits_ >> 40) & sideLength; }
    bool Bracketed() const { return bits_ & bracketedBit; }
    unsigned Lead() const { return static_cast<unsigned>(bits_ >> leadAt) & maxLead; }
    // Without a branch on the form, where records of both forms may follow one another.
    unsigned Trail() const { return static_cast<unsigned>(bits_ >> trailAt) & (form() - 1u); }
    unsigned Indent() const { return static_cast<unsigned>(bits_ >> trailAt) & (0u - form()); }
    // Whether Lead() tells the whole truth: false for a record kept apart.
    bool LeadKnown() const { return Lead() != maxLead; }
    // Whether Lead(), Trail() and Bracketed() tell the whole truth, as they do unless a count
    // is at its most: false for a record kept apart.
    bool EndsKnown() const { return LeadKnown() && Trail() != maxTrail; }
    // Indent() + Lead(), the blanks in front of the line's text, where LeadKnown().
    unsigned LeadingBlanks() const { return Indent() + Lead(); }

private:
    static constexpr unsigned formAt = 53;
    static constexpr unsigned leadAt = 54;
    static constexpr unsigned trailAt = 60;
    static constexpr std::uint64_t offsetMask = LineRecord::maxOffset;
    static constexpr std::uint64_t bracketedBit = std::uint64_t(1) << 52;
    static constexpr std::uint64_t indentForm = std::uint64_t(1) << formAt;

    explicit PackedRecord(std::uint64_t bits)
        : bits_(bits)
    { }
    static std::uint64_t bracketed(bool bracketed) { return bracketed ? bracketedBit : 0; }
    // 1 in the indent form, 0 in the other.
    unsigned form() const { return static_cast<unsigned>(bits_ >> formAt) & 1u; }

    // The offset (40 bits) or side index, the length (12), Bracketed, the form, the lead (6),
    // and the trail or the indent (4).
    std::uint64_t bits_;
};
static_assert(sizeof(PackedRecord) == 8);

} // namespace iniview
