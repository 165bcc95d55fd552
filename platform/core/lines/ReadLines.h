#pragma once

#include <cstddef>
#include <string_view>

namespace iniview {

class LineTable;
class ReadOnlyFile;
class TextBuffer;

// Reads the text of `file` from its start into the empty `text` and splits it into `lines`,
// which holds no records (see LineSplitter): the text ends at its first NUL, whose bytes and
// what follows are dropped, or where the file ends.
//
// The buffer is reserved once, for the file's size but never more than the machine's memory
// could hold, so a file that claims far more than it holds (a sparse one) costs only what it
// holds; `spare` bytes more stay free after the text. The bytes never move once read, unless
// that reservation could not be had: the buffer then starts smaller and grows. The records are
// reserved for the whole text from the start, by a generous guess, and grow only for lines
// shorter than that.
//
// One thread (`threads` 1, or a buffer that must grow) reads the file stretch after stretch and
// splits each into the table. Several (`threads` 0: as the size and the CPUs this process may
// use suit, see ThreadsFor) take the file's parts of `stretch` bytes (0: one huge page), each
// as it comes, read each into its place in the text and split it into records of their own
// while its bytes are in the cache; no thread takes turns with another: the parts are joined
// in file order by whichever thread finishes one that the parts before it allow, and their
// records are copied into the table by any thread. A thread waits only when it has run two
// parts per thread ahead of the joins, so the records waiting to be joined stay bounded. No
// part after the end of the text is read, however many threads read. Where threads cannot be
// started, those that did, this one among them, read it all.
//
// Returns whether the text ended at a NUL. Raises EFOpenError on a read error and EOutOfMemory
// when the text or its lines do not fit; `text` and `lines` are then unspecified. Whether the
// file changed or ended early meanwhile is for the caller to ask `file`.
bool ReadLines(ReadOnlyFile &file, TextBuffer &text, LineTable &lines, std::size_t threads = 0,
    std::size_t spare = 0, std::size_t stretch = 0);

// Whether the first bytes of `file` are `bytes` still: they are read again in stretches, by as
// many threads as ReadLines would read them with (`threads` as there), each into a small
// buffer of its own, and compared, so no second copy of the file is held. Tells a change that
// leaves the size and the times alone, as a writer through a shared mapping makes. Raises
// EFOpenError on a read error.
bool FileHolds(const ReadOnlyFile &file, std::string_view bytes, std::size_t threads = 0);

} // namespace iniview
