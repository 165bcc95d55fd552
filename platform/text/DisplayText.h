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

// Whether DisplayText(bytes) is `bytes` read as Latin-1, so that they can be searched or shown
// in place without decoding: true for plain ASCII, which reads the same in either encoding.
bool ShownAsLatin1(std::string_view bytes);

// What the first byte of `bytes` alone tells of the first character DisplayText(bytes) shows:
// an ASCII byte is that character, any other byte starts a character beyond ASCII; -1 when the
// byte cannot tell (an empty text, or one that may start with a byte-order mark, which may not
// be shown). Lets a search pass over texts without decoding them.
int ShownLeadByte(std::string_view bytes);

} // namespace iniview
