#pragma once

#include "core/failures/Exception.h"

#include <string>

// Raised when a file cannot be opened for reading.
class EFOpenError : public Exception
{
public:
    using Exception::Exception;

    // The failure for `path` and the system error `errorCode`: "Cannot open file "%s". %s"
    // with the path made absolute (links are not resolved) and the system's text for the code
    // without its trailing spaces, control characters and full stops.
    static EFOpenError ForPath(const std::string &path, int errorCode);
    // The same for a failure the system has no code for, named by `cause` (no full stop).
    static EFOpenError ForPath(const std::string &path, const char *cause);

    const char *ClassName() const override { return "EFOpenError"; }
};
