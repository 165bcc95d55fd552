#pragma once

#include <string>

class TStringList;

namespace iniview {

// Replaces `lines` with the outline lines of the file at `path` (its bytes as the file system
// holds them): the file's lines (TStringList::LoadFromFile), its name without its directory
// put before them as line 0 (ExtractFileName), then BuildOutlineLines. This is the whole of
// what the choose-file command does between clearing the outline and assigning it.
//
// Raises what LoadFromFile raises (EFOpenError, EOutOfMemory) and EOutOfMemory from the later
// steps; `lines` then holds no outline lines and is for the caller to release.
void LoadOutlineLines(TStringList &lines, const std::string &path);

} // namespace iniview
