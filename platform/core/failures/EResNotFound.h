#pragma once

#include "core/failures/Exception.h"

// Raised when a stored resource (a form description) is missing.
class EResNotFound : public Exception
{
public:
    using Exception::Exception;
    const char *ClassName() const override { return "EResNotFound"; }
};
