/*
 * Builds the texts that report a failure, one for the message display and one for a failure at
 * start-up.
 */
#include "widgets/base/FailureText.h"

#include "core/ExtractFileName.h"
#include "core/failures/Exception.h"

#include <cstdint>
#include <cstdio>
#include <dlfcn.h>

namespace iniview {

std::string DisplayMessage(const std::string &message)
{
    // The cast makes a last byte of a UTF-8 sequence count as above "."; "Failed" gains a full
    // stop, "Failed!" does not.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

std::string StartupFailureText(const Exception &failure)
{
    // The failing code is where the failure was raised; its module and offset come from the
    // dynamic loader.
    const void *origin = failure.Origin();
    Dl_info module {};
    std::string moduleName = "iniview";
    // Without a module this stays the full address; otherwise the load base is subtracted, so
    // 0x401234 in a module at 0x400000 prints as 00001234.
    std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(origin);
    if (origin && dladdr(origin, &module) && module.dli_fname) {
        moduleName = std::string(ExtractFileName(module.dli_fname));
        offset -= reinterpret_cast<std::uintptr_t>(module.dli_fbase);
    }
    char address[32];
    std::snprintf(address, sizeof address, "%08llX", static_cast<unsigned long long>(offset));
    const std::string &message = failure.Message();
    const bool stop = message.empty() || message.back() == '.';
    return "Exception " + std::string(failure.ClassName()) + " in module " + moduleName + " at "
        + address + ".\r\n" + message + (stop ? "" : ".") + "\r\n";
}

} // namespace iniview
