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

    // The text of item `item`, which must exist. Every item's text lies in one buffer, so
    // the texts of items that follow one another there may be read as one range.
    std::string_view Text(std::size_t item) const
    {
        // A packed record mostly knows its blanks in front; a search reads millions of them.
        const PackedRecord stored = lines_->Stored()[item];
        if (!stored.LeadKnown()) [[unlikely]]
            return sideText(stored);
        return { text_->Data() + stored.Offset() + stored.Lead(),
            static_cast<std::size_t>(stored.Length() - stored.Lead()) };
    }

private:
    std::string_view sideText(PackedRecord stored) const;

    std::shared_ptr<const TextBuffer> text_;
    std::shared_ptr<const LineTable> lines_;
};

} // namespace iniview
