#pragma once

#include <QString>

#include <string>

// The bytes of `path` as the file system holds them. Qt decodes file names as UTF-8 and turns
// bytes that are not into U+FFFD, so such a name cannot be encoded back; each component that
// holds U+FFFD is looked up among the entries of its folder instead, and the entry that
// decodes to it gives its bytes. Other components are encoded as usual.
std::string NativePath(const QString &path);
