#include "ExtractFileName.h"

std::string_view ExtractFileName(std::string_view path)
{
#ifdef _WIN32
    const auto cut = path.find_last_of("\\:");
#else
    const auto cut = path.find_last_of('/');
#endif
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}
