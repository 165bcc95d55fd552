#include "text/DisplayText.h"

#include "text/DisplayChars.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstring>

namespace iniview {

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
        if (end - at < more || *at < low || *at > high)
            return false;
        for (++at, --more; more > 0; --more, ++at) {
            if ((*at & 0xC0) != 0x80)
                return false;
        }
    }
    return true;
}

QString DisplayText(std::string_view bytes)
{
    const bool utf8 = IsUtf8(bytes);
    if (!utf8) {
        // One character per byte.
        QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
        QChar *out = text.data();
        for (DisplayChars chars(bytes, false); !chars.AtEnd();)
            *out++ = QChar(static_cast<char16_t>(chars.Next()));
        return text;
    }
    bytes.remove_prefix(DisplayChars::FirstOffset(bytes, true));
    // A mark left after the first one is a character of the text, so Qt must keep it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace iniview
