#include "widgets/outline/RowGeometry.h"

#include "core/tree/OutlineTree.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using namespace iniview;

namespace {

// Rows 13 pixels high, row 4 at the top, scrolled 5 pixels to the right, signs drawn.
const RowGeometry scrolled(13, 4, 5, true);

TEST(RowGeometry, MapsRowsToHeightsAndBack)
{
    EXPECT_EQ(scrolled.RowTop(4), 0);
    EXPECT_EQ(scrolled.RowTop(6), 26);
    EXPECT_EQ(scrolled.RowTop(1), -39); // above the viewport
    const struct
    {
        int y;
        std::size_t row;
    } cases[] = {
        { 0, 4 },
        { 12, 4 },
        { 13, 5 },
        { 38, 6 },
        { 39, OutlineTree::noRow }, // row 7: there are only 7 rows
        { -1, OutlineTree::noRow },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(scrolled.RowAt(c.y, 7), c.row);
        if (c.row != OutlineTree::noRow) {
            EXPECT_LE(scrolled.RowTop(c.row), c.y);
            EXPECT_GT(scrolled.RowTop(c.row) + scrolled.RowHeight(), c.y);
        }
    }
}

TEST(RowGeometry, CountsTheRowsCrossingAnAreaAndThoseThatFitWholly)
{
    // A viewport 130 pixels high holds ten whole rows, and no part of an eleventh.
    EXPECT_EQ(scrolled.FirstRowFrom(0), 4u);
    EXPECT_EQ(scrolled.EndRowTo(129, 100), 14u);
    EXPECT_EQ(scrolled.FullRows(130), 10u);
    // One pixel more shows the top of the eleventh row, still not whole.
    EXPECT_EQ(scrolled.EndRowTo(130, 100), 15u);
    EXPECT_EQ(scrolled.FullRows(131), 10u);
    // Past the last row nothing more; an empty viewport shows no row yet pages by one.
    EXPECT_EQ(scrolled.EndRowTo(129, 6), 6u);
    EXPECT_EQ(scrolled.EndRowTo(-1, 100), 4u);
    EXPECT_EQ(scrolled.FullRows(0), 1u);
    EXPECT_EQ(scrolled.FirstRowFrom(-20), 4u);
}

TEST(RowGeometry, PlacesTextAndSignByLevelAndHorizontalOffset)
{
    EXPECT_EQ(scrolled.TextLeft(1), 8);
    EXPECT_EQ(scrolled.TextLeft(3), 34);
    EXPECT_EQ(scrolled.SignLeft(3), 21);
    const struct
    {
        const char *name;
        RowGeometry geometry;
        bool hasChildren;
        int x;
        bool hasSign;
        bool onSign;
    } cases[] = {
        { "the sign's first column", scrolled, true, 21, true, true },
        { "its last column", scrolled, true, 33, true, true },
        { "left of the sign", scrolled, true, 20, true, false },
        { "the text", scrolled, true, 34, true, false },
        { "an item without children has none", scrolled, false, 25, false, false },
        { "a style without signs has none", RowGeometry(13, 4, 5, false), true, 25, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.geometry.OnSign(3, c.hasChildren, c.x), c.onSign);
        EXPECT_EQ(c.geometry.HasSign(c.hasChildren), c.hasSign);
    }
}

TEST(RowGeometry, KeepsOffsetsWiderThanAnInt)
{
    // A row of a very long text scrolled far: its start lies billions of pixels to the left.
    const std::int64_t far = std::int64_t(INT_MAX) * 3;
    const RowGeometry geometry(13, 0, far, true);
    EXPECT_EQ(geometry.TextLeft(2), 26 - far);
    EXPECT_EQ(geometry.SignLeft(2), 13 - far);
    EXPECT_FALSE(geometry.OnSign(2, true, INT_MIN));
    EXPECT_EQ(RowGeometry(13, std::size_t(INT_MAX) * 2, 0, true).RowTop(0),
        -std::int64_t(INT_MAX) * 2 * 13);
}

TEST(RowGeometry, TakesARowHeightOfAtLeastOne)
{
    const RowGeometry flat(0, 0, 0, true);
    EXPECT_EQ(flat.RowHeight(), 1);
    EXPECT_EQ(flat.RowAt(5, 10), 5u);
}

} // namespace
