#include "widgets/outline/OutlineFinder.h"

#include "LineLists.h"
#include "TestApplication.h"
#include "core/tree/ItemSearch.h"
#include "core/tree/OutlineTree.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace iniview;

namespace {

// The first report of `spy`, once it has come.
template<typename T> T firstReport(QSignalSpy &spy)
{
    EXPECT_TRUE(QTest::qWaitFor([&spy] { return spy.count() > 0; }, 20000));
    return spy.isEmpty() ? T() : spy.takeFirst().at(0).value<T>();
}

TEST(OutlineFinder, FindsFromTheStartInEitherDirectionWrappingAround)
{
    TestApplication();
    OutlineTree tree;
    // Items 0 to 6; "key" in 2 and 5, case and encoding aside ("КЛЮЧ" in Windows-1251 in 4).
    tree.Assign(listOf({ "f.ini", "\t[a]", "\t\tkey=1", "\t[b]", "\t\t\xCA\xCB\xDE\xD7=2",
        "\t\tKEY=3", "\t[c]" }));
    struct Case
    {
        const char *name;
        QString text;
        OutlineTree::Item start;
        bool forward;
        OutlineTree::Item found;
    };
    const Case cases[] = {
        { "forward from the start", "key", 0, true, 2 },
        { "the start itself counts", "key", 2, true, 2 },
        { "forward past the first", "key", 3, true, 5 },
        { "forward round the end", "key", 6, true, 2 },
        { "backward", "key", 4, false, 2 },
        { "backward round the start", "key", 1, false, 5 },
        { "as shown, ignoring case", QString::fromUtf16(u"ключ"), 0, true, 4 },
        { "nowhere", "absent", 3, true, OutlineTree::none },
    };
    OutlineFinder finder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy found(&finder, &OutlineFinder::Found);
        finder.Find(tree, c.text, c.start, c.forward);
        EXPECT_EQ(firstReport<OutlineTree::Item>(found), c.found);
        EXPECT_FALSE(finder.Finding());
    }
}

TEST(OutlineFinder, CountsAndRanksAcrossStretchesOfItems)
{
    TestApplication();
    // Several stretches of items, a match on every seventh item and on the last one.
    const std::size_t count = 3 * ItemSearch::stretch + 5;
    std::vector<std::string> lines { "f.ini" };
    for (std::size_t item = 1; item < count; ++item)
        lines.push_back(item % 7 == 0 || item == count - 1 ? "\tmatch" : "\tother");
    OutlineTree tree;
    tree.Assign(listOf(lines));
    auto matchesBefore = [&](std::size_t item) {
        std::size_t before = 0;
        for (std::size_t i = 1; i < item; ++i)
            before += lines[i] == "\tmatch" ? 1 : 0;
        return before;
    };

    OutlineFinder finder;
    QSignalSpy counted(&finder, &OutlineFinder::Counted);
    finder.Count(tree, "MATCH");
    EXPECT_EQ(firstReport<std::size_t>(counted), matchesBefore(count));
    EXPECT_FALSE(finder.Counting());
    const std::size_t stretch = ItemSearch::stretch;
    for (const std::size_t item : { std::size_t(0), std::size_t(7), std::size_t(8), stretch - 1,
             stretch, stretch + 1, 2 * stretch, 3 * stretch + 4, count - 1 }) {
        SCOPED_TRACE(item);
        EXPECT_EQ(finder.CountBefore(static_cast<OutlineTree::Item>(item)), matchesBefore(item));
    }
}

TEST(OutlineFinder, ReportsOnlyTheNewestSearch)
{
    TestApplication();
    OutlineTree tree;
    tree.Assign(listOf({ "f.ini", "\talpha", "\tbeta" }));
    OutlineFinder finder;
    QSignalSpy found(&finder, &OutlineFinder::Found);
    QSignalSpy counted(&finder, &OutlineFinder::Counted);

    // A search dropped by another: only the second reports.
    finder.Find(tree, "alpha", 0, true);
    finder.Find(tree, "beta", 0, true);
    EXPECT_EQ(firstReport<OutlineTree::Item>(found), 2u);

    // Cancelled: neither reports, and nothing is under way.
    finder.Find(tree, "alpha", 0, true);
    finder.Count(tree, "a");
    finder.Cancel();
    EXPECT_FALSE(finder.Finding());
    EXPECT_FALSE(finder.Counting());
    // A search made after them is the next report.
    finder.Find(tree, "f.ini", 1, true);
    EXPECT_EQ(firstReport<OutlineTree::Item>(found), 0u);
    EXPECT_TRUE(found.isEmpty());
    EXPECT_TRUE(counted.isEmpty());
}

} // namespace
