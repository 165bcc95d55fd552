#pragma once

#include <string>
#include <string_view>

// The failure texts the tests expect, spelled once. A failure's message is what it carries
// (and what tools/outline-dump prints); its box text is what the exception display shows,
// with the full stop it adds.

// The message of a file at `path` that cannot be opened, for the system's text `cause`
// ("No such file or directory").
std::string CannotOpenFileMessage(std::string_view path, std::string_view cause);
std::string CannotOpenFileBox(std::string_view path, std::string_view cause);

// The message of lines the outline rejects.
inline constexpr const char *fileLoadErrorMessage = "File load error";
inline constexpr const char *fileLoadErrorBox = "File load error.";
