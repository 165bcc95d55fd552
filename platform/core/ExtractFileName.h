#pragma once

#include <string_view>

// The file name of `path` without its directory: everything after the last directory
// separator, or the whole path when it has none. On POSIX the separator is "/" alone ("\" and
// ":" are ordinary characters of a file name there); on Windows it is "\" or ":".
std::string_view ExtractFileName(std::string_view path);
