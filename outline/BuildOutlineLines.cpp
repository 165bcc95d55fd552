#include "outline/BuildOutlineLines.h"

#include "core/lines/TStringList.h"

#include <cstddef>
#include <string_view>

namespace {

constexpr std::size_t sectionTabs = 1;
constexpr std::size_t entryTabs = 2;

} // namespace

void BuildOutlineLines(TStringList &lines)
{
    // One pass from the top: kept lines are swapped down over the blank ones and the blank
    // ones are cut off at the end, which gives the same list as deleting each blank line
    // from the bottom up, without moving the tail once per deletion.
    std::size_t kept = 1;
    const std::size_t count = lines.Count();
    for (std::size_t index = 1; index < count; ++index) {
        // The indent is all tabs, so it is cut off with the blanks.
        const TStringList::Trim trim = lines.Trimmed(index);
        if (trim.length == 0)
            continue;
        const bool section = trim.front == '[' && trim.back == ']';
        if (kept != index)
            lines.Exchange(kept, index);
        lines.PutTrimmed(kept, section ? sectionTabs : entryTabs);
        ++kept;
    }
    lines.Truncate(kept);
}
