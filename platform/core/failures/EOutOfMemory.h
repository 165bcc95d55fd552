#pragma once

#include "core/failures/Exception.h"

namespace iniview {

// Raised when memory runs out; its message is always "Out of memory".
class EOutOfMemory : public Exception
{
public:
    EOutOfMemory()
        : Exception("Out of memory")
    { }
    const char *ClassName() const override { return "EOutOfMemory"; }
};

} // namespace iniview
