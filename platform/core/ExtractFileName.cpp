/*
 * Cuts a path after its last slash, so "/a/b/" gives an empty name.
 */
#include "core/ExtractFileName.h"

namespace iniview {

std::string_view ExtractFileName(std::string_view path)
{
    const auto cut = path.find_last_of('/');
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

} // namespace iniview
