#include "widgets/outline/OutlineExtent.h"

#include "LineLists.h"
#include "OutlineTesting.h"
#include "TestApplication.h"
#include "core/tree/OutlineTree.h"
#include "text/DisplayText.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

using namespace iniview;

namespace {

constexpr int indent = 13;

// The width of `bytes` as shown, character by character in the test font (kerning aside).
double widthOf(const std::string &bytes)
{
    TestApplication();
    const QFontMetricsF metrics(iniview::testing::testFont());
    double sum = 0;
    for (const QChar c : DisplayText(bytes))
        sum += metrics.horizontalAdvance(c);
    return sum;
}

double rowWidth(unsigned level, const std::string &text)
{
    return indent * level + widthOf(text);
}

struct Fixture
{
    explicit Fixture(const std::vector<std::string> &lines)
    {
        TestApplication();
        extent.Reset(iniview::testing::testFont(), indent);
        tree.Assign(listOf(lines));
    }
    OutlineTree tree;
    OutlineExtent extent { tree };
};

TEST(OutlineExtent, FollowsTheRowsShownAndHiddenOfItsTree)
{
    const std::string wide(60, 'W');
    Fixture f({ "f.ini", "\t[a]", "\t\t" + wide, "\t[bb]", "\t\tk", "top" });
    struct Step
    {
        const char *name;
        void (*change)(OutlineTree &);
        double widest;
    };
    const Step steps[] = {
        { "the top items alone", [](OutlineTree &) {}, rowWidth(1, "f.ini") },
        { "the sections shown", [](OutlineTree &t) { t.Expand(0); }, rowWidth(2, "[bb]") },
        { "the wide row shown", [](OutlineTree &t) { t.Expand(1); }, rowWidth(3, wide) },
        { "hidden again with its section", [](OutlineTree &t) { t.Collapse(1); },
            rowWidth(2, "[bb]") },
        { "everything below the file item", [](OutlineTree &t) { t.ExpandAll(0); },
            rowWidth(3, wide) },
        { "collapsed to the top items", [](OutlineTree &t) { t.Collapse(0); },
            rowWidth(1, "f.ini") },
        { "the wide row revealed from deep down", [](OutlineTree &t) { t.Reveal(2); },
            rowWidth(3, wide) },
        { "set afresh", [](OutlineTree &t) { t.ExpandExactly({ 0 }); }, rowWidth(2, "[bb]") },
        { "cleared", [](OutlineTree &t) { t.Clear(); }, 0 },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.change(f.tree);
        EXPECT_NEAR(double(f.extent.Widest()), step.widest, 1.0);
    }
}

TEST(OutlineExtent, CountsRowsShownInALargeBatchOnceMeasuredAhead)
{
    // More children than are measured on the spot, the widest of them last.
    std::vector<std::string> lines { "f.ini" };
    for (std::size_t i = 0; i < OutlineExtent::eagerRows + 10; ++i)
        lines.push_back("\tk" + std::to_string(i % 10));
    lines.push_back("\tthe widest child");
    Fixture f(lines);
    EXPECT_FALSE(f.extent.Settled());
    f.tree.Expand(0);
    EXPECT_LT(double(f.extent.Widest()), rowWidth(2, "the widest child") - 1);
    while (!f.extent.MeasureAhead(std::chrono::milliseconds(50))) { }
    EXPECT_TRUE(f.extent.Settled());
    EXPECT_NEAR(double(f.extent.Widest()), rowWidth(2, "the widest child"), 1.0);
    // Measured once: hiding and showing them again counts them at once.
    f.tree.Collapse(0);
    EXPECT_NEAR(double(f.extent.Widest()), rowWidth(1, "f.ini"), 1.0);
    f.tree.Expand(0);
    EXPECT_NEAR(double(f.extent.Widest()), rowWidth(2, "the widest child"), 1.0);
}

TEST(OutlineExtent, FindsThePartInViewOfALongTextWhereverItIsScrolledTo)
{
    // Longer than several stretches; digits, so that each character's place is its advance
    // times its index, in UTF-8 and Windows-1251 alike.
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += static_cast<char>('0' + i % 10);
    const std::string cyrillic = "\xD0\xB6" + text; // "ж" in UTF-8, then the digits
    Fixture f({ "f.ini", "\t" + text, "\t" + cyrillic });
    f.tree.Expand(0);
    // The advance of a digit, from the whole text's width.
    const OutlineExtent::Span all = f.extent.Between(1, 0, text.size());
    const double digit = double(all.width) / double(text.size());
    const double zh = double(f.extent.Between(2, 0, 2).width);
    struct Case
    {
        const char *name;
        OutlineTree::Item item;
        bool afterZh; // the digits come after "ж"
        std::uint64_t from;
    };
    const Case cases[] = {
        { "the start", 1, false, 0 },
        { "inside the first stretch", 1, false, 500 },
        { "past several stretches", 1, false, std::uint64_t(digit * 70000) + 3 },
        { "near the end", 1, false, std::uint64_t(digit * 99990) },
        { "after a character of two bytes", 2, true, std::uint64_t(digit * 50000) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OutlineExtent::Piece piece = f.extent.Visible(c.item, c.from, 200);
        ASSERT_FALSE(piece.text.isEmpty());
        // The piece starts on the character that `from` falls on.
        EXPECT_LE(piece.left, double(c.from));
        EXPECT_GT(piece.left + 12, double(c.from));
        if (c.from > 20) {
            const auto index = static_cast<std::size_t>(
                std::llround((piece.left - (c.afterZh ? zh : 0)) / digit));
            EXPECT_EQ(piece.text.front(), QLatin1Char(char('0' + index % 10)));
        }
        if (double(c.from) + 200 < double(all.width)) {
            EXPECT_GE(double(piece.text.size()) * digit, 200.0); // enough to cover the span
        }
    }
    // Where bytes are drawn agrees with the whole text's width.
    EXPECT_EQ(all.left, 0u);
    EXPECT_EQ(f.extent.Visible(1, 0, 10).width, all.width);
    const OutlineExtent::Span tail = f.extent.Between(1, 90000, 90010);
    EXPECT_NEAR(double(tail.left), digit * 90000, 2.0); // each rounded its own way
    EXPECT_NEAR(double(tail.width), digit * 10, 1.0);
}

TEST(OutlineExtent, MeasuresAgainInANewFontAndIndent)
{
    Fixture f({ "f.ini", "\ta longer key" });
    f.tree.Expand(0);
    const std::uint64_t before = f.extent.Widest();
    QFont larger = iniview::testing::testFont();
    larger.setPixelSize(22);
    f.extent.Reset(larger, 2 * indent);
    const QFontMetricsF metrics(larger);
    const double key = metrics.horizontalAdvance(QStringLiteral("a longer key"));
    EXPECT_GT(f.extent.Widest(), before);
    EXPECT_NEAR(double(f.extent.Widest()), 2 * 2 * indent + key, 1.0);
}

} // namespace
