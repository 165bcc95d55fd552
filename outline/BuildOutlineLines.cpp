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
    // Lines 1 and up: the blank ones go, the others are trimmed and put behind one tab (a
    // section) or two. Kept lines are put down over the blank ones in one pass from the top,
    // which gives the same list as deleting each blank line from the bottom up, without moving
    // the tail once per deletion; the pass reads only the lines' records, which know their
    // ends, as the bytes are long out of the cache.
    lines.KeepTrimmed(
        1, [](const TStringList::Trim &trim) { return trim.bracketed ? sectionTabs : entryTabs; });
}
