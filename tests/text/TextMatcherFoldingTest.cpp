// Find's case folding against Qt's, whole: every character of the Basic Multilingual Plane as
// a needle, and the texts whose folding is special, each asked of a fixed set of items and of
// the items that write the needle's own character and those folding with it, in UTF-8 and in
// Windows-1251. The matcher must answer what QString::indexOf with Qt::CaseInsensitive answers
// on the shown text, since that is what every other search of shown text matches.
#include "text/DisplayText.h"
#include "text/TextMatcher.h"

#include <gtest/gtest.h>

#include <QChar>
#include <QString>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace iniview;

namespace {

using namespace std::literals;

std::string utf8Of(char32_t point)
{
    std::string bytes;
    if (point < 0x80) {
        bytes += char(point);
    } else if (point < 0x800) {
        bytes += char(0xC0 | point >> 6);
        bytes += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        bytes += char(0xE0 | point >> 12);
        bytes += char(0x80 | (point >> 6 & 0x3F));
        bytes += char(0x80 | (point & 0x3F));
    } else {
        bytes += char(0xF0 | point >> 18);
        bytes += char(0x80 | (point >> 12 & 0x3F));
        bytes += char(0x80 | (point >> 6 & 0x3F));
        bytes += char(0x80 | (point & 0x3F));
    }
    return bytes;
}

// The characters from `first` to `last` in UTF-8, surrogates left out.
std::string utf8Range(char32_t first, char32_t last)
{
    std::string bytes;
    for (char32_t point = first; point <= last; ++point) {
        if (!QChar::isSurrogate(point))
            bytes += utf8Of(point);
    }
    return bytes;
}

// As written, a leading U+FEFF included (QString::fromUtf16 would take it for a byte-order
// mark).
QString textOf(std::u16string_view units)
{
    return QString(reinterpret_cast<const QChar *>(units.data()), qsizetype(units.size()));
}

// Items of every kind the viewer shows: ASCII, Windows-1251 (every byte of it in one), UTF-8
// of the blocks where case folding is busy, a byte-order mark before and inside a text, text
// beyond the Basic Multilingual Plane, a NUL.
std::vector<std::string> fixedItems()
{
    std::vector<std::string> items = {
        "Key=Value ; a comment [Section]",
        utf8Range(0x01, 0x7F),
        "\xCF\xF3\xF2\xFC=\xE7\xED\xE0\xF7\xE5\xED\xE8\xE5", // Путь=значение
        "\xEF\xBB\xBF"
        "bom=\xD0\xB4\xD0\xB0",
        "a\xEF\xBB\xBF"
        "b",
        "name=\xD0\x98\xD0\xBC\xD1\x8F \xCE\xA3\xCE\x91\xCF\x82 stra\xC3\x9F"
        "e I\xC4\xB1 \xC4\xB0i",
        "a\0b"s,
        utf8Range(0x10400, 0x1044F) + utf8Range(0x1F600, 0x1F60F),
    };
    std::string windows1251;
    for (int byte = 1; byte < 256; ++byte)
        windows1251 += char(byte);
    items.push_back(windows1251);
    const std::pair<char32_t, char32_t> blocks[] = {
        { 0x80, 0x24F }, // Latin-1, Latin Extended-A and -B
        { 0x250, 0x36F }, // IPA, spacing modifiers, combining marks (U+0345 folds to iota)
        { 0x370, 0x3FF }, // Greek
        { 0x400, 0x52F }, // Cyrillic and its supplement
        { 0x530, 0x58F }, // Armenian
        { 0x10A0, 0x10FF }, // Georgian
        { 0x13A0, 0x13FF }, // Cherokee, which folds to its capitals
        { 0x1C80, 0x1CBF }, // Cyrillic Extended-C, Georgian Mtavruli
        { 0x1E00, 0x1FFF }, // Latin Extended Additional, Greek Extended
        { 0x2100, 0x218F }, // letterlike symbols (Kelvin, Angstrom, ohm), Roman numerals
        { 0x24B6, 0x24E9 }, // circled letters
        { 0x2C00, 0x2CFF }, // Glagolitic, Latin Extended-C, Coptic
        { 0x2D00, 0x2D2F }, // Georgian supplement
        { 0xA640, 0xA69F }, // Cyrillic Extended-B
        { 0xA720, 0xA7FF }, // Latin Extended-D
        { 0xAB70, 0xABBF }, // Cherokee small letters
        { 0xFB00, 0xFB17 }, // ligatures
        { 0xFF00, 0xFF5F }, // fullwidth forms
        { 0xFFF0, 0xFFFF }, // specials and the last two code points
    };
    for (const auto &[first, last] : blocks)
        items.push_back(utf8Range(first, last));
    return items;
}

struct Item
{
    std::string bytes;
    QString shown;
};

Item itemOf(std::string bytes)
{
    QString shown = DisplayText(bytes);
    return { std::move(bytes), std::move(shown) };
}

// Printable ASCII as it is, any other byte as \xHH.
std::string escaped(std::string_view bytes)
{
    std::string text;
    for (const char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F) {
            text += byte;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(static_cast<unsigned char>(byte)));
            text += hex;
        }
    }
    return text;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

// Asks `needle` of every item and adds each answer that is not Qt's to `wrong` (the first few).
void compare(const QString &needle, const std::string &name, const std::vector<Item> &items,
    std::vector<std::string> &wrong)
{
    const TextMatcher matcher(needle);
    TextMatcher::Scratch scratch;
    for (const Item &item : items) {
        const bool qt = item.shown.indexOf(needle, 0, Qt::CaseInsensitive) >= 0;
        if (matcher.Matches(item.bytes, scratch) != qt && wrong.size() < 40) {
            wrong.push_back(name + (qt ? " not found in " : " found in ")
                + escaped(std::string_view(item.bytes).substr(0, 40)));
        }
    }
}

std::string nameOf(char16_t unit)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", unsigned(unit));
    return name;
}

TEST(TextMatcherFolding, EveryCharacterOfThePlaneFindsWhatQtFinds)
{
    std::vector<Item> fixed;
    for (std::string &bytes : fixedItems())
        fixed.push_back(itemOf(std::move(bytes)));
    // Where each character is written in Windows-1251, and the characters by what Qt folds
    // them to.
    std::map<char16_t, char> windows1251;
    for (int byte = 0x80; byte < 256; ++byte)
        windows1251.emplace(DisplayText(std::string(1, char(byte)))[0].unicode(), char(byte));
    std::map<char16_t, std::vector<char16_t>> byFold;
    for (char32_t point = 0; point < 0x10000; ++point)
        byFold[char16_t(QChar::toCaseFolded(point))].push_back(char16_t(point));

    std::vector<std::string> wrong;
    for (char32_t point = 0; point < 0x10000; ++point) {
        const auto unit = char16_t(point);
        // The needle's own character and those folding with it, each alone, between letters
        // and after a byte-order mark in UTF-8, and alone and in a Windows-1251 text where
        // that code page has it.
        std::vector<Item> items = fixed;
        for (const char16_t other : byFold[char16_t(QChar::toCaseFolded(point))]) {
            if (!QChar::isSurrogate(other)) {
                const std::string utf8 = utf8Of(other);
                items.push_back(itemOf(utf8));
                items.push_back(itemOf("x" + utf8 + "y"));
                items.push_back(itemOf("\xEF\xBB\xBF" + utf8));
            }
            if (const auto found = windows1251.find(other); found != windows1251.end()) {
                items.push_back(itemOf(std::string(1, found->second)));
                items.push_back(itemOf("x" + std::string(1, found->second) + "\xFF"));
            }
        }
        compare(textOf(std::u16string_view(&unit, 1)), nameOf(unit), items, wrong);
    }
    EXPECT_TRUE(wrong.empty()) << joined(wrong);
}

TEST(TextMatcherFolding, TextsWithSpecialFoldingFindWhatQtFinds)
{
    std::vector<Item> items;
    for (std::string &bytes : fixedItems())
        items.push_back(itemOf(std::move(bytes)));
    // Each special letter with its partners, in both encodings where there are two.
    for (const char *bytes : { "I\xC4\xB1i\xC4\xB0", "\xC4\xB1", "\xC4\xB0", "k\xE2\x84\xAA",
             "\xE2\x84\xAA", "s\xC5\xBF", "\xC5\xBF", "\xC3\x9F", "ss", "\xE1\xBA\x9E", "\xCF\x82",
             "\xCF\x83", "\xCE\xA3", "\xCE\xA3\xCE\xB9\xCF\x82", "e\xCC\x81", "\xC3\xA9",
             "\xCD\x85", "\xCE\xB9", "\xE1\xBE\xB3", "\xC2\xB5", "\xB5", "\xCE\xBC", "\xE2\x84\xA6",
             "\xCF\x89", "\xE2\x84\xAB", "\xC3\xA5", "\xE1\xB2\x80", "\xD0\xB2", "\xE2", "\xA8\xB8",
             "\xD0\x81\xD1\x91", "\xB2\xB3" }) {
        items.push_back(itemOf(bytes));
        items.push_back(itemOf("x"s + bytes + "y"));
    }
    const struct
    {
        const char *name;
        std::u16string_view text;
    } cases[] = {
        { "dotless i", u"\u0131" },
        { "capital I", u"I" },
        { "dotted capital I", u"\u0130" },
        { "i", u"i" },
        { "I and dotless i", u"I\u0131" },
        { "dotted I and i", u"\u0130i" },
        { "Kelvin sign", u"\u212A" },
        { "k after the Kelvin sign", u"\u212Ak" },
        { "long s", u"\u017F" },
        { "s and long s", u"S\u017F" },
        { "sharp s", u"\u00DF" },
        { "capital sharp s", u"\u1E9E" },
        { "double s", u"SS" },
        { "final sigma", u"\u03C2" },
        { "sigma", u"\u03C3" },
        { "capital sigma", u"\u03A3" },
        { "a word with both sigmas", u"\u03C3\u0399\u03A3" },
        { "e and a combining acute", u"E\u0301" },
        { "e with acute", u"\u00C9" },
        { "a combining acute alone", u"\u0301" },
        { "combining ypogegrammeni", u"\u0345" },
        { "iota", u"\u0399" },
        { "alpha with ypogegrammeni", u"\u1FB3" },
        { "micro sign", u"\u00B5" },
        { "mu", u"\u039C" },
        { "ohm sign", u"\u2126" },
        { "angstrom sign", u"\u212B" },
        { "rounded ve", u"\u1C80" },
        { "Io", u"\u0401" },
        { "Io and io", u"\u0451\u0401" },
        { "Ukrainian i", u"\u0406\u0456" },
        { "a NUL", u"\0"sv },
        { "a NUL between letters", u"a\0b"sv },
        { "a lone high surrogate", u"\xD801" },
        { "a lone low surrogate", u"\xDC00" },
        { "Deseret capital", u"\U00010400" },
    };
    std::vector<std::string> wrong;
    for (const auto &c : cases)
        compare(textOf(c.text), c.name, items, wrong);
    EXPECT_TRUE(wrong.empty()) << joined(wrong);
}

TEST(TextMatcherFolding, AMebibyteNeedleFindsWhatQtFinds)
{
    // Text of 32 letters, varied as pasted text is, looked for in capitals: on the bytes (ASCII,
    // Cyrillic in either encoding) and decoded (Greek); in a text that holds it, one that holds
    // it but for one letter in its middle, and the fixed items.
    const std::size_t length = std::size_t(1) << 20;
    const struct
    {
        const char *name;
        char16_t first; // of the 32 small letters; the capitals are 32 below
        bool windows1251;
    } alphabets[] = {
        { "ASCII", u'a' - 1, false },
        { "Cyrillic in UTF-8", u'\u0430', false },
        { "Cyrillic in Windows-1251", u'\u0430', true },
        { "Greek", u'\u03B1', false },
    };
    std::vector<std::string> wrong;
    for (const auto &a : alphabets) {
        // ASCII has 26 letters from "a": the rest are "`", "{", "|", "}", "~" and DEL, whose
        // capitals 32 below are themselves. In no order: a text that repeats itself costs
        // Qt's search and the matcher's alike time in the square of its length.
        std::vector<char16_t> letters(length + 1);
        std::mt19937 random(27);
        for (char16_t &small : letters)
            small = char16_t(a.first + random() % 32);
        letters[length / 2 + 1] = char16_t(a.first + (letters[length / 2] - a.first + 1) % 32);
        auto letter = [&](std::size_t i) { return letters[i]; };
        QString needle(qsizetype(length), QChar(u' '));
        std::string bytes = "x", missing = "x";
        for (std::size_t i = 0; i < length; ++i) {
            const char16_t small = letter(i);
            needle[qsizetype(i)] = QChar(small).toUpper();
            const char16_t put = i == length / 2 ? letter(i + 1) : small;
            if (a.windows1251) {
                bytes += char(0xE0 + (small - a.first));
                missing += char(0xE0 + (put - a.first));
            } else {
                bytes += utf8Of(small);
                missing += utf8Of(put);
            }
        }
        ASSERT_NE(letter(length / 2), letter(length / 2 + 1));
        std::vector<Item> items;
        for (std::string &fixedBytes : fixedItems())
            items.push_back(itemOf(std::move(fixedBytes)));
        items.push_back(itemOf(bytes + "y"));
        items.push_back(itemOf(missing + "y"));
        compare(needle, a.name, items, wrong);
    }
    EXPECT_TRUE(wrong.empty()) << joined(wrong);
}

} // namespace
