#pragma once

#include <string>

namespace iniview {

// `path` made absolute against the current directory, with "." and ".." resolved by name
// only: symbolic links are left as they are. An absolute path comes back lexically
// normalised; if the current directory cannot be read, a relative path comes back unchanged.
std::string AbsolutePath(const std::string &path);

} // namespace iniview
