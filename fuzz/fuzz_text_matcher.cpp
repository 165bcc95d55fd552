// Matching as shown against Qt as the reference: TextMatcher answers exactly what
// QString::indexOf(text, 0, Qt::CaseInsensitive) answers on DisplayText of the bytes, and
// StartsWithIgnoringCase what QString::startsWith does, with and without the encoding given.
//
// The first byte: bits 0-2 the length of the text looked for, bit 3 whether the bytes after it
// are taken as they are or as characters of the alphabet below written in UTF-8, bit 4
// whether the text is taken from the alphabet or is the first characters of the bytes' own
// shown text (so that long matches happen), bit 5 whether the text's characters are any
// UTF-16 units at all (NUL and lone surrogates included), two bytes each, rather than letters
// of the alphabet, one byte each. Then the text's characters, then the bytes searched.
#include "Check.h"

#include "text/DisplayText.h"
#include "text/TextMatcher.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace iniview;

namespace {

// Characters whose folding or encodings need care: ASCII letters and the two outside ASCII
// that fold to ASCII (Kelvin sign, long s), dotted and dotless i, Cyrillic of both cases in
// and outside Windows-1251, the letters beyond it that fold into Cyrillic, micro and mu, Greek
// with its final sigma and the combining mark that folds to iota, ohm and angstrom signs, a
// combining acute, Cherokee (which folds to its capitals), a byte-order mark, the replacement
// character, a control character that Windows-1251 leaves undefined, NUL, and characters
// beyond the Basic Multilingual Plane (Deseret folds within its plane).
const char32_t alphabet[] = { U'a', U'A', U'k', U'K', U's', U'S', U'i', U'I', U'=', U' ', U'\u212A',
    U'\u017F', U'\u0130', U'\u0131', U'\u0430', U'\u0410', U'\u0451', U'\u0401', U'\u0456',
    U'\u0406', U'\u0432', U'\u1C80', U'\u0442', U'\u1C84', U'\u1C85', U'\u0463', U'\u1C87',
    U'\u00B5', U'\u03BC', U'\u039C', U'\u03C3', U'\u03C2', U'\u03A3', U'\u0345', U'\u03B9',
    U'\u2126', U'\u03C9', U'\u212B', U'\u00E5', U'\u0301', U'e', U'\u00E9', U'\u00C9', U'\u13A0',
    U'\uAB70', U'\uFEFF', U'\uFFFD', U'\u0098', U'\0', U'\U00010400', U'\U00010428', U'\U0001F600',
    U'\u00DF', U'\u1E9E' };
constexpr std::size_t letters = sizeof alphabet / sizeof alphabet[0];

void appendUtf8(std::string &bytes, char32_t point)
{
    const QByteArray encoded = QString::fromUcs4(&point, 1).toUtf8();
    bytes.append(encoded.constData(), std::size_t(encoded.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    const std::size_t length = mode & 7;
    const bool anyUnits = mode & 32;
    const std::size_t textBytes = anyUnits ? 2 * length : length;
    if (size < 1 + textBytes)
        return 0;
    const std::string_view rest(
        reinterpret_cast<const char *>(data) + 1 + textBytes, size - 1 - textBytes);
    std::string bytes;
    if (mode & 8) {
        for (const char byte : rest)
            appendUtf8(bytes, alphabet[static_cast<std::uint8_t>(byte) % letters]);
    } else {
        bytes.assign(rest);
    }
    const QString shown = DisplayText(bytes);

    QString text;
    if (mode & 16) {
        // A piece of the shown text from where the first text byte says, in other case.
        const qsizetype from = shown.isEmpty() ? 0 : data[1 % size] % shown.size();
        text = shown.mid(from, qsizetype(length) * 3).toUpper();
    } else if (anyUnits) {
        for (std::size_t i = 0; i < length; ++i)
            text += QChar(char16_t(data[1 + 2 * i] | data[2 + 2 * i] << 8));
    } else {
        for (std::size_t i = 0; i < length; ++i) {
            const char32_t point = alphabet[data[1 + i] % letters];
            // Not by fromUcs4, which would take a leading U+FEFF for a byte-order mark.
            if (point < 0x10000) {
                text += QChar(char16_t(point));
            } else {
                text += QChar(QChar::highSurrogate(point));
                text += QChar(QChar::lowSurrogate(point));
            }
        }
    }

    const bool contains = shown.indexOf(text, 0, Qt::CaseInsensitive) >= 0;
    const TextMatcher matcher(text);
    TextMatcher::Scratch scratch;
    Require(matcher.Matches(bytes, scratch) == contains, "TextMatcher finds what Qt finds");
    Require(matcher.Matches(bytes, scratch) == contains, "TextMatcher finds it again");
    if (matcher.Screens() && contains) {
        // The first place a match may begin passes over none: the text is still found after
        // the bytes before it are cut off, where that leaves their encoding as it was.
        const std::size_t place = matcher.NextCandidate(bytes, 0);
        Require(place < bytes.size(), "a text found has a place to begin");
        const std::string_view after = std::string_view(bytes).substr(place);
        if (IsUtf8(after) == IsUtf8(bytes))
            Require(matcher.Matches(after, scratch), "the text is found from its first place on");
    }

    if (!text.isEmpty()) {
        const bool starts = shown.startsWith(text, Qt::CaseInsensitive);
        Require(StartsWithIgnoringCase(bytes, text) == starts,
            "StartsWithIgnoringCase tells what Qt tells");
        Require(StartsWithIgnoringCase(bytes, text, IsUtf8(bytes)) == starts,
            "StartsWithIgnoringCase with the encoding given tells the same");
    }
    return 0;
}
