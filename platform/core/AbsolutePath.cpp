#include "core/AbsolutePath.h"

#include <filesystem>
#include <system_error>

namespace iniview {

std::string AbsolutePath(const std::string &path)
{
    if (path.empty())
        return path;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return path;
    std::string normal = absolute.lexically_normal().string();
    // lexically_normal keeps a trailing separator ("/a/b/.." gives "/a/"); the user typed none.
    if (normal.size() > 1 && normal.back() == '/' && path.back() != '/')
        normal.pop_back();
    return normal;
}

} // namespace iniview
