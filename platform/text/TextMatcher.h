#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace iniview {

// Where `text` first occurs in `shown`, ignoring case as every search of shown text does
// (QString::indexOf with Qt::CaseInsensitive: Qt's simple case folding, one UTF-16 unit at a
// time); -1 when it does not. An empty `text` occurs at 0.
qsizetype IndexIgnoringCase(QStringView shown, QStringView text);

// Whether DisplayText(bytes) starts with `typed`, ignoring case as IndexIgnoringCase does.
// Reads only the first characters of `bytes`, as many as `typed` holds, in both of the
// encodings DisplayText may choose; only where the two readings disagree must the whole of
// `bytes` be known to be UTF-8 or not, which `utf8` tells when the caller knows it (IsUtf8),
// and which is otherwise read from the bytes. Allocates nothing when `typed` is short.
bool StartsWithIgnoringCase(
    std::string_view bytes, QStringView typed, std::optional<bool> utf8 = std::nullopt);

// Whether the text shown for some bytes (DisplayText) contains a given text: exactly when
// IndexIgnoringCase(DisplayText(bytes), Text()) >= 0, found without building that string.
//
// A text whose characters fold (as Qt folds them) to ASCII or to a character of Windows-1251
// (the Cyrillic alphabet and the rest of that code page) is looked for in the bytes
// themselves: each of its characters stands for the few byte sequences that show a character
// folding to the same, in UTF-8 and in Windows-1251, and whether the bytes are UTF-8 is read
// only for bytes that hold a candidate. Any other text is looked for by Qt in the shown text of
// the bytes that may hold it, decoded a stretch at a time into the caller's Scratch, so no
// more than a stretch is ever decoded at once, however long the bytes are.
//
// A matcher does not change once made, and may be used on several threads at once, each with
// a Scratch of its own.
class TextMatcher
{
public:
    // Space in which a stretch of shown text is decoded; grows once to a bounded size (a few
    // thousand characters more than Text()) and is then reused.
    class Scratch
    {
        friend class TextMatcher;
        std::vector<char16_t> units_;
    };

    explicit TextMatcher(const QString &text);

    const QString &Text() const { return text_; }
    // Whether Text() is looked for in the bytes themselves, without decoding them.
    bool OnBytes() const { return onBytes_; }

    // Whether DisplayText(bytes) contains Text(); an empty Text() is in every text. Gives up
    // with false once `stop` (when given) is true, which it reads between stretches of a long
    // text.
    bool Matches(
        std::string_view bytes, Scratch &scratch, const std::atomic<bool> *stop = nullptr) const;
    // Whether NextCandidate can pass over bytes without matching them: for a text of two or
    // more characters that ASCII bytes alone show, and for one holding two such characters
    // next to each other.
    bool Screens() const { return screens_; }
    // The first place from `from` on where a match of Text() in `bytes`, or in any part of
    // them, may begin; bytes.size() when there is none. Every part of `bytes` that Matches
    // accepts holds such a place, so the parts between two places need no other look. Where
    // not Screens(), every place is one.
    std::size_t NextCandidate(std::string_view bytes, std::size_t from) const;
    // The same for a single use.
    bool Matches(std::string_view bytes) const
    {
        Scratch scratch;
        return Matches(bytes, scratch);
    }

private:
    // One UTF-16 unit of Text(), as the byte sequences that show a character folding to it.
    struct Unit
    {
        // The bytes that Windows-1251 shows as such a character; for a unit whose characters
        // are all ASCII, exactly those ASCII bytes, which show them in either encoding.
        std::array<std::uint64_t, 4> windows1251 {};
        // The UTF-8 forms of such characters: up to three bytes each, in the low bytes first,
        // with their lengths.
        std::vector<std::pair<std::uint32_t, unsigned>> utf8;
        // Whether every such character is ASCII: matched on the byte alone, in either encoding.
        bool ascii = true;

        bool InWindows1251(unsigned char byte) const
        {
            return windows1251[byte >> 6] >> (byte & 63) & 1;
        }
    };

    bool matchesOnBytes(std::string_view bytes, const std::atomic<bool> *stop) const;
    // With screens_: the first place from `at` on, below `to`, where the bytes of firstEnd_
    // and, apart_ bytes after them, those of lastEnd_ are, the bytes up to `to` + apart_ being
    // readable; `to` when there is none.
    std::size_t nextEnds(const unsigned char *data, std::size_t at, std::size_t to) const;
    // The first offset from `at` on, below `to`, of a byte that may start a match; `to` when
    // there is none.
    std::size_t nextStart(const unsigned char *data, std::size_t at, std::size_t to) const;
    bool matchesAt(std::string_view bytes, std::size_t at, std::optional<bool> &utf8,
        std::size_t &first, const std::atomic<bool> *stop) const;
    bool matchesShown(
        std::string_view bytes, Scratch &scratch, const std::atomic<bool> *stop) const;

    QString text_;
    bool onBytes_ = true;
    // Each distinct unit of Text() once, and Text() as the kinds of its units.
    std::vector<Unit> kinds_;
    std::vector<std::uint16_t> units_;
    // The bytes that may start a match: those of the first unit in either encoding.
    std::array<bool, 256> starts_ {};
    // The one such byte, or -1 when there are several (then starts_ tells them).
    int onlyStart_ = -1;
    // For a text of two or more ASCII units (ends_): the bytes of its first unit and of its
    // last one, apart_ bytes apart (each of one or two, the second then repeating the first).
    // Else, where two neighbouring units are ASCII: their bytes, one apart, the first of them
    // after_ to afterMost_ bytes after a match's start.
    bool ends_ = false;
    bool screens_ = false;
    std::array<unsigned char, 2> firstEnd_ {};
    std::array<unsigned char, 2> lastEnd_ {};
    std::size_t apart_ = 0;
    std::size_t after_ = 0;
    std::size_t afterMost_ = 0;
};

} // namespace iniview
