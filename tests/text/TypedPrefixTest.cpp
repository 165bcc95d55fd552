#include "text/TypedPrefix.h"

#include "LineLists.h"
#include "core/tree/OutlineTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace iniview;

namespace {

TEST(TypedPrefix, GathersWhatIsTypedUntilANewTextStarts)
{
    OutlineTree tree;
    TypedPrefix typed(tree);
    EXPECT_TRUE(typed.Type("b", false)); // the first text is new
    EXPECT_FALSE(typed.Type("e", false));
    EXPECT_EQ(typed.Typed(), "be");
    EXPECT_TRUE(typed.Type("x", true));
    EXPECT_EQ(typed.Typed(), "x");
    typed.Forget();
    EXPECT_TRUE(typed.Type("y", false));
    // A tree filled anew forgets the text too.
    tree.Assign(listOf({ "f.ini" }));
    EXPECT_TRUE(typed.Type("f", false));
    EXPECT_EQ(typed.Typed(), "f");
}

TEST(TypedPrefix, MatchesTheStartOfEachItemAsShown)
{
    OutlineTree tree;
    TypedPrefix typed(tree);
    // Items: 0 the file, 1 "Арбуз" in UTF-8, 2 "апельсин" in Windows-1251, 3 a byte-order
    // mark before "bom", 4 "Banana", 5 "Ёж" in UTF-8, whose bytes read as Windows-1251 "Рѓ...".
    tree.Assign(listOf({ "f.ini", "\t\xD0\x90\xD1\x80\xD0\xB1\xD1\x83\xD0\xB7",
        "\t\xE0\xEF\xE5\xEB\xFC\xF1\xE8\xED",
        "\t\xEF\xBB\xBF"
        "bom",
        "\tBanana", "\t\xD0\x81\xD0\xB6" }));
    struct Case
    {
        const char *name;
        QString typed;
        std::vector<OutlineTree::Item> starting;
    };
    const Case cases[] = {
        { "ASCII, ignoring case", "b", { 3, 4 } },
        { "more of it", "ban", { 4 } },
        { "past the byte-order mark", "bo", { 3 } },
        { "Cyrillic in UTF-8", QString::fromUtf16(u"ар"), { 1 } },
        { "Cyrillic in Windows-1251", QString::fromUtf16(u"АП"), { 2 } },
        { "a capital Cyrillic letter of UTF-8", QString::fromUtf16(u"ё"), { 5 } },
        { "what the UTF-8 bytes would read as in Windows-1251", QString::fromUtf16(u"Р"), {} },
        { "nothing", "z", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        typed.Type(c.typed, true);
        std::vector<OutlineTree::Item> starting;
        for (OutlineTree::Item item = 0; item < tree.ItemCount(); ++item) {
            if (typed.Starts(item))
                starting.push_back(item);
        }
        EXPECT_EQ(starting, c.starting);
    }
}

TEST(TypedPrefix, ReadsEachItemAfreshOnceTheTreeIsFilledAnew)
{
    // What is kept of an item's encoding goes with the tree's items: the same item number,
    // filled anew with text of the other encoding, reads as its own.
    OutlineTree tree;
    TypedPrefix typed(tree);
    tree.Assign(listOf({ "f.ini", "\t\xE0\xF0\xD0" })); // "арР" in Windows-1251
    typed.Type(QString::fromUtf16(u"ар"), true);
    EXPECT_TRUE(typed.Starts(1));
    tree.Assign(listOf({ "f.ini", "\t\xD0\x90\xD1\x80" })); // "Ар" in UTF-8
    typed.Type(QString::fromUtf16(u"ар"), true);
    EXPECT_TRUE(typed.Starts(1));
    tree.Clear();
    tree.Assign(listOf({ "f.ini", "\t\xE0\xF0\xD0" }));
    typed.Type(QString::fromUtf16(u"АР"), true);
    EXPECT_TRUE(typed.Starts(1));
}

} // namespace
