/*
 * Turns bytes into the text to show. DisplayText has IsUtf8 check the whole input first, then
 * takes one of two paths: Qt's UTF-8 decoder, or a table lookup that gives one character per byte.
 * A single malformed sequence anywhere sends the entire text down the table path. The table is
 * built on first use and shared by later calls.
 */
#include "DisplayText.h"

#include <QStringDecoder>

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Each byte of Windows-1251 decoded on its own, once.
const std::array<char16_t, 256> &cp1251Table()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> result {};
        for (int byte = 0; byte < 256; ++byte) {
            QStringDecoder decoder("windows-1251", QStringConverter::Flag::Stateless);
            const char single = static_cast<char>(byte);
            const QString decoded
                = decoder.isValid() ? decoder.decode(QByteArrayView(&single, 1)) : QString();
            // Without a usable decoder, or when a byte does not decode to exactly one unit, ASCII
            // bytes stand for themselves and the rest become U+FFFD, so every entry is filled.
            result[static_cast<std::size_t>(byte)] = decoded.size() == 1 && !decoder.hasError()
                ? decoded[0].unicode()
                : byte < 0x80 ? static_cast<char16_t>(byte)
                              : u'\uFFFD';
        }
        return result;
    }();
    return table;
}

QString fromCp1251(std::string_view bytes)
{
    const std::array<char16_t, 256> &table = cp1251Table();
    // One unit per byte makes this size exact; the loop must write every position, as the string
    // starts uninitialized.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(table[static_cast<unsigned char>(byte)]);
    return text;
}

} // namespace

bool IsUtf8(std::string_view bytes)
{
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = at + bytes.size();
    while (at != end) {
        const unsigned lead = *at++;
        if (lead < 0x80) {
            while (end - at >= 8) { // eight ASCII bytes at a time
                std::uint64_t word;
                std::memcpy(&word, at, sizeof word);
                // A set top bit in any of the eight bytes ends the skipping, and the outer loop
                // then goes on byte by byte.
                if (word & 0x8080808080808080u)
                    break;
                at += 8;
            }
            continue;
        }
        int more;
        unsigned low = 0x80, high = 0xBF; // the allowed range of the first continuation byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            if (lead == 0xE0)
                low = 0xA0; // overlong
            else if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0)
                low = 0x90; // overlong
            else if (lead == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            return false; // continuation byte, C0, C1 (overlong) or F5 and up
        }
        // The length test comes first, so `*at` is never read past the end. For example, E0 9F 80
        // fails here because 9F is below A0.
        if (end - at < more || *at < low || *at > high)
            return false;
        // The first continuation byte is already checked, so a two-byte sequence skips this loop.
        for (++at, --more; more > 0; --more, ++at) {
            if ((*at & 0xC0) != 0x80)
                return false;
        }
    }
    return true;
}

QString DisplayText(std::string_view bytes)
{
    if (!IsUtf8(bytes))
        return fromCp1251(bytes);
    if (bytes.substr(0, byteOrderMark.size()) == byteOrderMark)
        bytes.remove_prefix(byteOrderMark.size());
    // Only the one mark is dropped: a second one is a character of the text.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}
