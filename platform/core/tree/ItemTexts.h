#pragma once

#include "core/lines/LineTable.h"
#include "core/lines/TextBuffer.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace iniview {

// The texts of an outline's items: item i is line i of the list the outline was built from,
// without its leading blanks. Shares that list's text and line records, which nothing changes
// once shared, so a copy may be read on any thread while the outline goes on changing its
// expanded items or is cleared.
class ItemTexts
{
public:
    ItemTexts() = default;
    ItemTexts(std::shared_ptr<const TextBuffer> text, std::shared_ptr<const LineTable> lines);

    // The text of item `item`, which must exist.
    std::string_view Text(std::size_t item) const;

private:
    std::shared_ptr<const TextBuffer> text_;
    std::shared_ptr<const LineTable> lines_;
};

} // namespace iniview
