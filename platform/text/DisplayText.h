#pragma once

#include <QString>

#include <string_view>

namespace iniview {

// The characters shown on screen for 8-bit text that is kept as bytes: valid UTF-8 is decoded
// as UTF-8 (a leading byte-order mark is then left out), anything else as Windows-1251, one
// character per byte (a byte that code page leaves undefined gives the C1 control character
// of the same number, as Windows does). Only the shown text is decoded; the bytes stay as
// they are wherever they are kept.
QString DisplayText(std::string_view bytes);

// Whether `bytes` is well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view bytes);

} // namespace iniview
