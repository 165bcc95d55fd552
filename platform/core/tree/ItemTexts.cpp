#include "core/tree/ItemTexts.h"

#include <utility>

namespace iniview {

ItemTexts::ItemTexts(std::shared_ptr<const TextBuffer> text, std::shared_ptr<const LineTable> lines)
    : text_(std::move(text))
    , lines_(std::move(lines))
{ }

std::string_view ItemTexts::sideText(PackedRecord stored) const
{
    const LineRecord line = lines_->Unpack(stored);
    const std::string_view body(
        text_->Data() + line.Offset(), static_cast<std::size_t>(line.Length()));
    return body.substr(line.BlanksAtStart(body));
}

} // namespace iniview
