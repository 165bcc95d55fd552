#include "core/lines/LineTable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace iniview;

namespace {

void expectSame(const LineRecord &got, const LineRecord &expected)
{
    EXPECT_EQ(got.Offset(), expected.Offset());
    EXPECT_EQ(got.Length(), expected.Length());
    EXPECT_EQ(got.Indent(), expected.Indent());
    EXPECT_EQ(got.Lead(), expected.Lead());
    EXPECT_EQ(got.Trail(), expected.Trail());
    EXPECT_EQ(got.Bracketed(), expected.Bracketed());
}

struct Case
{
    const char *name;
    LineRecord record;
    bool packed;
    // What a table gives back: the record itself, but for counts of blanks to be counted again.
    LineRecord given;
};

// Records on both sides of each limit of the eight-byte form.
std::vector<Case> limits()
{
    const std::uint64_t side = PackedRecord::sideLength;
    const std::string longest(side - 1, 'x');
    constexpr unsigned lead = PackedRecord::maxLead;
    constexpr unsigned trail = PackedRecord::maxTrail;
    constexpr unsigned count = LineRecord::maxBlanks;
    auto same = [](const char *name, LineRecord record, bool packed) {
        return Case { name, record, packed, record };
    };
    return {
        same("empty", LineRecord::Of(0, "", 0), true),
        same("plain", LineRecord::Of(17, "k=v", 0), true),
        same("bracketed", LineRecord::Counted(5, 9, 2, 1, true), true),
        same("longest packed", LineRecord::Counted(3, side - 1, 0, 0, false), true),
        same("long", LineRecord::Counted(3, side, 0, 0, false), false),
        same("very long", LineRecord::Counted(3, std::uint64_t(3) << 30, 4, 2, true), false),
        same("most blanks in front kept", LineRecord::Counted(8, 100, lead - 1, 0, true), true),
        { "blanks in front to count", LineRecord::Counted(8, 100, lead, 0, true), true,
            LineRecord::Counted(8, 100, count, 0, true) },
        { "more blanks in front", LineRecord::Counted(8, 90, lead + 7, 1, false), true,
            LineRecord::Counted(8, 90, count, 1, false) },
        same("most blanks behind kept", LineRecord::Counted(8, 40, 3, trail - 1, false), true),
        { "blanks behind to count", LineRecord::Counted(8, 40, 3, trail, false), true,
            LineRecord::Counted(8, 40, 3, count, false) },
        { "blanks at both ends to count", LineRecord::Counted(8, 600, count, 40, false), true,
            LineRecord::Counted(8, 600, count, count, false) },
        same("long with blanks", LineRecord::Counted(8, side + 600, 300, 40, false), false),
        same("indented", LineRecord::Of(9, "[s]", 1), true),
        same("most packed indent", LineRecord::Of(9, longest, PackedRecord::maxIndent), true),
        same("more indent", LineRecord::Of(9, "k", PackedRecord::maxIndent + 1), false),
        same("deepest indent", LineRecord::Of(9, longest, LineRecord::maxIndent), false),
        same("indent and blanks", LineRecord::Of(9, " v", 2), false),
        same("last offset", LineRecord::Counted(LineRecord::maxOffset, 2, 0, 1, false), true),
        same("trimmed", LineRecord::Counted(100, 50, 7, 3, true).Trimmed(2), true),
    };
}

} // namespace

// Whatever a record holds, the table gives it back as it was put, packed or kept apart (but
// for counts of blanks to be counted again), after every way a record gets into a table,
// moves inside it or goes to another.
TEST(LineTable, GivesBackEveryRecordAsItWasPut)
{
    const std::vector<Case> cases = limits();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PackedRecord::Fits(c.record), c.packed);
        expectSame(PackedRecord::Stored(c.record), c.given);
        LineTable table;
        table.Reset(0, 1);
        const LineRecord plain = LineRecord::Of(1, "a", 0);
        table.PushBack(plain);
        table.PushBack(c.record);
        table.Insert(0, c.record); // into the spare slot in front
        table.Insert(2, c.record); // between
        ASSERT_EQ(table.Size(), 4u);
        for (const std::size_t i : { 0, 2, 3 })
            expectSame(table[i], c.given);
        expectSame(table[1], plain);
        table.Swap(0, 1);
        expectSame(table[0], plain);
        expectSame(table[1], c.given);
        // Set over a packed record and over one kept apart, both ways.
        table.Set(0, c.record);
        table.Set(3, plain);
        table.Set(3, c.record);
        for (const std::size_t i : { 0, 1, 2, 3 })
            expectSame(table[i], c.given);
        table.Erase(1);
        const LineTable copy(table);
        LineTable joined;
        joined.PushBack(LineRecord::Counted(0, PackedRecord::sideLength + 9, 0, 0, false));
        joined.Extend(copy.Size());
        joined.Write(1, copy, joined.AddSides(copy));
        for (std::size_t i = 0; i < 3; ++i) {
            expectSame(copy[i], c.given);
            expectSame(joined[i + 1], c.given);
        }
        expectSame(joined[0], LineRecord::Counted(0, PackedRecord::sideLength + 9, 0, 0, false));
        table.Truncate(0);
        table.PushBack(plain);
        expectSame(table[0], plain);
    }
}

// A line trimmed where it is stored is the record LineRecord::Trimmed makes, and a record put in
// place of one kept apart takes over its side record, so no other record changes.
TEST(LineTable, TrimsAndReplacesRecordsInPlace)
{
    for (const Case &c : limits()) {
        if (!c.packed || !c.given.EndsKnown() || c.record.Indent() != 0)
            continue;
        SCOPED_TRACE(c.name);
        for (const unsigned tabs : { 0u, 1u, PackedRecord::maxIndent }) {
            const PackedRecord trimmed = PackedRecord::Of(c.record).Trimmed(tabs);
            ASSERT_FALSE(trimmed.IsSide());
            expectSame(trimmed.Unpacked(), c.record.Trimmed(tabs));
        }
    }
    LineTable table;
    const LineRecord first = LineRecord::Counted(0, 20000, 0, 0, false);
    const LineRecord second = LineRecord::Counted(30000, 40000, 50, 0, false);
    table.PushBack(first);
    table.PushBack(second);
    const LineRecord replaced = LineRecord::Of(10, std::string(30000, 'y'), 3);
    table.Stored()[0] = table.Repack(table.Stored()[0], replaced);
    expectSame(table[0], replaced);
    expectSame(table[1], second);
    const LineRecord small = LineRecord::Of(10, "y", 3);
    table.Stored()[1] = table.Repack(table.Stored()[1], small);
    expectSame(table[0], replaced);
    expectSame(table[1], small);
}
