#pragma once

#include <cstdio>
#include <cstdlib>

// A failed property: say which one and abort, so that libFuzzer keeps the input.
inline void Require(bool holds, const char *property)
{
    if (holds)
        return;
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort();
}
