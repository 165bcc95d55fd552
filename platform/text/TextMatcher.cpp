#include "text/TextMatcher.h"

#include "text/DisplayChars.h"
#include "text/DisplayText.h"

#include <QChar>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace iniview {

namespace {

// Bytes read between two looks at whether to stop.
constexpr std::size_t stretchBytes = std::size_t(1) << 16;
// Characters of shown text decoded at once.
constexpr std::size_t stretchUnits = 4096;

char16_t folded(char16_t unit)
{
    return static_cast<char16_t>(QChar::toCaseFolded(char32_t(unit)));
}

bool stopped(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// The character Windows-1251 shows for each byte, as DisplayChars reads it.
const std::array<char16_t, 256> &windows1251Shown()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> shown {};
        for (int byte = 0; byte < 256; ++byte) {
            const char single = static_cast<char>(byte);
            shown[std::size_t(byte)]
                = static_cast<char16_t>(DisplayChars(std::string_view(&single, 1), false).Next());
        }
        return shown;
    }();
    return table;
}

// What each byte shows in Windows-1251, folded.
const std::array<char16_t, 256> &windowsFolded()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> folds = windows1251Shown();
        for (char16_t &shown : folds)
            shown = folded(shown);
        return folds;
    }();
    return table;
}

// Every character of the Basic Multilingual Plane that Qt folds to another, by what it folds
// to. Qt's folding keeps each character in its plane, so a character beyond it never folds
// to one inside, and a character folded once folds to itself.
const std::vector<std::pair<char16_t, char16_t>> &foldedFrom()
{
    static const std::vector<std::pair<char16_t, char16_t>> pairs = [] {
        std::vector<std::pair<char16_t, char16_t>> found;
        for (char32_t point = 0; point < 0x10000; ++point) {
            const auto unit = static_cast<char16_t>(point);
            if (!QChar::isSurrogate(point) && folded(unit) != unit)
                found.emplace_back(folded(unit), unit);
        }
        std::sort(found.begin(), found.end());
        return found;
    }();
    return pairs;
}

// The UTF-8 form of a character of the Basic Multilingual Plane, first byte lowest.
std::pair<std::uint32_t, unsigned> utf8Form(char16_t unit)
{
    if (unit < 0x80)
        return { unit, 1 };
    if (unit < 0x800)
        return { std::uint32_t(0xC0 | unit >> 6) | std::uint32_t(0x80 | (unit & 0x3F)) << 8, 2 };
    return { std::uint32_t(0xE0 | unit >> 12) | std::uint32_t(0x80 | (unit >> 6 & 0x3F)) << 8
            | std::uint32_t(0x80 | (unit & 0x3F)) << 16,
        3 };
}

// IsUtf8, read a stretch at a time so that a long text can be given up on: each stretch ends
// before a byte that no valid sequence continues with, so the stretches are valid exactly
// when the whole is. False once `stop` is true.
bool isUtf8(std::string_view bytes, const std::atomic<bool> *stop)
{
    constexpr std::size_t piece = std::size_t(1) << 20;
    while (bytes.size() > piece) {
        std::size_t cut = piece;
        // No valid sequence holds more than three continuation bytes (10xxxxxx).
        while (cut > piece - 3 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        if (!IsUtf8(bytes.substr(0, cut)) || stopped(stop))
            return false;
        bytes.remove_prefix(cut);
    }
    return IsUtf8(bytes);
}

// The length of the UTF-8 sequence that `lead` starts, when it starts one; 1 otherwise.
std::size_t sequenceLength(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

} // namespace

qsizetype IndexIgnoringCase(QStringView shown, QStringView text)
{
    return shown.indexOf(text, 0, Qt::CaseInsensitive);
}

bool StartsWithIgnoringCase(std::string_view bytes, QStringView typed, std::optional<bool> utf8)
{
    if (typed.isEmpty())
        return true;
    // An ASCII byte that cannot begin a byte-order mark is the first character in either
    // encoding: most rows are told apart by it alone.
    const auto lead = bytes.empty() ? 0u : static_cast<unsigned char>(bytes[0]);
    if (!bytes.empty() && lead < 0x80 && folded(char16_t(lead)) != folded(typed[0].unicode()))
        return false;

    const auto n = static_cast<std::size_t>(typed.size());
    QVarLengthArray<char16_t, 64> units(typed.size());
    auto startsWith = [&](std::size_t got) {
        return QStringView(units.data(), static_cast<qsizetype>(got))
            .startsWith(typed, Qt::CaseInsensitive);
    };

    // Windows-1251: a character per byte.
    const std::array<char16_t, 256> &windows1251 = windows1251Shown();
    std::size_t got = 0;
    for (; got < n && got < bytes.size(); ++got)
        units[qsizetype(got)] = windows1251[static_cast<unsigned char>(bytes[got])];
    const bool asWindows1251 = startsWith(got);
    if (utf8 == false)
        return asWindows1251;

    // UTF-8, as far as `typed` reaches, each sequence checked as the whole text would be.
    std::size_t at = DisplayChars::FirstOffset(bytes, true);
    got = 0;
    while (got < n && at < bytes.size()) {
        const std::string_view sequence
            = bytes.substr(at, sequenceLength(static_cast<unsigned char>(bytes[at])));
        if (!IsUtf8(sequence)) // cut short at the end, too
            return asWindows1251; // not UTF-8 at all
        const char32_t point = DisplayChars(sequence, true, 0).Next();
        if (point < 0x10000) {
            units[qsizetype(got++)] = static_cast<char16_t>(point);
        } else {
            units[qsizetype(got++)] = QChar::highSurrogate(point);
            if (got < n) // as Qt compares: the first units of the shown text, as many as typed
                units[qsizetype(got++)] = QChar::lowSurrogate(point);
        }
        at += sequence.size();
    }
    const bool asUtf8 = startsWith(got);
    if (utf8 == true || asUtf8 == asWindows1251 || at >= bytes.size())
        return asUtf8; // every byte read was well-formed
    return IsUtf8(bytes) ? asUtf8 : asWindows1251;
}

TextMatcher::TextMatcher(const QString &text)
    : text_(text)
{
    const std::array<char16_t, 256> &windows1251 = windowsFolded();
    const auto &others = foldedFrom();
    // Each distinct unit is worked out once: a long text pasted in repeats few of them.
    std::unordered_map<char16_t, std::uint16_t> known;
    units_.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (QChar::isSurrogate(unit)) {
            onBytes_ = false;
            break;
        }
        const char16_t fold = folded(unit);
        if (const auto found = known.find(fold); found != known.end()) {
            units_.push_back(found->second);
            continue;
        }
        Unit matching;
        bool shown = fold < 0x80;
        for (unsigned byte = 0; byte < 256; ++byte) {
            if (windows1251[byte] == fold) {
                matching.windows1251[byte >> 6] |= std::uint64_t(1) << (byte & 63);
                shown = true;
            }
        }
        if (!shown) {
            onBytes_ = false;
            break;
        }
        matching.utf8.push_back(utf8Form(fold));
        matching.ascii = fold < 0x80;
        const auto [from, to]
            = std::equal_range(others.begin(), others.end(), std::pair<char16_t, char16_t>(fold, 0),
                [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto other = from; other != to; ++other) {
            matching.utf8.push_back(utf8Form(other->second));
            matching.ascii = matching.ascii && other->second < 0x80;
        }
        // Only characters that ASCII and Windows-1251 show get this far: the index fits.
        const auto kind = static_cast<std::uint16_t>(kinds_.size());
        kinds_.push_back(std::move(matching));
        known.emplace(fold, kind);
        units_.push_back(kind);
    }
    if (!onBytes_) {
        units_.clear();
        kinds_.clear();
        return;
    }
    if (units_.empty())
        return;
    const Unit &first = kinds_[units_.front()];
    for (unsigned byte = 0; byte < 256; ++byte)
        starts_[byte] = first.InWindows1251(static_cast<unsigned char>(byte));
    for (const auto &[form, length] : first.utf8)
        starts_[form & 0xFF] = true;
    if (std::count(starts_.begin(), starts_.end(), true) == 1)
        onlyStart_
            = static_cast<int>(std::find(starts_.begin(), starts_.end(), true) - starts_.begin());
    // ASCII units are each one byte in either encoding, so the first and the last of such a
    // text stand a fixed distance apart. Otherwise two neighbouring units that only ASCII bytes
    // show stand next to each other in every match, the units before them taking one to
    // three bytes each.
    auto asciiBytes = [](const Unit &unit, std::array<unsigned char, 2> &bytes) {
        std::size_t found = 0;
        for (unsigned byte = 0; byte < 128 && found < 2; ++byte) {
            if (unit.InWindows1251(static_cast<unsigned char>(byte)))
                bytes[found++] = static_cast<unsigned char>(byte);
        }
        if (found == 1)
            bytes[1] = bytes[0];
        return found > 0;
    };
    const Unit &last = kinds_[units_.back()];
    if (units_.size() > 1
        && std::all_of(kinds_.begin(), kinds_.end(), [](const Unit &unit) { return unit.ascii; })) {
        ends_ = asciiBytes(first, firstEnd_) && asciiBytes(last, lastEnd_);
        screens_ = ends_;
        apart_ = units_.size() - 1;
        return;
    }
    for (std::size_t unit = 0; unit + 1 < units_.size() && !screens_; ++unit) {
        const Unit &one = kinds_[units_[unit]];
        const Unit &next = kinds_[units_[unit + 1]];
        if (one.ascii && next.ascii && asciiBytes(one, firstEnd_) && asciiBytes(next, lastEnd_)) {
            screens_ = true;
            apart_ = 1;
            after_ = unit;
            for (std::size_t before = 0; before < unit; ++before) {
                unsigned longest = 1;
                for (const auto &[form, length] : kinds_[units_[before]].utf8)
                    longest = std::max(longest, length);
                afterMost_ += longest;
            }
        }
    }
}

bool TextMatcher::Matches(
    std::string_view bytes, Scratch &scratch, const std::atomic<bool> *stop) const
{
    if (text_.isEmpty())
        return true;
    return onBytes_ ? matchesOnBytes(bytes, stop) : matchesShown(bytes, scratch, stop);
}

bool TextMatcher::matchesOnBytes(std::string_view bytes, const std::atomic<bool> *stop) const
{
    // Every unit is shown from one byte at least.
    const std::size_t least = units_.size();
    if (bytes.size() < least)
        return false;
    const std::size_t places = bytes.size() - least + 1; // where a match may start
    const auto *const data = reinterpret_cast<const unsigned char *>(bytes.data());
    std::optional<bool> utf8; // read once a candidate needs it
    std::size_t first = 0; // where the shown characters start, once utf8 is known
    for (std::size_t from = 0; from < places; from += stretchBytes) {
        if (from > 0 && stopped(stop))
            return false;
        const std::size_t to = std::min(places, from + stretchBytes);
        std::size_t at = from;
        if (ends_) {
            for (at = nextEnds(data, at, to); at < to; at = nextEnds(data, at + 1, to)) {
                if (matchesAt(bytes, at, utf8, first, stop))
                    return true;
            }
            continue;
        }
        for (; at < to; ++at) {
            at = nextStart(data, at, to);
            if (at == to)
                break;
            if (matchesAt(bytes, at, utf8, first, stop))
                return true;
        }
    }
    return false;
}

std::size_t TextMatcher::NextCandidate(std::string_view bytes, std::size_t from) const
{
    const std::size_t size = bytes.size();
    if (!screens_)
        return std::min(from, size);
    // The first of the two units comes `after_` to `afterMost_` bytes after a match's start.
    if (size <= apart_ || from + after_ >= size - apart_)
        return size;
    const std::size_t places = size - apart_;
    const std::size_t at
        = nextEnds(reinterpret_cast<const unsigned char *>(bytes.data()), from + after_, places);
    if (at == places)
        return size;
    return at > from + afterMost_ ? at - afterMost_ : from;
}

std::size_t TextMatcher::nextEnds(const unsigned char *data, std::size_t at, std::size_t to) const
{
    // Sixteen places at a time, where both units fit, then one at a time.
    using Bytes = unsigned char __attribute__((vector_size(16)));
    const Bytes first0 = Bytes {} + firstEnd_[0], first1 = Bytes {} + firstEnd_[1];
    const Bytes last0 = Bytes {} + lastEnd_[0], last1 = Bytes {} + lastEnd_[1];
    const std::size_t span = apart_;
    for (; at + 16 <= to; at += 16) {
        Bytes head, tail;
        std::memcpy(&head, data + at, sizeof head);
        std::memcpy(&tail, data + at + span, sizeof tail);
        const auto hits
            = ((head == first0) | (head == first1)) & ((tail == last0) | (tail == last1));
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, sizeof halves);
        // A place that fits is a byte of all ones; the lowest comes first in memory.
        for (std::size_t half = 0; half < 2; ++half) {
            if (const std::uint64_t fits = halves[half] & 0x0101010101010101u)
                return at + 8 * half + static_cast<std::size_t>(__builtin_ctzll(fits)) / 8;
        }
    }
    for (; at < to; ++at) {
        const unsigned char head = data[at], tail = data[at + span];
        if ((head == firstEnd_[0] || head == firstEnd_[1])
            && (tail == lastEnd_[0] || tail == lastEnd_[1]))
            return at;
    }
    return to;
}

std::size_t TextMatcher::nextStart(const unsigned char *data, std::size_t at, std::size_t to) const
{
    if (onlyStart_ >= 0) {
        const void *found = std::memchr(data + at, onlyStart_, to - at);
        return found ? static_cast<std::size_t>(static_cast<const unsigned char *>(found) - data)
                     : to;
    }
    while (at < to && !starts_[data[at]])
        ++at;
    return at;
}

bool TextMatcher::matchesAt(std::string_view bytes, std::size_t at, std::optional<bool> &utf8,
    std::size_t &first, const std::atomic<bool> *stop) const
{
    const auto *const data = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t next = at;
    for (const std::uint16_t kind : units_) {
        const Unit &unit = kinds_[kind];
        if (next >= size)
            return false;
        // ASCII shows the same in either encoding, and in UTF-8 is always a whole character.
        if (unit.ascii || utf8 == false) {
            if (!unit.InWindows1251(data[next]))
                return false;
            ++next;
            continue;
        }
        if (!utf8) {
            utf8 = isUtf8(bytes, stop);
            if (stopped(stop))
                return false;
            first = DisplayChars::FirstOffset(bytes, *utf8);
            if (!*utf8) {
                if (!unit.InWindows1251(data[next]))
                    return false;
                ++next;
                continue;
            }
        }
        if (at < first)
            return false; // the byte-order mark is not shown
        // Valid UTF-8 is read from the start of a character: at most one form fits.
        bool fits = false;
        for (const auto &[form, length] : unit.utf8) {
            if (size - next < length)
                continue;
            std::uint32_t here = 0;
            for (unsigned k = 0; k < length; ++k)
                here |= std::uint32_t(data[next + k]) << (8 * k);
            if (here == form) {
                next += length;
                fits = true;
                break;
            }
        }
        if (!fits)
            return false;
    }
    return true;
}

bool TextMatcher::matchesShown(
    std::string_view bytes, Scratch &scratch, const std::atomic<bool> *stop) const
{
    // Such a text holds a character that no ASCII byte shows in either encoding.
    if (std::all_of(bytes.begin(), bytes.end(),
            [](char byte) { return static_cast<unsigned char>(byte) < 0x80; }))
        return false;
    const bool utf8 = isUtf8(bytes, stop);
    if (stopped(stop))
        return false;
    // A match across the end of a stretch is found in the next, which starts with the last
    // units of this one.
    const auto keep = static_cast<std::size_t>(text_.size());
    const std::size_t capacity = stretchUnits + keep + 2;
    std::vector<char16_t> &units = scratch.units_;
    if (units.size() < capacity)
        units.resize(capacity);
    std::size_t filled = 0;
    for (DisplayChars chars(bytes, utf8);;) {
        while (filled + 2 <= capacity && !chars.AtEnd()) {
            const char32_t point = chars.Next();
            if (point < 0x10000) {
                units[filled++] = static_cast<char16_t>(point);
            } else {
                units[filled++] = QChar::highSurrogate(point);
                units[filled++] = QChar::lowSurrogate(point);
            }
        }
        const QStringView shown(units.data(), static_cast<qsizetype>(filled));
        if (IndexIgnoringCase(shown, text_) >= 0)
            return true;
        if (chars.AtEnd() || stopped(stop))
            return false;
        // From the start of a character, so a surrogate pair stays whole. A text of one unit
        // keeps none, and `from` is then the end of what was filled.
        std::size_t from = filled - (keep - 1);
        if (from > 0 && from < filled && QChar::isLowSurrogate(units[from])
            && QChar::isHighSurrogate(units[from - 1]))
            --from;
        std::copy(units.begin() + std::ptrdiff_t(from), units.begin() + std::ptrdiff_t(filled),
            units.begin());
        filled -= from;
    }
}

} // namespace iniview
