#pragma once

#include <string>

class Exception;

namespace iniview {

// The exception display's text for a message: "." appended when the message is not empty and
// its last byte is above "." (0x2E, compared unsigned).
std::string DisplayMessage(const std::string &message);

// The "Application Error" text for a failure that left start-up: "Exception <class> in module
// <module> at <offset>.\r\n<message><.>\r\n", the module and the offset in it (eight hexadecimal
// digits) being where the failure was raised, and "." added unless the message is empty or
// ends in one.
std::string StartupFailureText(const Exception &failure);

} // namespace iniview
