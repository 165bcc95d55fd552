#include "BuildOutlineLines.h"

#include "TStringList.h"

#include <string_view>

namespace {

constexpr std::string_view sectionPrefix = "\t";
constexpr std::string_view entryPrefix = "\t\t";

bool isBlank(char byte)
{
    return byte == ' ' || byte == '\t';
}

} // namespace

void BuildOutlineLines(TStringList &lines)
{
    // One pass from the top: kept lines are swapped down over the blank ones and the blank
    // ones are cut off at the end, which gives the same list as deleting each blank line
    // from the bottom up, without moving the tail once per deletion.
    std::size_t kept = 1;
    const std::size_t count = lines.Count();
    for (std::size_t index = 1; index < count; ++index) {
        const std::string_view line = lines.Strings(index);
        std::size_t first = 0;
        std::size_t last = line.size();
        while (first < last && isBlank(line[first]))
            ++first;
        while (last > first && isBlank(line[last - 1]))
            --last;
        if (first == last)
            continue;
        const bool section = line[first] == '[' && line[last - 1] == ']';
        if (kept != index)
            lines.Exchange(kept, index);
        lines.PutPrefixed(kept, section ? sectionPrefix : entryPrefix, first, last - first);
        ++kept;
    }
    lines.Truncate(kept);
}
