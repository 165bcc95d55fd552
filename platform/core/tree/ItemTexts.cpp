#include "core/tree/ItemTexts.h"

#include <utility>

namespace iniview {

ItemTexts::ItemTexts(std::shared_ptr<const TextBuffer> text, std::shared_ptr<const LineTable> lines)
    : text_(std::move(text))
    , lines_(std::move(lines))
{ }

} // namespace iniview
