#include "outline/LoadOutlineLines.h"

#include "core/ExtractFileName.h"
#include "core/lines/TStringList.h"
#include "outline/BuildOutlineLines.h"

namespace iniview {

void LoadOutlineLines(TStringList &lines, const std::string &path)
{
    lines.LoadFromFile(path);
    lines.Insert(0, ExtractFileName(path));
    BuildOutlineLines(lines);
}

} // namespace iniview
