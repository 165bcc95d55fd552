#pragma once

#include <cstddef>
#include <string_view>

namespace iniview {

// The characters DisplayText shows for some bytes, read one at a time without building a
// string, so that a part of a long text can be measured or drawn from anywhere in it. The
// bytes must outlive the reader.
class DisplayChars
{
public:
    // Reads the characters shown for `bytes` from the first; `utf8` must be IsUtf8(bytes),
    // which a caller may keep from an earlier reading of the same bytes.
    DisplayChars(std::string_view bytes, bool utf8)
        : DisplayChars(bytes, utf8, FirstOffset(bytes, utf8))
    { }
    // The same from byte `offset`, which must be where a character starts: an Offset() of an
    // earlier reader of the same bytes.
    DisplayChars(std::string_view bytes, bool utf8, std::size_t offset);

    // The byte offset of the first shown character of `bytes` (whose IsUtf8 is `utf8`): past a
    // leading byte-order mark in UTF-8, else 0.
    static std::size_t FirstOffset(std::string_view bytes, bool utf8);

    bool AtEnd() const { return at_ == end_; }
    // The byte offset of the next character.
    std::size_t Offset() const { return static_cast<std::size_t>(at_ - begin_); }
    // The next character, moving past it; not at the end.
    char32_t Next()
    {
        if (windows1251_)
            return windows1251_[*at_++];
        if (*at_ < 0x80) // most text is ASCII
            return *at_++;
        return nextMultibyte();
    }

private:
    // The code point of the well-formed UTF-8 sequence of two to four bytes at at_.
    char32_t nextMultibyte()
    {
        char32_t point = *at_++;
        if (point >= 0xF0) {
            point = (point & 0x07) << 18 | (at_[0] & 0x3Fu) << 12 | (at_[1] & 0x3Fu) << 6
                | (at_[2] & 0x3Fu);
            at_ += 3;
        } else if (point >= 0xE0) {
            point = (point & 0x0F) << 12 | (at_[0] & 0x3Fu) << 6 | (at_[1] & 0x3Fu);
            at_ += 2;
        } else {
            point = (point & 0x1F) << 6 | (at_[0] & 0x3Fu);
            at_ += 1;
        }
        return point;
    }

    const unsigned char *begin_;
    const unsigned char *at_;
    const unsigned char *end_;
    const char16_t *windows1251_; // the character of each byte; null for UTF-8
};

} // namespace iniview
