#include "core/lines/LineRecord.h"

namespace iniview {

unsigned LineRecord::endsOf(std::string_view bytes)
{
    const std::size_t size = bytes.size();
    std::size_t lead = 0;
    while (lead < size && lead < maxBlanks && isBlank(bytes[lead]))
        ++lead;
    std::size_t trail = 0;
    while (trail < size - lead && trail < maxBlanks && isBlank(bytes[size - 1 - trail]))
        ++trail;
    const bool bracketed
        = size > lead + trail && bytes[lead] == '[' && bytes[size - 1 - trail] == ']';
    return static_cast<unsigned>(lead | trail << 8) | unsigned(bracketed) << 16;
}

} // namespace iniview
