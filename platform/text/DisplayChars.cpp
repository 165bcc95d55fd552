#include "text/DisplayChars.h"

#include <QStringDecoder>

#include <array>

namespace iniview {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Each byte of Windows-1251 decoded by Qt on its own, once.
const std::array<char16_t, 256> &windows1251Table()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> result {};
        for (int byte = 0; byte < 256; ++byte) {
            QStringDecoder decoder("windows-1251", QStringConverter::Flag::Stateless);
            const char single = static_cast<char>(byte);
            const QString decoded
                = decoder.isValid() ? decoder.decode(QByteArrayView(&single, 1)) : QString();
            result[static_cast<std::size_t>(byte)] = decoded.size() == 1 && !decoder.hasError()
                ? decoded[0].unicode()
                : byte < 0x80 ? static_cast<char16_t>(byte)
                              : u'\uFFFD';
        }
        return result;
    }();
    return table;
}

} // namespace

DisplayChars::DisplayChars(std::string_view bytes, bool utf8, std::size_t offset)
    : begin_(reinterpret_cast<const unsigned char *>(bytes.data()))
    , at_(begin_ + offset)
    , end_(begin_ + bytes.size())
    , windows1251_(utf8 ? nullptr : windows1251Table().data())
{ }

std::size_t DisplayChars::FirstOffset(std::string_view bytes, bool utf8)
{
    // Only the one mark is left out: a second one is a character of the text. Byte by byte,
    // so a text that starts otherwise is read no further than its first byte.
    for (std::size_t at = 0; at < byteOrderMark.size(); ++at) {
        if (!utf8 || at >= bytes.size() || bytes[at] != byteOrderMark[at])
            return 0;
    }
    return byteOrderMark.size();
}

} // namespace iniview
