#include "text/DisplayText.h"
#include "text/DisplayChars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace iniview;

namespace {

struct Case
{
    const char *name;
    std::string bytes;
    std::u16string shown;
};

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        { "empty", "", u"" },
        { "ASCII", "[section] key=1\t;x", u"[section] key=1\t;x" },
        { "UTF-8 Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", u"Привет" },
        { "Windows-1251 Cyrillic", "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет" },
        { "mark and text",
            "\xEF\xBB\xBF"
            "f.ini",
            u"f.ini" },
        { "mark alone", "\xEF\xBB\xBF", u"" },
        { "only the first mark goes",
            "\xEF\xBB\xBF\xEF\xBB\xBF"
            "a",
            u"\uFEFF"
            "a" },
        { "mark not at the start stays", "a\xEF\xBB\xBF", u"a\uFEFF" },
        { "four-byte UTF-8", "\xF0\x9F\x98\x80", u"\U0001F600" },
        { "lone continuation byte",
            "a\x80"
            "b",
            u"a\u0402b" },
        { "truncated sequence", "\xD0", u"\u0420" },
        { "truncated at the end", "ab\xE2\x82", u"ab\u0432\u201A" },
        { "overlong slash", "\xC0\xAF", u"\u0410\u0407" },
        { "overlong three bytes", "\xE0\x80\xAF", u"\u0430\u0402\u0407" },
        { "UTF-8 surrogate", "\xED\xA0\x80", u"\u043D\u00A0\u0402" },
        { "above U+10FFFF", "\xF4\x90\x80\x80", u"\u0444\u0452\u0402\u0402" },
        { "F5 lead", "\xF5\x80\x80\x80", u"\u0445\u0402\u0402\u0402" },
        { "mark with invalid rest is Windows-1251 throughout", "\xEF\xBB\xBF\xCF",
            u"\u043F\u00BB\u0457\u041F" },
        { "byte undefined in Windows-1251 still gives a character",
            "a\x98"
            "b",
            u"a\u0098b" },
        { "NUL and control bytes stay", std::string("a\0\x01", 3), std::u16string(u"a\0\x01", 3) },
    };
    return all;
}

TEST(DisplayText, DecodesUtf8WhenValidAndWindows1251Otherwise)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const QString shown = DisplayText(c.bytes);
        EXPECT_EQ(shown.toStdU16String(), c.shown);
    }
}

// The reader the outline measures and paints with shows what DisplayText shows, read from the
// first character or from any character's offset on.
TEST(DisplayChars, ReadsWhatDisplayTextShowsFromAnyCharacter)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const bool utf8 = IsUtf8(c.bytes);
        std::vector<std::size_t> starts;
        std::u32string whole;
        for (DisplayChars chars(c.bytes, utf8); !chars.AtEnd();) {
            starts.push_back(chars.Offset());
            whole += chars.Next();
        }
        QString read; // not QString::fromUcs4, which drops a leading U+FEFF
        for (const char32_t point : whole)
            read.append(QChar::fromUcs4(point));
        EXPECT_EQ(read.toStdU16String(), c.shown);
        for (std::size_t i = 0; i < starts.size(); ++i) {
            std::u32string rest;
            for (DisplayChars chars(c.bytes, utf8, starts[i]); !chars.AtEnd();)
                rest += chars.Next();
            EXPECT_EQ(rest, whole.substr(i)) << "from byte " << starts[i];
        }
    }
}

TEST(DisplayText, GivesOneCharacterPerByteInWindows1251)
{
    std::string every;
    for (int byte = 0x80; byte < 0x100; ++byte)
        every += static_cast<char>(byte);
    const QString shown = DisplayText(every);
    ASSERT_EQ(shown.size(), 128);
    EXPECT_EQ(shown[0x88 - 0x80], QChar(0x20AC)); // euro sign
    EXPECT_EQ(shown[0xA8 - 0x80], QChar(0x0401)); // Ё
    EXPECT_EQ(shown[0xFF - 0x80], QChar(0x044F)); // я
}

} // namespace
