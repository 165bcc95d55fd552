#include "LineLists.h"

TStringList listOf(const std::vector<std::string> &lines)
{
    TStringList list;
    for (const std::string &line : lines)
        list.Add(line);
    return list;
}

std::vector<std::string> linesOf(const TStringList &list)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.Count(); ++i)
        lines.emplace_back(list.Strings(i));
    return lines;
}
