#pragma once

#include <QString>

#include <string>

namespace iniview {

// The bytes of `path` as the file system holds them. Qt decodes file names as UTF-8 and turns
// bytes that are not into U+FFFD, so such a name cannot be encoded back; each component that
// holds U+FFFD is looked up among the entries of its folder instead, and the one entry that
// decodes to it gives its bytes. Other components, and one that no entry decodes to, are
// encoded as usual. Raises EFOpenError (with the system's text for EILSEQ) when two or more
// entries decode to the same component: the text cannot tell which file was meant, and none
// is guessed.
std::string NativePath(const QString &path);

} // namespace iniview
