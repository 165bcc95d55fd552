#include "TextMatcher.h"

#include "DisplayText.h"

#include <algorithm>

bool TextMatcher::Matches(std::string_view bytes) const
{
    // Plain ASCII reads the same in every encoding the display knows and needs no copy: Qt
    // searches it as Latin-1 in place. Only the other lines are decoded first.
    const bool ascii = std::none_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (ascii) {
        const QLatin1StringView shown(bytes.data(), static_cast<qsizetype>(bytes.size()));
        return shown.indexOf(text_, 0, Qt::CaseInsensitive) >= 0;
    }
    return IndexIn(DisplayText(bytes)) >= 0;
}
