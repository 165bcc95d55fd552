#include "text/TypedPrefix.h"

#include "text/DisplayText.h"
#include "text/TextMatcher.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace iniview {

TypedPrefix::TypedPrefix(const OutlineTree &tree)
    : tree_(tree)
{
    tree_.AddObserver(this);
}

TypedPrefix::~TypedPrefix()
{
    tree_.RemoveObserver(this);
}

void TypedPrefix::TreeReset()
{
    typed_.clear();
    std::vector<std::uint8_t>().swap(encodings_);
}

bool TypedPrefix::Type(const QString &typed, bool fresh)
{
    fresh = fresh || typed_.isEmpty();
    if (fresh)
        typed_.clear();
    typed_ += typed;
    return fresh;
}

bool TypedPrefix::Starts(OutlineTree::Item item)
{
    const std::string_view text = tree_.Text(item);
    // A UTF-8 character is at most four bytes; a byte-order mark adds three.
    const std::size_t read = std::min(text.size(), 4 * std::size_t(typed_.size()) + 3);
    const bool ascii = std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(read),
        [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
    if (ascii)
        return StartsWithIgnoringCase(text, typed_); // both encodings read it the same
    if (encodings_.empty())
        encodings_.assign(tree_.ItemCount(), unknown);
    std::uint8_t &known = encodings_[item];
    if (known == unknown)
        known = IsUtf8(text) ? utf8 : notUtf8;
    return StartsWithIgnoringCase(text, typed_, known == utf8);
}

} // namespace iniview
