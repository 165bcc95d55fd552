#include "widgets/outline/TextMatcher.h"

#include "text/DisplayText.h"

namespace iniview {

bool TextMatcher::Matches(std::string_view bytes) const
{
    // Such text needs no copy: Qt searches it as Latin-1 in place. Only the others are decoded.
    if (ShownAsLatin1(bytes)) {
        const QLatin1StringView shown(bytes.data(), static_cast<qsizetype>(bytes.size()));
        return shown.indexOf(text_, 0, Qt::CaseInsensitive) >= 0;
    }
    return IndexIn(DisplayText(bytes)) >= 0;
}

} // namespace iniview
