#pragma once

#include "core/failures/Exception.h"

namespace iniview {

// Raised when a stored form description cannot be read: it is not well-formed, or it names a
// class, property, value, object, signal or slot the program does not have.
class EReadError : public Exception
{
public:
    using Exception::Exception;
    const char *ClassName() const override { return "EReadError"; }
};

} // namespace iniview
