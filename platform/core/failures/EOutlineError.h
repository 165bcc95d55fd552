#pragma once

#include "core/failures/Exception.h"

// Raised when a line does not fit the outline's placement rule.
class EOutlineError : public Exception
{
public:
    using Exception::Exception;
    const char *ClassName() const override { return "EOutlineError"; }
};
