#pragma once

#include <cstddef>

namespace iniview {

class LineTable;
class ReadOnlyFile;
class TextBuffer;

// Reads the text of `file` from its start into the empty `text` and splits it into `lines`
// (see LineSplitter); the text ends at its first NUL, whose bytes and what
// follows are dropped. The bytes never move once read. Raises EFOpenError on a
// read error and EOutOfMemory when the text or its lines do not fit; `text` and `lines` are
// then unspecified.
//
// A large file is read and split in `parts` stretches at once, each by a thread of its own
// (0: as many as the file's size and the CPUs this process may use suit, see UsableCpus;
// 1: in turn, by this thread). Where the threads cannot be started, it is read in turn.
// Whether the file changed or ended early meanwhile is for the caller to ask `file`.
void ReadLines(ReadOnlyFile &file, TextBuffer &text, LineTable &lines, std::size_t parts = 0);

} // namespace iniview
