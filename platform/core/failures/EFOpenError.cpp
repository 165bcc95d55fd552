/*
 * Turns an error code into trimmed system text, then joins it to the absolute path in one message.
 */
#include "core/failures/EFOpenError.h"

#include "core/AbsolutePath.h"

#include <cstring>

namespace {

std::string systemText(int errorCode)
{
    std::string text = std::strerror(errorCode);
    while (!text.empty()) {
        // Unsigned, since bytes from 0x80 up could otherwise compare as negative and be trimmed.
        const auto last = static_cast<unsigned char>(text.back());
        if (last > ' ' && last != '.' && last != 0x7f)
            break;
        text.pop_back();
    }
    return text;
}

} // namespace

EFOpenError EFOpenError::ForPath(const std::string &path, int errorCode)
{
    return ForPath(path, systemText(errorCode).c_str());
}

EFOpenError EFOpenError::ForPath(const std::string &path, const char *cause)
{
    return EFOpenError("Cannot open file \"" + iniview::AbsolutePath(path) + "\". " + cause);
}
