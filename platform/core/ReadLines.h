#pragma once

class LineTable;
class ReadOnlyFile;
class TextBuffer;

// Reads the text of `file` from its start into the empty `text` and splits it into `lines`
// as it arrives (see LineSplitter); the text ends at its first NUL, whose bytes and what
// follows are dropped. A large file is read by a second thread while this one splits what
// has arrived, so the two overlap; the bytes never move once read. Raises EFOpenError on a
// read error and EOutOfMemory when the text or its lines do not fit; `text` and `lines` are
// then unspecified.
void ReadLines(ReadOnlyFile &file, TextBuffer &text, LineTable &lines);
