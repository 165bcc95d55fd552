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
    // One pass from the top: each kept line is put down over the blank ones before it and
    // what is left over is cut off at the end, which gives the same list as deleting each
    // blank line from the bottom up, without moving the tail once per deletion.
    std::size_t kept = 1;
    const std::size_t count = lines.Count();
    for (std::size_t index = 1; index < count; ++index) {
        // The indent is all tabs, so it is cut off with the blanks. Both read only the line's
        // record, which knows its ends: the bytes are long out of the cache.
        const TStringList::Trim trim = lines.Trimmed(index);
        if (trim.length == 0)
            continue;
        lines.PutTrimmed(kept, trim.bracketed ? sectionTabs : entryTabs, index);
        ++kept;
    }
    lines.Truncate(kept);
}
