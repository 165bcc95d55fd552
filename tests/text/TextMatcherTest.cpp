#include "text/TextMatcher.h"

#include "text/DisplayText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

using namespace iniview;

namespace {

// As written: QString::fromUtf16 would take a leading U+FEFF for a byte-order mark.
QString textOf(const char16_t *text)
{
    return QStringView(text).toString();
}

// What the matcher must answer: Qt's own search of the whole shown text.
bool shownContains(const std::string &bytes, const QString &text)
{
    return DisplayText(bytes).indexOf(text, 0, Qt::CaseInsensitive) >= 0;
}

bool shownStartsWith(const std::string &bytes, const QString &typed)
{
    return DisplayText(bytes).startsWith(typed, Qt::CaseInsensitive);
}

std::string repeated(const std::string &piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct Case
{
    const char *name;
    std::string bytes;
    const char16_t *text;
    bool contains;
};

// "\xFF" at the end of a text makes it Windows-1251 throughout.
const Case containsCases[] = {
    { "ASCII, other case", "Key=Value", u"kEY=v", true },
    { "ASCII, not there", "Key=Value", u"key=x", false },
    { "empty text is in every text", "", u"", true },
    { "nothing is in no bytes", "", u"a", false },
    { "text longer than the item", "ab", u"abc", false },
    { "both ends fit, the middle does not", "a_x_b a_y_b", u"a_z_b", false },
    { "ASCII at the very end", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxend", u"END", true },
    { "Kelvin sign in UTF-8 folds to k",
        "\xE2\x84\xAA"
        "ey",
        u"KEY", true },
    { "the same bytes in Windows-1251 are no k",
        "\xE2\x84\xAA"
        "ey\xFF",
        u"key", false },
    { "long s in UTF-8 folds to s",
        "\xC5\xBF"
        "et",
        u"SET", true },
    { "Cyrillic in UTF-8, other case", "\xD0\x9F\xD1\x83\xD1\x82\xD1\x8C", u"пУТЬ", true },
    { "Cyrillic in Windows-1251, other case", "\xCF\xF3\xF2\xFC", u"пУТЬ", true },
    { "UTF-8 bytes read as Windows-1251 when the rest is not UTF-8", "\xD0\x9F\xD1\x83\xFF", u"пу",
        false },
    { "and then match as Windows-1251 shows them", "\xD0\x9F\xD1\x83\xFF", u"рџ", true },
    { "Windows-1251 bytes that are also valid UTF-8 read as UTF-8", "\xD0\x9F", u"рџ", false },
    { "Cyrillic and ASCII mixed", "name=\xD0\x98\xD0\xBC\xD1\x8F", u"E=иМЯ", true },
    { "rounded ve folds to ve", "\xE1\xB2\x80", u"В", true },
    { "Io in Windows-1251", "\xA8", u"ё", true },
    { "Io in UTF-8", "\xD0\x81", u"ё", true },
    { "Ukrainian i in Windows-1251", "\xB2", u"і", true },
    { "micro sign folds to mu", "\xB5", u"Μ", true },
    { "undefined Windows-1251 byte", "a\x98", u"\u0098", true },
    { "a leading byte-order mark is not shown",
        "\xEF\xBB\xBF"
        "abc",
        u"abc", true },
    { "nor matched as a character",
        "\xEF\xBB\xBF"
        "abc",
        u"\uFEFFa", false },
    { "nor as Windows-1251 reads it",
        "\xEF\xBB\xBF"
        "abc",
        u"п»ї", false },
    { "unless the text is Windows-1251",
        "\xEF\xBB\xBF"
        "abc\xFF",
        u"п»їa", true },
    { "a later byte-order mark is a character", "a\xEF\xBB\xBF", u"a\uFEFF", true },
    { "Greek, decoded", "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", u"ΛΌΓΟΣ", true },
    { "Greek is in no ASCII item", "logos", u"λ", false },
    { "Greek and ASCII", "x=\xCE\xB1\xCE\xB2", u"=Αβ", true },
    { "Greek across the end of a decoded stretch", repeated("\xCE\xB1", 4095) + "\xCE\xB2\xCE\xB3",
        u"αΒγ", true },
    { "Greek not there in a long text", repeated("\xCE\xB1", 9000), u"αβ", false },
    { "beyond the Basic Multilingual Plane", "x\xF0\x90\x90\x80y", u"\U00010428Y", true },
    { "an emoji", "\xF0\x9F\x98\x80", u"\U0001F600", true },
    // A stretch filled to its last unit by a surrogate pair, for a text of one unit.
    { "one letter not in a long text beyond the plane",
        "\xCE\xB1" + repeated("\xF0\x9F\x98\x80", 3000), u"β", false },
    { "one letter after a long text beyond the plane",
        "\xCE\xB1" + repeated("\xF0\x9F\x98\x80", 3000) + "\xCE\xB2", u"β", true },
    { "ASCII past the first stretch of bytes", repeated("x", 70000) + "needle", u"NEEDLE", true },
    { "Cyrillic past the first stretch of bytes", repeated("\xD0\xB0", 40000) + "\xD0\xB1\xD0\xB2",
        u"аБв", true },
};

TEST(TextMatcher, FindsWhatQtFindsInTheShownText)
{
    for (const Case &c : containsCases) {
        SCOPED_TRACE(c.name);
        const QString text = textOf(c.text);
        ASSERT_EQ(shownContains(c.bytes, text), c.contains) << "the case itself is wrong";
        const TextMatcher matcher(text);
        TextMatcher::Scratch scratch;
        EXPECT_EQ(matcher.Matches(c.bytes, scratch), c.contains);
        EXPECT_EQ(matcher.Matches(c.bytes, scratch), c.contains); // the scratch reused
    }
}

TEST(TextMatcher, LooksForAsciiAndWindows1251TextsInTheBytes)
{
    struct Kind
    {
        const char16_t *text;
        bool onBytes;
    };
    const Kind kinds[] = {
        { u"key=1", true },
        { u"путь ЁЇЎ №«»", true },
        { u"\u212A", true }, // the Kelvin sign folds to k
        { u"µ", true },
        { u"λ", false },
        { u"é", false },
        { u"\U0001F600", false },
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(textOf(kind.text).toStdString());
        EXPECT_EQ(TextMatcher(textOf(kind.text)).OnBytes(), kind.onBytes);
    }
}

TEST(TextMatcher, NamesThePlacesWhereAMatchMayBeginWithoutPassingOneOver)
{
    // A text of two or more characters that only ASCII bytes show is screened, and so is one
    // holding two such characters next to each other; k and s are not such characters, as the
    // Kelvin sign and the long s fold to them.
    struct Kind
    {
        const char16_t *text;
        bool screens;
    };
    const Kind kinds[] = { { u"hey=1", true }, { u"=1", true }, { u"=", false }, { u"", false },
        { u"key=1", true }, { u"ks", false }, { u"as", false }, { u"путь", false },
        { u"путь=1", true }, { u"a\u212A", false }, { u"k\u212A", false } };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(textOf(kind.text).toStdString());
        EXPECT_EQ(TextMatcher(textOf(kind.text)).Screens(), kind.screens);
    }

    struct Place
    {
        const char *name;
        std::string bytes;
        const char16_t *text;
        std::size_t from;
        std::size_t place;
    };
    const std::string far = repeated("x", 40);
    const Place places[] = {
        { "both ends, other case", "xxHEY=1xx", u"hey=1", 0, 2 },
        { "both ends fit, the middle does not", "a_x_b", u"a_z_b", 0, 0 },
        { "the first end alone is no place", "a_x_c a_y_b", u"a_z_b", 0, 6 },
        { "from a place on", "hey=1 hey=1", u"HEY=1", 1, 6 },
        { "sixteen at a time, past the first sixteen", far + "Hey=1" + far, u"hEY=1", 0, 40 },
        { "no place", far + "hey=2", u"hey=1", 0, 45 },
        { "a text cut off at the end", "xxhey=", u"hey=1", 0, 6 },
        { "from past the last place", "hey=1", u"hey=1", 1, 5 },
        { "bytes shorter than the text", "he", u"hey", 0, 2 },
        { "across a line break, as bytes", "a\nb", u"a\nb", 0, 0 },
        { "where it does not screen, every place", "xyz", u"k", 1, 1 },
        { "a pair, as soon as the characters before it allow", "xxxkeyxx", u"key", 0, 1 },
        { "a pair, not before where it looks from", "xkeykey", u"key", 1, 1 },
        { "a pair after a Kelvin sign",
            "\xE2\x84\xAA"
            "ey",
            u"key", 0, 0 },
        { "a pair after Cyrillic in UTF-8", "xx\xD0\xBF\xD1\x83=1", u"пу=1", 0, 2 },
        { "no pair", "kexkey", u"kez", 0, 6 },
    };
    for (const Place &place : places) {
        SCOPED_TRACE(place.name);
        EXPECT_EQ(
            TextMatcher(textOf(place.text)).NextCandidate(place.bytes, place.from), place.place);
    }
}

TEST(TextMatcher, GivesUpALongTextOnceToldToStop)
{
    // A match at the very end, both ways: on the bytes, and decoded.
    const std::string ascii = repeated("x", std::size_t(8) << 20) + "end";
    const std::string greek = repeated("\xCE\xB1", std::size_t(4) << 20) + "\xCE\xB2";
    std::atomic<bool> stop = true;
    TextMatcher::Scratch scratch;
    EXPECT_FALSE(TextMatcher(QStringLiteral("END")).Matches(ascii, scratch, &stop));
    EXPECT_FALSE(TextMatcher(textOf(u"Β")).Matches(greek, scratch, &stop));
    stop = false;
    EXPECT_TRUE(TextMatcher(QStringLiteral("END")).Matches(ascii, scratch, &stop));
    EXPECT_TRUE(TextMatcher(textOf(u"Β")).Matches(greek, scratch, &stop));
}

TEST(TextMatcher, TellsWhereATextIsInShownText)
{
    EXPECT_EQ(IndexIgnoringCase(u"name=Two", u"=tw"), 4);
    EXPECT_EQ(IndexIgnoringCase(u"name=Two", u"x"), -1);
    EXPECT_EQ(IndexIgnoringCase(u"Путь", u"УТЬ"), 1);
    EXPECT_EQ(IndexIgnoringCase(u"abc", u""), 0);
}

TEST(TextMatcher, TellsWhetherARowStartsWithTheTypedText)
{
    struct StartCase
    {
        const char *name;
        std::string bytes;
        const char16_t *typed;
        bool starts;
    };
    const StartCase cases[] = {
        { "ASCII, other case", "Banana", u"b", true },
        { "two letters", "berry", u"BE", true },
        { "not at the start", "abc", u"b", false },
        { "typed beyond the row", "ab", u"abc", false },
        { "the mark before a row is not shown",
            "\xEF\xBB\xBF"
            "bom",
            u"bo", true },
        { "Cyrillic in UTF-8", "\xD0\x90\xD1\x80\xD0\xB1\xD1\x83\xD0\xB7", u"а", true },
        { "Cyrillic in Windows-1251", "\xE0\xEF\xE5\xEB\xFC\xF1\xE8\xED", u"АП", true },
        { "a UTF-8 start of a Windows-1251 row", "\xD0\x90\xFF", u"а", false },
        { "read as Windows-1251 shows it", "\xD0\x90\xFF", u"р", true },
        { "a Windows-1251 start of a UTF-8 row", "\xD0\x90", u"р", false },
        { "Kelvin sign at the start",
            "\xE2\x84\xAA"
            "ey",
            u"k", true },
        { "Kelvin sign of a Windows-1251 row",
            "\xE2\x84\xAA"
            "ey\xFF",
            u"k", false },
        { "beyond the Basic Multilingual Plane", "\xF0\x90\x90\x80x", u"\U00010428X", true },
        { "half of a pair typed", "\xF0\x9F\x98\x80", u"\xD83D", true },
        { "an empty row", "", u"a", false },
    };
    for (const StartCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString typed = textOf(c.typed);
        ASSERT_EQ(shownStartsWith(c.bytes, typed), c.starts) << "the case itself is wrong";
        EXPECT_EQ(StartsWithIgnoringCase(c.bytes, typed), c.starts);
        EXPECT_EQ(StartsWithIgnoringCase(c.bytes, typed, IsUtf8(c.bytes)), c.starts);
    }
}

// A row that claims 64 MiB but whose bytes past `start` cannot be read: reading them crashes.
class GuardedRow
{
public:
    explicit GuardedRow(std::string_view start)
    {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void *block
            = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(block, MAP_FAILED);
        block_ = static_cast<char *>(block);
        size_ = 2 * page;
        mprotect(block_ + page, page, PROT_NONE);
        char *at = block_ + page - start.size();
        start.copy(at, start.size());
        row_ = std::string_view(at, std::size_t(64) << 20);
    }
    ~GuardedRow() { munmap(block_, size_); }
    std::string_view Row() const { return row_; }

private:
    char *block_ = nullptr;
    std::size_t size_ = 0;
    std::string_view row_;
};

TEST(TextMatcher, ReadsOnlyTheStartOfARowWhenItsReadingsAgreeOrItsEncodingIsKnown)
{
    EXPECT_TRUE(StartsWithIgnoringCase(GuardedRow("key").Row(), u"KE"));
    EXPECT_FALSE(StartsWithIgnoringCase(GuardedRow("key").Row(), u"x"));
    EXPECT_FALSE(StartsWithIgnoringCase(GuardedRow("\xE0\xE0").Row(), u"k"));
    EXPECT_FALSE(StartsWithIgnoringCase(GuardedRow("\xD0\x9A").Row(), u"к", false));
    EXPECT_TRUE(StartsWithIgnoringCase(GuardedRow("\xD0\x9A").Row(), u"к", true));
    EXPECT_TRUE(StartsWithIgnoringCase(GuardedRow("\xCA").Row(), u"к", false));
}

} // namespace
