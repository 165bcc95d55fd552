#pragma once

#include <string_view>

namespace iniview {

// The file name of `path` without its directory: everything after the last "/", or the whole
// path when it has none. "\" and ":" are ordinary characters of a file name here.
std::string_view ExtractFileName(std::string_view path);

} // namespace iniview
