// The on-screen decoding of 8-bit text: UTF-8 when the bytes are well-formed UTF-8, else
// Windows-1251, both against references of their own; the character reader against the whole
// decoding.
#include "Check.h"

#include "text/DisplayChars.h"
#include "text/DisplayText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using namespace iniview;

namespace {

// The code points of well-formed UTF-8 as UTF-16, or nothing: decoded by the bit patterns,
// then overlong forms, surrogates and values above U+10FFFF refused.
std::optional<std::u16string> ReferenceUtf8(std::string_view bytes)
{
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = std::uint8_t(bytes[i]);
        std::size_t length = 0;
        char32_t point = 0;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (bytes.size() - i < length)
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = std::uint8_t(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            point = point << 6 | (next & 0x3F);
        }
        constexpr char32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (point < least[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
            return std::nullopt;
        if (point < 0x10000) {
            text += char16_t(point);
        } else {
            text += char16_t(0xD800 + ((point - 0x10000) >> 10));
            text += char16_t(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
        i += length;
    }
    return text;
}

// Windows-1251 from 0x80 on; 0x98, which it leaves undefined, stays U+0098.
constexpr std::array<char16_t, 64> cp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

char16_t ReferenceCp1251(std::uint8_t byte)
{
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return char16_t(0x0410 + (byte - 0xC0)); // А to я in order
    return cp1251High[byte - 0x80];
}

// What DisplayChars reads from `offset` to the end, as UTF-16.
std::u16string ReadChars(std::string_view bytes, bool utf8, std::size_t offset)
{
    std::u16string text;
    for (DisplayChars chars(bytes, utf8, offset); !chars.AtEnd();) {
        const char32_t point = chars.Next();
        if (point < 0x10000) {
            text += char16_t(point);
        } else {
            text += char16_t(0xD800 + ((point - 0x10000) >> 10));
            text += char16_t(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
    }
    return text;
}

// The reader agrees with DisplayText from the start and from a character half way.
void CheckAgainstWhole(std::string_view bytes, const std::u16string &text)
{
    const bool utf8 = IsUtf8(bytes);
    const std::size_t first = DisplayChars::FirstOffset(bytes, utf8);
    Require(ReadChars(bytes, utf8, first) == text, "DisplayChars reads what DisplayText shows");
    DisplayChars half(bytes, utf8, first);
    std::size_t skipped = 0;
    while (!half.AtEnd() && half.Offset() < first + (bytes.size() - first) / 2)
        skipped += half.Next() < 0x10000 ? 1 : 2;
    Require(ReadChars(bytes, utf8, half.Offset()) == text.substr(skipped),
        "DisplayChars goes on from any character's offset");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const QString shown = DisplayText(bytes);
    const std::u16string text(
        reinterpret_cast<const char16_t *>(shown.utf16()), static_cast<std::size_t>(shown.size()));

    CheckAgainstWhole(bytes, text);
    const std::optional<std::u16string> utf8 = ReferenceUtf8(bytes);
    Require(IsUtf8(bytes) == utf8.has_value(), "IsUtf8 accepts exactly well-formed UTF-8");
    if (utf8) {
        // One leading byte-order mark is left out, and only one.
        const bool mark = bytes.substr(0, 3) == "\xEF\xBB\xBF";
        Require(text == utf8->substr(mark ? 1 : 0), "UTF-8 is shown as its code points");
        return 0;
    }
    Require(text.size() == bytes.size(), "other text is shown one character per byte");
    for (std::size_t i = 0; i < bytes.size(); ++i)
        Require(text[i] == ReferenceCp1251(std::uint8_t(bytes[i])),
            "other text is shown as Windows-1251");
    return 0;
}
