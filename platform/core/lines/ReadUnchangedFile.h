#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace iniview {

class ReadOnlyFile;

// Opens the file at `path` (a ReadOnlyFile) and runs `read` on it, which returns the bytes it
// took from the file's start; then checks that the file did not change meanwhile: by its
// name, size, times and lease (ReadOnlyFile::Changed), and where no lease was held by
// comparing those bytes with the file's again (FileHolds). If it did, closes it and
// runs `read` again on a fresh open, a few times at most, so what `read` last took is one
// version of the file. `read` must start afresh each time. The file is closed when this
// returns.
//
// Raises EFOpenError when the file cannot be opened or read, when it changes while each
// attempt reads it ("... The file changed while it was read"), or when a read met the end of
// an unchanged file before its size ("... The read ended before the end of the file"), and
// whatever `read` raises.
void ReadUnchangedFile(
    const std::string &path, const std::function<std::string_view(ReadOnlyFile &)> &read);

} // namespace iniview
